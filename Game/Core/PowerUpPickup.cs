using System.Collections;
using MirelEngine;

// A power-up in the level: a boost, a heavier stance or a freeze of the level clock, held by the
// truck until the player uses it with the touch input's special action.
public class PowerUpPickup : MonoBehaviour
{
    public const int Boost = 0;
    public const int Stance = 1;
    public const int ClockFreeze = 2;
    const float ShownAlpha = 1.0f;

    // The clock freeze is one for the whole level: a second freeze while one runs lengthens it.
    public static float freezeRemaining;              // seconds; shared by every pickup
    public static bool freezeActive;
    public static float freezeStart = float.MaxValue; // game time the running freeze counts from

    public Material materialKind0;
    public Material materialKind1;
    public Material materialKind2;
    public GameObject icon;
    public TruckEffects truckEffects;
    public GameObject effectVisualA;
    public GameObject effectVisualB;
    public GameObject[] layerSwitched;                // two objects
    public int kind;                                  // 0 boost, 1 stance, 2 clock freeze
    public bool ready;                                // collected and not yet used
    public int currentKind;
    public bool collected;
    public float freezeSeconds = 3.0f;
    public float freezeSecondsUpgraded = 4.5f;
    public bool upgraded;

    bool subscribedToEditor;
    bool runsFreeze;                                  // this pickup's coroutine holds the clock

    void Awake()
    {
        icon = GameObject.Find(GameNames.Objects.PowerIcon);
        GameObject truck = GameObject.Find(GameNames.Objects.Truck);
        if (truck != null)
            truckEffects = (TruckEffects)truck.GetComponent(typeof(TruckEffects));
        effectVisualA = GameObject.Find(GameNames.Objects.EffectVisualA);
        effectVisualB = GameObject.Find(GameNames.Objects.EffectVisualB);
        layerSwitched = new GameObject[] { GameObject.Find(GameNames.Objects.SwitchA), GameObject.Find(GameNames.Objects.SwitchB) };
    }

    void Start()
    {
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
        upgraded = PlayerPrefs.GetInt(GameNames.Preferences.UpgradeCounter) > 0;
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
        // The freeze is shared and outlives no level: a pickup that goes mid-freeze ends it, or
        // the next level's freezes would only move its clock's start and never hold it.
        if (runsFreeze)
            EndSharedFreeze();
    }

    static void EndSharedFreeze()
    {
        freezeActive = false;
        freezeRemaining = 0f;
        freezeStart = float.MaxValue;
    }

    public void OnPlayModeChanged(bool editing)
    {
        SetRendererEnabled(gameObject, true);
        collected = false;
        if (editing && runsFreeze)
        {
            StopAllCoroutines();
            runsFreeze = false;
            EndSharedFreeze();
        }
    }

    void OnTriggerEnter(Collider other)
    {
        if (other == null || !other.CompareTag(GameNames.Tags.Truck))
            return;
        if (!collected)
        {
            currentKind = kind;
            Activate(kind);
        }
        SetRendererEnabled(gameObject, false);
        collected = true;
    }

    public void Activate(int kind)
    {
        ready = true;
        SetRendererEnabled(icon, true);
        if (truckEffects != null)
            truckEffects.pickup = this;
        Material look = kind == Boost ? materialKind0 : kind == Stance ? materialKind1 : kind == ClockFreeze ? materialKind2 : null;
        if (icon != null && icon.renderer != null && look != null)
            icon.renderer.material = look;
    }

    // The player's special action: spends the held power-up.
    public void UsePending()
    {
        // Not ready from here on, so an effect that ends at once hides the icon for good.
        ready = false;
        UseKind(currentKind);
    }

    public void UseKind(int kind)
    {
        if (kind == Boost || kind == Stance)
        {
            if (effectVisualA != null && effectVisualA.renderer != null)
            {
                effectVisualA.renderer.enabled = true;
                Material material = effectVisualA.renderer.material;
                Color colour = material.color;
                colour.a = ShownAlpha;
                material.color = colour;
            }
            SetRendererEnabled(effectVisualB, true);
            SetLayerSwitched(Layers.SwitchedOn);
        }
        // Each use spends one upgrade; the counter never goes below 0.
        int counter = PlayerPrefs.GetInt(GameNames.Preferences.UpgradeCounter);
        PlayerPrefs.SetInt(GameNames.Preferences.UpgradeCounter, counter > 0 ? counter - 1 : 0);
        upgraded = PlayerPrefs.GetInt(GameNames.Preferences.UpgradeCounter) > 0;
        SetRendererEnabled(icon, false);
        if (kind == Boost && truckEffects != null)
            StartCoroutine(truckEffects.BoostEffect());
        else if (kind == Stance && truckEffects != null)
            StartCoroutine(truckEffects.StanceEffect());
        else if (kind == ClockFreeze)
            FreezeClock();
    }

    public void Deactivate()
    {
        if (!ready)
            SetRendererEnabled(icon, false);
        else
            Activate(currentKind);
        SetLayerSwitched(Layers.SwitchedOff);
        SetRendererEnabled(effectVisualA, false);
        SetRendererEnabled(effectVisualB, false);
    }

    public void FreezeClock()
    {
        float seconds = upgraded ? freezeSecondsUpgraded : freezeSeconds;
        if (freezeActive)
        {
            // The running freeze counts from a later start, and the clock resumes that much later.
            freezeRemaining = (float)((double)freezeRemaining + seconds);
            freezeStart = (float)((double)freezeStart + seconds);
            if (LevelTimer.Instance != null)
                LevelTimer.Instance.AddToStart(seconds);
            return;
        }
        StartCoroutine(Freeze(seconds));
    }

    public IEnumerator Freeze(float seconds)
    {
        runsFreeze = true;
        freezeRemaining = (float)((double)freezeRemaining + seconds);
        freezeStart = Time.time;
        LevelTimer timer = LevelTimer.Instance;
        if (timer != null)
        {
            timer.SetIdle(false);
            timer.AddToStart(seconds);
        }
        freezeActive = true;
        while ((double)Time.time - freezeStart < seconds)
        {
            freezeRemaining = (float)((double)freezeRemaining - Time.deltaTime);
            freezeActive = true;
            yield return null;
        }
        freezeActive = false;
        runsFreeze = false;
        if (timer != null)
            timer.StartTimer(false);
    }

    void SetLayerSwitched(int layer)
    {
        if (layerSwitched == null || layer < 0)
            return;
        foreach (GameObject switched in layerSwitched)
            if (switched != null)
                switched.layer = layer;
    }

    static void SetRendererEnabled(GameObject holder, bool enabled)
    {
        if (holder != null && holder.renderer != null)
            holder.renderer.enabled = enabled;
    }
}

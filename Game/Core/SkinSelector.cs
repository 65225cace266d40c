using MirelEngine;

// The truck's skin: the stored index, stepping to the next one and the tick sound.
public class SkinSelector : MonoBehaviour
{
    public static SkinSelector Instance;

    // The selector cycles through at most this many skins, whatever its material list holds.
    const int LastSkin = 14;
    const int ExtraRendererSkin = 9;
    const float RectMargin = 50f;   // pixels added above and below the truck's screen rectangle

    public AudioClip tickClip;
    public new Camera camera;
    public Renderer targetRenderer;   // may be null: nothing is dressed then
    public Renderer extraRenderer;    // shown with one skin only; may be null
    public Material[] materials;
    public Rect tapRect;              // screen pixels, origin top left
    public float nextTickTime;
    public float tickInterval = 0.3f;

    void Awake()
    {
        Instance = this;
    }

    void Start()
    {
        camera = Camera.main;
        GameObject truck = GameObject.Find(GameNames.Objects.Truck);
        if (truck != null && truck.renderer != null)
            targetRenderer = truck.renderer;
        if (extraRenderer != null)
            extraRenderer.enabled = false;
        ApplySkin(GetCurrentSkin());
    }

    void Update()
    {
        if (targetRenderer == null || camera == null)
            return;
        Bounds bounds = targetRenderer.bounds;
        Vector3 min = camera.WorldToScreenPoint(bounds.min);
        Vector3 max = camera.WorldToScreenPoint(bounds.max);
        tapRect = new Rect(min.x, Screen.height - max.y - RectMargin, max.x - min.x, max.y - min.y + 2f * RectMargin);
        if (TouchTiltInput.Instance != null)
            TouchTiltInput.Instance.skinZone = tapRect;
    }

    public static int GetCurrentSkin()
    {
        return PlayerPrefs.GetInt(GameNames.Preferences.TruckSkin, 0);
    }

    // The index after `index`: wraps at the list's end and never passes the last skin.
    public int NextIndex(int index)
    {
        int next = index + 1;
        if (materials == null || next >= materials.Length)
            next = 0;
        if (next > LastSkin)
            next = 0;
        return next;
    }

    public void SelectNext()
    {
        ApplySkin(NextIndex(GetCurrentSkin()));
    }

    public void Tick()
    {
        if (Time.time < nextTickTime)
            return;
        if (tickClip != null && SoundManager.Instance != null)
            SoundManager.Instance.Play(tickClip);
        nextTickTime = Time.time + tickInterval;
    }

    public void ApplySkin(int index)
    {
        if (targetRenderer == null)
            return;
        if (materials == null || index < 0 || index >= materials.Length)
        {
            Debug.LogWarning("SkinSelector.ApplySkin: no material for skin " + InvariantText.Format(index));
            return;
        }
        targetRenderer.material = materials[index];
        PlayerPrefs.SetInt(GameNames.Preferences.TruckSkin, index);
        if (extraRenderer != null)
            extraRenderer.enabled = index == ExtraRendererSkin;
    }
}

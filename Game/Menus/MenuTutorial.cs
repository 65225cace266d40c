using System.Collections;
using MirelEngine;

// The menu's guided first visit: a dark overlay fades in, each step plays its clip and shows its
// items (a sprite, a bobbing pointer, a window framing a target), and waits for a tap or a
// time-out. Menu taps stay off and the level list stays dimmed until the last step has faded
// out; then the tutorial marks itself done and removes its object. The menu system instantiates
// it; it starts itself.
public class MenuTutorial : MonoBehaviour
{
    public const int AnyDeviceType = 11;
    public const int HintOnDeviceType = 5;        // Game Center steps run here after a hint
    public const int WebPlayerDeviceType = 2;
    public const float ListDarkness = 0.4f;
    public const float ListWaitLimit = 8f;        // seconds; a list that never settles releases the step
    public const string HintTitle = "Tip";
    public const string GameCenterHintText = "Leaderboards need Game Center, which this device does not have; the times shown here stay on this device.";
    public const string WebHintText = "Click a level to select it, then click play.";
    public const string LevelHintText = "Choose a level, then press play.";
    public const string AlreadyRunningText = "MenuTutorial.FadeIn: the tutorial already runs; nothing changes";

    public static MenuTutorial Instance;

    public FocusOverlay overlay;
    public TutorialStep[] steps;
    public Renderer blocker;             // full-screen quad shown while the tutorial runs
    public Animation stepAnimation;      // plays each step's clip by name
    public Renderer pointer;             // may be null: then no step shows a pointer
    public Transform pointerTransform;   // pointer's transform, cached in Awake
    public TutorialStep currentStep;     // the step whose clip last played; null before the first
    public Vector3 pointerBase;          // rest local position of the pointer
    public float bobAmplitude = 0.4f;
    public Vector3 bobDirection;         // in the pointer's parent space
    public bool running;
    public int stepIndex;                // the next step
    public bool stepBusy;
    public float fadeTime = 0.2f;        // seconds

    protected virtual void Awake()
    {
        Instance = this;
        if (pointer != null)
            pointerTransform = pointer.transform;
        if (overlay == null)
            overlay = FocusOverlay.Instance;
    }

    protected virtual void Start()
    {
        StartCoroutine(FadeIn());
    }

    protected virtual void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    void Update()
    {
        if (!running)
            return;
        if (pointer != null && pointer.enabled && pointerTransform != null)
            pointerTransform.localPosition = pointerBase +
                Mathf.SmoothStep(-1f, 1f, Mathf.PingPong(Time.time * 2f, 1f)) * bobAmplitude * bobDirection;
        // The first step starts from FadeIn; every later one waits for a tap once the last ended.
        if (!stepBusy && stepIndex != 0 && Input.GetMouseButtonDown(0))
            StartCoroutine(RunStep());
    }

    public virtual void MarkDone()
    {
        PlayerPrefs.SetInt(GameNames.Preferences.TutorialDone, 1);
    }

    public IEnumerator FadeIn()
    {
        if (running)
        {
            Debug.LogError(AlreadyRunningText);
            yield break;
        }
        running = true;
        Animation menuAnimation = MenuAnimation();
        if (menuAnimation != null)
            menuAnimation.Stop();
        if (TapInput.Current != null)
            TapInput.Current.SetAllowA(false);
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetDarkness(ListDarkness);
        if (overlay != null)
            overlay.Reset();
        if (blocker != null)
            blocker.enabled = true;
        float alpha = 0f;
        SetOverlayAlpha(0f);
        while (alpha < FocusOverlay.MaxAlpha)
        {
            yield return null;
            alpha += Time.deltaTime;
            SetOverlayAlpha(Mathf.Min(alpha, FocusOverlay.MaxAlpha));
        }
        SetOverlayAlpha(FocusOverlay.MaxAlpha);
        StartCoroutine(RunStep());
    }

    public IEnumerator FadeOut()
    {
        if (TapInput.Current != null)
            TapInput.Current.SetAllowA(true);
        if (LevelSelectList.Current != null)
            LevelSelectList.Current.SetDarkness(0f);
        if (blocker != null)
            blocker.enabled = false;
        float alpha = FocusOverlay.MaxAlpha;
        while (alpha > 0f)
        {
            yield return null;
            alpha -= Time.deltaTime;
            SetOverlayAlpha(Mathf.Max(alpha, 0f));
        }
        SetOverlayAlpha(0f);
        if (overlay != null)
            overlay.Hide();
        Animation menuAnimation = MenuAnimation();
        if (menuAnimation != null)
            menuAnimation.Play();
        running = false;
        MarkDone();
        Destroy(gameObject);
    }

    // Counted from the frame after it begins, so the tap that started a step cannot end it.
    public IEnumerator WaitForTapOrTime(float seconds)
    {
        float start = Time.time;
        do
        {
            yield return null;
            if (Input.GetMouseButtonDown(0))
                yield break;
        } while (Time.time - start < seconds);
    }

    public IEnumerator FadeSprite(Renderer sprite, float from, float to, float duration, bool hideAtEnd, bool destroyAtEnd)
    {
        if (sprite == null)
            yield break;
        sprite.enabled = true;
        SetRendererAlpha(sprite, from);
        float elapsed = 0f;
        while (elapsed < duration)
        {
            yield return null;
            if (sprite == null)
                yield break;
            elapsed += Time.deltaTime;
            SetRendererAlpha(sprite, Mathf.Lerp(from, to, elapsed / duration));
        }
        SetRendererAlpha(sprite, to);
        if (hideAtEnd)
            sprite.enabled = false;
        if (destroyAtEnd)
            Destroy(sprite.gameObject);
    }

    public IEnumerator RunStep()
    {
        if (!running)
            yield break;
        stepBusy = true;
        TutorialStep step = steps != null && stepIndex < steps.Length ? steps[stepIndex] : null;

        if (step != null && !PlaysHere(step))
        {
            stepBusy = false;
            ++stepIndex;
            if (step.chain)
                StartCoroutine(RunStep());
            yield break;
        }

        AnimationClip previousClip = currentStep != null ? currentStep.clip : null;
        AnimationClip clip = step != null ? step.clip : null;
        if (currentStep != null)
        {
            if (PointerShown())
                StartCoroutine(FadeSprite(pointer, 1f, 0f, fadeTime, true, false));
            if (currentStep.items != null)
                foreach (TutorialItem item in currentStep.items)
                {
                    Renderer sprite = SpriteOf(item);
                    if (sprite != null)
                        StartCoroutine(FadeSprite(sprite, 1f, 0f, fadeTime, false, true));
                }
            TutorialItem last = currentStep.LastItem();
            if (last != null && last.focusTarget != null && overlay != null)
                overlay.Reset();
            yield return StartCoroutine(WaitSeconds(fadeTime));
            if (previousClip != null && (step == null || previousClip != clip))
                yield return StartCoroutine(PlayClip(previousClip, false));
        }

        if (step == null)
        {
            StartCoroutine(FadeOut());
            yield break;
        }

        if (step.showHint)
            ShowHint(DeviceInfo.GetDeviceType() == WebPlayerDeviceType ? WebHintText : LevelHintText);

        if (clip != null && clip != previousClip)
            yield return StartCoroutine(PlayClip(clip, true));

        if (step.items != null)
            foreach (TutorialItem item in step.items)
                if (item != null)
                    yield return StartCoroutine(ShowItem(item));

        currentStep = step;
        ++stepIndex;
        stepBusy = false;
    }

    IEnumerator ShowItem(TutorialItem item)
    {
        if (item.hidePointerFirst && PointerShown())
            yield return StartCoroutine(FadeSprite(pointer, 1f, 0f, fadeTime, true, false));
        if (overlay != null)
        {
            if (item.focusTarget == null)
                overlay.Reset();
            else
                overlay.Focus(item.focusStyle, item.focusTarget.bounds);
        }
        if (item.showPointer && pointer != null && item.pointerAnchor != null)
        {
            if (!pointer.enabled)
            {
                pointer.enabled = true;
                StartCoroutine(FadeSprite(pointer, 0f, 1f, fadeTime, false, false));
            }
            Transform anchor = item.pointerAnchor;
            pointerBase = anchor.localPosition;
            Transform parent = pointerTransform != null ? pointerTransform.parent : null;
            bobDirection = parent != null ? parent.InverseTransformDirection(anchor.forward) : anchor.forward;
            if (pointerTransform != null)
                pointerTransform.localRotation = anchor.localRotation;
        }
        Renderer sprite = SpriteOf(item);
        if (sprite != null)
            yield return StartCoroutine(FadeSprite(sprite, 0f, 1f, fadeTime, false, false));
        if (item.waitForList)
            yield return StartCoroutine(WaitForList());
        yield return StartCoroutine(WaitForTapOrTime(item.waitTime));
    }

    // A step limited to other device types does not play; neither does a Game Center step where
    // Game Center is missing, except on the desktop, which explains the missing service first.
    bool PlaysHere(TutorialStep step)
    {
        int deviceType = DeviceInfo.GetDeviceType();
        if (step.deviceTypes != null && step.deviceTypes.Length > 0)
        {
            bool listed = false;
            foreach (int type in step.deviceTypes)
                if (type == deviceType || type == AnyDeviceType)
                    listed = true;
            if (!listed)
                return false;
        }
        if (step.needsGameCenter)
        {
            if (deviceType == HintOnDeviceType)
            {
                ShowHint(GameCenterHintText);
                return true;
            }
            return DeviceInfo.IsIOSDevice() && GameCenterSettings.IsAvailable();
        }
        return true;
    }

    // The level list is busy while it reveals a pack's rows or glides (its scroll hint); a list
    // doing neither is not waited for. The limit keeps a list that never settles from holding
    // the tutorial.
    IEnumerator WaitForList()
    {
        float start = Time.time;
        while (ListBusy() && Time.time - start < ListWaitLimit)
            yield return null;
    }

    static bool ListBusy()
    {
        LevelSelectList list = LevelSelectList.Current;
        if (list == null)
            return false;
        return list.unlockingPack != null || Mathf.Abs(list.velocity) > 0.01f;
    }

    // Forwards from the start or backwards from the end; waits for the clip's length.
    IEnumerator PlayClip(AnimationClip clip, bool forwards)
    {
        if (stepAnimation == null)
            yield break;
        string clipName = clip.name;
        if (stepAnimation.GetClip(clipName) == null)
            stepAnimation.AddClip(clip, clipName);
        stepAnimation.Play(clipName);
        AnimationState state = stepAnimation[clipName];
        if (state != null)
        {
            state.speed = forwards ? 1f : -1f;
            state.normalizedTime = forwards ? 0f : 1f;
        }
        yield return StartCoroutine(WaitSeconds(clip.length));
    }

    IEnumerator WaitSeconds(float seconds)
    {
        float start = Time.time;
        while (Time.time - start < seconds)
            yield return null;
    }

    bool PointerShown()
    {
        return pointer != null && pointer.enabled;
    }

    void SetOverlayAlpha(float alpha)
    {
        if (overlay != null)
            overlay.SetAlpha(alpha);
    }

    static Renderer SpriteOf(TutorialItem item)
    {
        return item != null && item.sprite != null ? item.sprite.renderer : null;
    }

    static void SetRendererAlpha(Renderer sprite, float alpha)
    {
        Material material = sprite.material;
        if (material == null)
            return;
        Color color = material.color;
        color.a = alpha;
        material.color = color;
    }

    // The menu the tutorial runs in; a tutorial alone does not make one from its prefab just to
    // pause its animation.
    static Animation MenuAnimation()
    {
        MenuSystem menu = MenuSystem.instance != null ? MenuSystem.instance : (MenuSystem)FindObjectOfType(typeof(MenuSystem));
        return menu != null ? menu.animation : null;
    }

    static void ShowHint(string text)
    {
        PopupGUI popups = PopupGUI.Instance;
        if (popups != null)
            popups.ShowMessage(HintTitle, text);
    }
}

using System.Collections;
using MirelEngine;

// The editor's tap input: the play/stop control, its toolbars and icons, and the hint panel.
public class PlayToggle : TapInput
{
    public static PlayToggle Instance;

    // The hint panel rests below the screen and rises into view while a hint shows.
    public const float HintShownY = -6.7f;
    public const float HintHiddenY = -10f;
    public const float SlideSeconds = 0.5f;
    public const float TallPhoneToolbarBEditZ = -11.1f;
    const int kSlideEase = 25, kHintShowEase = 22, kHintHideEase = 14;
    const float kHintShowSeconds = 0.8f, kHintHideSeconds = 0.5f, kHintHoldSeconds = 4f;
    const float kIconOverlap = 0.3f;   // the second icon starts this long before the first ends
    const string kSwapIcons = "SwapIcons";

    public TextMesh hintText;
    public GameObject hintPanel;
    public GameObject toolbarA;
    public GameObject toolbarB;
    public Animation mainAnimation;
    public Animation iconAnimationA;
    public AnimationClip iconClipA1;
    public AnimationClip iconClipA2;
    public Animation iconAnimationB;
    public AnimationClip iconClipB1;
    public AnimationClip iconClipB2;
    public AnimationClip mainClipEdit;
    public AnimationClip mainClipPlay;
    public float toolbarAEditY;
    public float toolbarAPlayY;
    public float toolbarBEditZ;
    public float toolbarBPlayZ;
    public bool iconSwapRunning;
    public bool ready;
    public bool testPlaying;   // the level is test-played: the back key returns to editing

    bool m_Subscribed;

    void Awake()
    {
        Instance = this;
        Current = this;
        if (DeviceInfo.GetDeviceType() == 7)
            toolbarBEditZ = TallPhoneToolbarBEditZ;
    }

    // Taps wait for the editor's reset (Setup); the toolbars slide only from the frame after.
    IEnumerator Start()
    {
        SetAllowC(false);
        if (!m_Subscribed && LevelEditor.Instance != null)
        {
            LevelEditor.Instance.PlayModeChanged += OnModeChanged;
            m_Subscribed = true;
        }
        yield return null;
        ready = true;
    }

    void OnDestroy()
    {
        StopListening();
        if (Instance == this)
            Instance = null;
        if (Current == this)
            Current = null;
    }

    public void Setup()
    {
        GameObject tapCamera = GameObject.Find(GameNames.Objects.EditorTapCamera);
        if (tapCamera != null)
            rayCamera = tapCamera.camera;
        else
            Debug.LogError("PlayToggle.Setup: no object named '" + GameNames.Objects.EditorTapCamera + "'");
        mainAnimation = AnimationOf(GameNames.Objects.PlayStopIcon);
        iconAnimationA = AnimationOf(GameNames.Objects.EditIcon);
        if (LevelHud.Instance != null)
            LevelHud.Instance.PlacePanelB(true);
        LevelSelectList list = LevelSelectList.Current;
        if (list != null)
        {
            list.SetInputEnabled(false);
            list.SetShown(false);
        }
        SetAllowC(true);
        Init();
    }

    static Animation AnimationOf(string name)
    {
        GameObject found = GameObject.Find(name);
        if (found == null)
        {
            Debug.LogError("PlayToggle.Setup: no object named '" + name + "'");
            return null;
        }
        return found.animation;
    }

    public void OnModeChanged(bool editing)
    {
        // The play/stop control answers in both modes: in test play its EDIT is the way back to
        // editing, and the toolbars, which take editing's taps, have slid off the screen.
        testPlaying = !editing;
        SetAllowC(true);
        if (!ready)
            return;
        if (toolbarA != null)
            TweenEngine.StartTransformTweenA(toolbarA, TweenEngine.MakeArgs(
                "y", editing ? toolbarAEditY : toolbarAPlayY, "time", SlideSeconds,
                "easeType", (TweenEngine.EaseType)kSlideEase, "isLocal", true));
        if (toolbarB != null)
            TweenEngine.StartTransformTweenA(toolbarB, TweenEngine.MakeArgs(
                "z", editing ? toolbarBEditZ : toolbarBPlayZ, "time", SlideSeconds,
                "easeType", (TweenEngine.EaseType)kSlideEase, "isLocal", true));
        if (iconSwapRunning)
        {
            StopCoroutine(kSwapIcons);
            iconSwapRunning = false;
        }
        if (iconAnimationA != null)
            iconAnimationA.Stop();
        if (iconAnimationB != null)
            iconAnimationB.Stop();
        StartCoroutine(kSwapIcons, editing);
        AnimationClip main = editing ? mainClipEdit : mainClipPlay;
        if (mainAnimation != null && main != null)
            mainAnimation.Play(main.name);
    }

    public void StopListening()
    {
        if (m_Subscribed && GameUtil.IsEditorScene() && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnModeChanged;
        m_Subscribed = false;
    }

    public void OpenHelpPage()
    {
        // GameUtil.OpenURL leaves full screen on the desktop players first.
        GameUtil.OpenURL(GameNames.Editor.HelpPageUrl);
    }

    public IEnumerator ShowHint(string text)
    {
        if (hintText != null)
            hintText.text = text;
        if (hintPanel == null)
            yield break;
        TweenEngine.StartTransformTweenA(hintPanel, TweenEngine.MakeArgs(
            "y", HintShownY, "time", kHintShowSeconds, "easeType", (TweenEngine.EaseType)kHintShowEase));
        yield return new WaitForSeconds(kHintHoldSeconds);
        if (hintPanel != null)
            TweenEngine.StartTransformTweenA(hintPanel, TweenEngine.MakeArgs(
                "y", HintHiddenY, "time", kHintHideSeconds, "easeType", (TweenEngine.EaseType)kHintHideEase));
    }

    public void HideHint()
    {
        if (hintPanel == null)
            return;
        TweenEngine.StopAll(hintPanel);
        TweenEngine.StartTransformTweenA(hintPanel, TweenEngine.MakeArgs(
            "y", HintHiddenY, "time", kHintHideSeconds, "easeType", (TweenEngine.EaseType)kHintHideEase));
    }

    public IEnumerator SwapIcons(bool editing)
    {
        iconSwapRunning = true;
        Animation first = editing ? iconAnimationA : iconAnimationB;
        AnimationClip firstClip = editing ? iconClipA2 : iconClipB2;
        Animation second = editing ? iconAnimationB : iconAnimationA;
        AnimationClip secondClip = editing ? iconClipB1 : iconClipA1;
        if (first != null && firstClip != null)
            first.Play(firstClip.name);
        float wait = firstClip != null ? firstClip.length - kIconOverlap : 0f;
        if (wait > 0f)
            yield return new WaitForSeconds(wait);
        if (second != null && secondClip != null)
            second.Play(secondClip.name);
        iconSwapRunning = false;
    }
}

using MirelEngine;

// A hint card that grows in front of the camera while the game is paused, dismissed by a tap,
// Space or the input axis once 0.8 s of real time have passed.
public class HintOverlay : MonoBehaviour
{
    public static float shownAt = float.MaxValue;   // real time; the largest float while none is up

    // The caption of a card under the online hints' parent where Game Center looks are shown.
    public static string onlineText = "Drive online levels and compare your times with friends";

    public TextMesh textMesh;
    public string desktopText;
    public string mobileText;
    public Object unusedReference;
    public bool shown;
    public bool showAtStart;
    public bool dismissRequested;

    // Real time a card stays up before a dismissal counts, so that the tap that led to it does not
    // also dismiss it.
    public const float GuardSeconds = 0.8f;
    public const float AxisThreshold = 0.2f;
    public const float HiddenScale = 0.05f;
    public static readonly Vector3 ShownPosition = new Vector3(0.2f, 0f, 0.2f);

    void Start()
    {
        SetCaption();
        if (!showAtStart)
            Hide();
        else if (!shown)
            Show();
        else
        {
            transform.localScale = Vector3.one * SizeFactor();
            transform.localPosition = ShownPosition;
        }
    }

    // The card's size on this screen, the first matching row winning.
    public static float SizeFactor()
    {
        int type = DeviceInfo.GetDeviceType();
        int aspect = AspectRatio.GetAspectCode();
        if (type == 1 || aspect == 32)
            return 3.5f;
        if (type == 4 || type == 7 || aspect == 169)
            return 2.75f;
        return 2.0f;
    }

    static bool IsTouchPlatform()
    {
        int platform = Application.platform;
        return platform == 8 || platform == 11;
    }

    public void SetCaption()
    {
        string caption = IsTouchPlatform() ? mobileText : desktopText;
        Transform parent = transform.parent;
        if (GameCenterSettings.IsSupported() && parent != null && parent.name == GameNames.Objects.GameCenterHint)
            caption = onlineText;
        if (textMesh != null)
            textMesh.text = caption;
    }

    public void Hide()
    {
        transform.localScale = Vector3.one * HiddenScale;
        renderer.enabled = false;
    }

    // Grows in real time, since the game is paused while the card is up.
    public void Show()
    {
        shown = true;
        renderer.enabled = true;
        TweenEngine.StartTransformTweenB(gameObject, TweenEngine.MakeArgs(
            "scale", Vector3.one * SizeFactor(), "time", 0.5f, "userealtime", true));
        TweenEngine.StartTransformTweenA(gameObject, TweenEngine.MakeArgs(
            "position", ShownPosition, "time", 0.5f, "islocal", true, "userealtime", true));
        shownAt = Time.realtimeSinceStartup;
        if (LevelHud.Instance != null)
            LevelHud.Instance.PlacePanelB(true);
        foreach (GameObject decoration in GameObject.FindGameObjectsWithTag(GameNames.Tags.HintPause))
        {
            Animation animation = (Animation)decoration.GetComponent(typeof(Animation));
            if (animation != null)
                animation.Stop();
            Renderer shape = (Renderer)decoration.GetComponent(typeof(Renderer));
            if (shape != null)
                shape.enabled = false;
        }
    }

    void Update()
    {
        if (IsTouchPlatform())
        {
            for (int i = 0; i < Input.touchCount; ++i)
                if (Input.GetTouch(i).phase == TouchPhase.Began)
                    Dismiss();
            return;
        }
        if ((Input.GetKeyDown(KeyCode.Space) || Input.GetAxisRaw(GameNames.Axes.HintAxis) > AxisThreshold) && shown)
            Dismiss();
    }

    // Ignored until the guard time has passed since the card was shown; the card stays where it is.
    public void Dismiss()
    {
        if (!(Time.realtimeSinceStartup - shownAt > GuardSeconds))
            return;
        shownAt = float.MaxValue;
        TimeScaleControl.ResetTimeScale();
        shown = false;
        if (LevelHud.Instance != null)
            LevelHud.Instance.PlacePanelB(false);
    }

    public void RequestDismiss() { dismissRequested = true; }
}

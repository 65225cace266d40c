using System.Collections.Generic;
using MirelEngine;

// The play scene's tap input and heads-up display: the on-board counter with its pop-ups, and the
// pause and end panels sliding in and out.
public class LevelHud : TapInput
{
    public static LevelHud Instance;

    public const string BoardedText = "+1";
    public const string LeftText = "-1";
    // No pop-up or counter bounce this early after the load: the starting passengers board then.
    const float QuietStart = 0.1f;

    public TextMesh counterText;
    public Animation counterAnimation;
    public List<Renderer> popups;
    public GameObject popupPrefab;
    public Material boardedMaterial;
    public Material leftMaterial;
    public GameObject pausePanel;
    public GameObject endPanel;
    public GameObject panelA;
    public Transform panelB;
    public int popupPoolSize;
    public Vector3 largeHiddenPosition;
    public Vector3 largeShownPosition;
    public Vector3 phoneHiddenPosition;
    public Vector3 phoneShownPosition;
    public float panelTweenTime;        // seconds
    public Vector3 panelAShownPosition = new Vector3(108f, -12f, 0f);
    public Vector3 panelAStartPosition;
    public Vector3 panelBShownPosition = new Vector3(109f, 10.5f, 11f);
    public Vector3 panelBStartPosition;
    // The buttons that go on once a finished level's result has been shown (play the level again,
    // back to the menu): the result screen's only controls in this scene, which has none of the
    // menu scene's buttons. Raised from below the screen to its shown position.
    public GameObject resultPanel;
    public Vector3 resultShownPosition = new Vector3(0f, -3.6f, 2f);

    LevelProgress subscribedProgress;
    bool subscribedToEditor;

    void Awake()
    {
        Instance = this;
        if (!GameUtil.IsEditorScene())
            Current = this;
        if (counterText != null)
            counterAnimation = counterText.animation;
        int count = Mathf.Max(popupPoolSize, 0);
        popups = new List<Renderer>(count);
        for (int i = 0; i < count && popupPrefab != null; ++i)
            CreatePopup();
        if (panelA != null)
            panelAStartPosition = panelA.transform.localPosition;
        if (panelB != null)
            panelBStartPosition = panelB.localPosition;
    }

    public override void Init()
    {
        base.Init();
        if (MenuSystem.instance == null)
            Debug.Log("LevelHud: no menu system in this scene");
        if (LevelSelectList.Current != null)
        {
            LevelSelectList.Current.touching = false;
            LevelSelectList.Current.RestoreSavedOffset();
        }
        LevelProgress progress = LevelProgress.Instance;
        if (progress != null && subscribedProgress == null)
        {
            progress.BoardChanged += OnBoardChanged;
            progress.PassengerLeftBoard += OnPassengerLeftBoard;
            subscribedProgress = progress;
        }
        if (GameUtil.IsEditorScene() && LevelEditor.Instance != null && !subscribedToEditor)
        {
            LevelEditor.Instance.PlayModeChanged += OnPlayModeChanged;
            subscribedToEditor = true;
        }
    }

    void OnPlayModeChanged(bool editing)
    {
        enabled = !editing;
    }

    void OnDestroy()
    {
        if (subscribedToEditor && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnPlayModeChanged;
        if (subscribedProgress != null)
        {
            subscribedProgress.BoardChanged -= OnBoardChanged;
            subscribedProgress.PassengerLeftBoard -= OnPassengerLeftBoard;
        }
        if (Instance == this)
            Instance = null;
        if (Current == this)
            Current = null;
    }

    static bool IsPhoneLayout()
    {
        int type = DeviceInfo.GetDeviceType();
        return type == 1 || type == 4 || type == 7;
    }

    void SlidePanel(GameObject panel, bool show)
    {
        Vector3 target = IsPhoneLayout() ? (show ? phoneShownPosition : phoneHiddenPosition)
                                         : (show ? largeShownPosition : largeHiddenPosition);
        if (panel != null)
            // In real time: the pause panel slides in with the game stopped, the end panel at a tenth of speed.
            TweenEngine.StartTransformTweenA(panel, TweenEngine.MakeArgs("position", target, "time", panelTweenTime, "islocal", true, "userealtime", true));
        PlacePanelA(show);
        PlacePanelB(show);
    }

    public void ShowPausePanel(bool show) { SlidePanel(pausePanel, show); }
    public void ShowEndPanel(bool show) { SlidePanel(endPanel, show); }

    public void ShowResultPanel()
    {
        if (resultPanel == null)
            return;
        TweenEngine.StartTransformTweenA(resultPanel, TweenEngine.MakeArgs("position", resultShownPosition, "time", panelTweenTime, "islocal", true, "userealtime", true));
    }

    public void PlacePanelA(bool shown)
    {
        if (panelA != null)
            panelA.transform.localPosition = shown ? panelAShownPosition : panelAStartPosition;
    }

    public void PlacePanelB(bool shown)
    {
        if (panelB != null)
            panelB.localPosition = shown ? panelBShownPosition : panelBStartPosition;
    }

    void ShowCount()
    {
        LevelProgress progress = LevelProgress.Instance;
        if (counterText != null && progress != null)
            counterText.text = progress.OnBoardCount().ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    void Bounce(Material look, string text)
    {
        if (counterAnimation != null)
        {
            if (counterAnimation.isPlaying)
                counterAnimation.Stop();
            counterAnimation.Play();
        }
        Renderer popup = GetFreePopup();
        if (popup == null)
            return;
        popup.sharedMaterial = look;
        TextMesh mesh = (TextMesh)popup.GetComponent(typeof(TextMesh));
        if (mesh != null)
            mesh.text = text;
        popup.enabled = true;
        Animation animation = popup.animation;
        if (animation != null)
            animation.Play();
    }

    static bool ControlsActive()
    {
        return LevelController.Instance != null && LevelController.Instance.controlsActive;
    }

    public void OnBoardChanged(Immigrant passenger, bool wasOnBoard)
    {
        if (wasOnBoard)
            return;
        ShowCount();
        if (ControlsActive() && Time.timeSinceLevelLoad >= QuietStart)
            Bounce(boardedMaterial, BoardedText);
    }

    public void OnPassengerLeftBoard(Immigrant passenger)
    {
        ShowCount();
        if (ControlsActive())
            Bounce(leftMaterial, LeftText);
    }

    public Renderer GetFreePopup()
    {
        foreach (Renderer popup in popups)
            if (popup != null && !popup.enabled)
                return popup;
        return CreatePopup();
    }

    public Renderer CreatePopup()
    {
        if (popupPrefab == null)
        {
            Debug.LogError("LevelHud: no pop-up prefab");
            return null;
        }
        GameObject made = (GameObject)Object.Instantiate(popupPrefab);
        Renderer popup = made.renderer;
        if (popup == null)
        {
            Debug.LogError("LevelHud: the pop-up prefab has no renderer");
            return null;
        }
        popup.enabled = false;
        if (popups == null)
            popups = new List<Renderer>();
        popups.Add(popup);
        return popup;
    }
}

using System.Globalization;
using MirelEngine;

// The modal popup layer: message box, busy box, text box and the game's dialogs, drawn with the
// immediate-mode GUI; any open dialog makes the layer modal.
public partial class PopupGUI : MonoBehaviour
{
    public static PopupGUI instance;   // may be null

    public GUIStyle boxStyle;
    public Font smallScreenFont;
    public string messageText = "";
    public string messageTitle = "";
    public PopupCallback onConfirm;
    public PopupCallback onCancel;
    public iPhoneKeyboard keyboard;      // the keyboard a dialog opened last
    public string playerName = "";
    public AudioClip clickSound;
    public string levelName = "";
    public string searchText = "";
    public string levelDescription = "";
    public string valueText0 = ValueDefaultText;
    public string valueText1 = ValueDefaultText;
    public string valueText2 = ValueDefaultText;
    public string valueText3 = ValueDefaultText;
    public Texture kindPicture0;
    public Texture kindPicture1;
    public Texture kindPicture2;
    public string busyText = "";
    public PopupCallback onBusyCancel;
    public string textBoxContent = "";
    public string textBoxMessage = "";
    public Texture spinnerTexture;
    public bool messageTwoButtons;
    public bool searchKeyboardOpen;
    public bool nameKeyboardOpen;
    public bool descriptionKeyboardOpen;
    public bool value0KeyboardOpen;
    public bool value1KeyboardOpen;
    public bool value2KeyboardOpen;
    public bool value3KeyboardOpen;
    public Vector2 messageSize = new Vector2(270f, 170f);
    public bool isModal;
    public bool messageVisible;
    public bool textBoxVisible;
    public bool levelInfoVisible;
    public bool searchVisible;         // dialog B
    public bool busyVisible;
    public float busyLastTime;         // real time of the last spinner step
    public bool busyCancellable;
    public bool kindChoiceVisible;     // dialog C
    public bool playerNameVisible;     // dialog D
    public bool resetConfirmVisible;   // dialog E
    public Vector2 levelInfoSize = new Vector2(400f, 200f);
    public Vector2 searchSize = new Vector2(300f, 190f);
    public Vector2 textBoxSize = new Vector2(330f, 250f);
    public Vector2 kindChoiceSize = new Vector2(505f, 220f);
    public Vector2 playerNameSize = new Vector2(300f, 120f);
    public Vector2 resetConfirmSize = new Vector2(250f, 210f);
    public Vector2 busySize = new Vector2(180f, 110f);
    public float spinnerAngle;         // degrees
    public float spinnerSpeed = 90f;   // degrees per real second


    // The texts the dialogs show, one string per name wherever the layer uses it.
    public const string ValueDefaultText = "-";
    public const string OkLabel = "OK";
    public const string CancelLabel = "Cancel";
    public const string DoneLabel = "Done";
    public const string ResetLabel = "Reset";
    public const string NoticeTitle = "Notice";
    public const string FixedNoticeText = "This feature is not available on this device.";
    public const string SearchTitle = "Search";
    public const string SearchPrompt = "Level name or author:";
    public const string SearchFieldName = "SearchField";
    public const string NewLevelTitle = "New level";
    public const string ModeTitle0 = "Freestyle";
    public const string ModeTitle1 = "Delivery";
    public const string ModeTitle2 = "Race";
    public const string NewLevelKind0 = "Theme0" + GameNames.Levels.TemplateSuffix;
    public const string NewLevelKind1 = "Theme1" + GameNames.Levels.TemplateSuffix;
    public const string NewLevelKind2 = "Theme2" + GameNames.Levels.TemplateSuffix;
    public const string PlayerNameTitle = "Your player name";
    public const string BadNameTitle = "Player name";
    public const string BadNameText = "A player name has 3 to 14 characters.";
    public const string ResetQuestion = "Erase all progress?";
    public const string PopupPrefab = GameNames.Resources.PopupGUI;
    public const string WebPageScript = "if (window.mirelPlayerReady) { window.mirelPlayerReady(); }";
    public const string WebPageScriptDone = GameNames.Preferences.WebPageScriptDone;
    // Characters a player name may not hold; four of them are special inside a regex class.
    public const string NameStripCharacters = "<>&\"\\]^-";

    public static PopupGUI Instance
    {
        get
        {
            if (instance != null)
                return instance;
            Object found = FindObjectOfType(typeof(PopupGUI));
            instance = found != null && found.GetType() == typeof(PopupGUI) ? (PopupGUI)found : null;
            if (instance != null)
                return instance;
            GameObject prefab = Resources.Load(PopupPrefab, typeof(GameObject)) as GameObject;
            if (prefab == null)
            {
                Debug.LogError("PopupGUI: the popup prefab \"" + PopupPrefab + "\" is missing from the resources");
                return null;
            }
            GameObject made = (GameObject)Instantiate(prefab);
            instance = (PopupGUI)made.GetComponent(typeof(PopupGUI));
            if (instance == null)
                Debug.LogError("PopupGUI: the popup prefab \"" + PopupPrefab + "\" holds no PopupGUI");
            return instance;
        }
    }

    public bool IsModal() { return isModal; }
    public bool IsMessageVisible() { return messageVisible; }
    public bool IsTextBoxVisible() { return textBoxVisible; }
    public bool IsLevelInfoVisible() { return levelInfoVisible; }
    public bool IsDialogBVisible() { return searchVisible; }
    public bool IsBusyVisible() { return busyVisible; }
    public bool IsDialogCVisible() { return kindChoiceVisible; }
    public bool IsDialogDVisible() { return playerNameVisible; }
    public bool IsDialogEVisible() { return resetConfirmVisible; }

    public void SetMessageVisible(bool visible) { messageVisible = visible; UpdateModalState(); }
    public void SetTextBoxVisible(bool visible) { textBoxVisible = visible; UpdateModalState(); }
    public void SetDialogBVisible(bool visible) { searchVisible = visible; UpdateModalState(); }
    public void SetDialogCVisible(bool visible) { kindChoiceVisible = visible; UpdateModalState(); }
    public void SetDialogDVisible(bool visible) { playerNameVisible = visible; UpdateModalState(); }
    public void SetDialogEVisible(bool visible) { resetConfirmVisible = visible; UpdateModalState(); }

    public void SetBusyVisible(bool visible)
    {
        // Restamped so that the spinner resumes from where it stood, not by the time it was hidden.
        if (visible)
            busyLastTime = Time.realtimeSinceStartup;
        busyVisible = visible;
        UpdateModalState();
    }

    // Opening fills the texts from the level edits apply to; without one nothing opens.
    public void ShowLevelInfo(bool show)
    {
        if (show)
        {
            OnlineManager online = OnlineManager.Instance;
            LevelInfo level = online != null ? online.currentLevel : null;
            if (level == null)
            {
                Debug.LogError("PopupGUI: no level is selected; the level information stays closed");
                return;
            }
            levelName = level.name;
            levelDescription = level.description;
            valueText0 = SubRecordText(level, 0, valueText0);
            valueText1 = SubRecordText(level, 1, valueText1);
            valueText2 = SubRecordText(level, 2, valueText2);
            valueText3 = SubRecordText(level, 4, valueText3);
        }
        levelInfoVisible = show;
        UpdateModalState();
    }

    static string SubRecordText(LevelInfo level, int number, string kept)
    {
        LevelSubRecord record = level.FindSubRecord(number);
        return record != null ? record.second.ToString(CultureInfo.InvariantCulture) : kept;
    }

    public void ShowMessage(string title, string text)
    {
        ShowMessageWithCallbacks(title, text, false, null, null);
    }

    // One box at a time: an open box takes the new texts and callbacks.
    public void ShowMessageWithCallbacks(string title, string text, bool twoButtons, PopupCallback onConfirm, PopupCallback onCancel)
    {
        messageTwoButtons = twoButtons;
        this.onConfirm = onConfirm;
        this.onCancel = onCancel;
        SetMessageVisible(true);
        messageText = text;
        messageTitle = title;
    }

    public void ShowBusyText(string text)
    {
        ShowBusyTextWithCallback(text, false, null);
    }

    public void ShowBusyTextWithCallback(string text, bool cancellable, PopupCallback onCancel)
    {
        busyText = text;
        onBusyCancel = onCancel;
        busyCancellable = cancellable;
        SetBusyVisible(true);
    }

    public void ShowTextBox(string content, string message)
    {
        SetTextBoxVisible(true);
        textBoxContent = content;
        textBoxMessage = message;
    }

    public void ShowDialogD() { SetDialogDVisible(true); }

    // Shaped as a one-text notification handler; the text it is handed is not shown.
    public void ShowFixedNotice(string ignored)
    {
        ShowMessage(NoticeTitle, FixedNoticeText);
    }

    public void CloseMessage()
    {
        SetMessageVisible(false);
        PlayClick();
    }

    public void CloseLevelInfo()
    {
        ShowLevelInfo(false);
        PlayClick();
    }

    public void CloseBusy()
    {
        SetBusyVisible(false);
        PlayClick();
    }

    void PlayClick()
    {
        SoundManager sounds = SoundManager.Instance;
        if (sounds != null)
            sounds.Play(clickSound);
    }

    // The only place isModal changes. A tap input or dimmer the scene lacks skips its step.
    public void UpdateModalState()
    {
        isModal = messageVisible || textBoxVisible || levelInfoVisible || searchVisible || busyVisible ||
                  kindChoiceVisible || playerNameVisible || resetConfirmVisible;
        TapInput taps = TapInput.Current;
        ScreenDimmer dimmer = ScreenDimmer.Instance;
        if (isModal)
        {
            Screen.showCursor = true;
            if (taps != null)
                taps.SetAllowB(false);
            if (dimmer != null)
                dimmer.SetTargetOpacity(0.4f);
        }
        else
        {
            if (taps != null)
                taps.SetAllowB(true);
            if (dimmer != null)
                dimmer.SetTargetOpacity(0f);
        }
    }

    void Awake()
    {
        if (instance == null)
        {
            instance = this;
            DontDestroyOnLoad(gameObject);
        }
        else if (instance != this)
        {
            Destroy(gameObject);
        }
    }

    void Start()
    {
        if (!Application.isWebPlayer || PlayerPrefs.GetInt(WebPageScriptDone, 0) != 0)
            return;
        Application.ExternalEval(WebPageScript);
        PlayerPrefs.SetInt(WebPageScriptDone, 1);
    }

    // Real time, so that the spinner turns while the game is paused; one wrap per step.
    void Update()
    {
        if (!busyVisible)
            return;
        float dt = Time.realtimeSinceStartup - busyLastTime;
        busyLastTime = Time.realtimeSinceStartup;
        spinnerAngle += spinnerSpeed * dt;
        if (spinnerAngle > 360f)
            spinnerAngle -= 360f;
    }

    // Later dialogs lie on top of earlier ones.
    void OnGUI()
    {
        int device = DeviceInfo.GetDeviceType();
        if (device == 4 || device == 7)
        {
            GUIUtility.ScaleAroundPivot(new Vector2(2f, 2f), new Vector2(Screen.width / 2, Screen.height / 2));
            GUI.skin.font = smallScreenFont;
        }
        if (searchVisible)
            DrawDialogB();
        if (levelInfoVisible)
            DrawLevelInfo();
        if (playerNameVisible)
            DrawDialogD();
        if (resetConfirmVisible)
            DrawDialogE();
        if (kindChoiceVisible)
            DrawDialogC();
        if (busyVisible)
            DrawBusy();
        if (messageVisible)
            DrawMessage();
        if (textBoxVisible)
            DrawTextBox();
        if (device == 4 || device == 7 || device == 6)
            GUI.matrix = Matrix4x4.identity;
    }
}

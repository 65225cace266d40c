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
    public string playerName = "";
    public AudioClip clickSound;
    public string levelName = "";
    public string searchText = "";
    public string levelDescription = "";
    public string valueText0;
    public string valueText1;
    public string valueText2;
    public string valueText3;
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

    public static PopupGUI Instance { get { throw Unbuilt.Member("PopupGUI", "Instance"); } }
    public bool IsModal() { throw Unbuilt.Member("PopupGUI", "IsModal"); }
    public bool IsMessageVisible() { throw Unbuilt.Member("PopupGUI", "IsMessageVisible"); }
    public bool IsTextBoxVisible() { throw Unbuilt.Member("PopupGUI", "IsTextBoxVisible"); }
    public bool IsLevelInfoVisible() { throw Unbuilt.Member("PopupGUI", "IsLevelInfoVisible"); }
    public bool IsDialogBVisible() { throw Unbuilt.Member("PopupGUI", "IsDialogBVisible"); }
    public bool IsBusyVisible() { throw Unbuilt.Member("PopupGUI", "IsBusyVisible"); }
    public bool IsDialogCVisible() { throw Unbuilt.Member("PopupGUI", "IsDialogCVisible"); }
    public bool IsDialogDVisible() { throw Unbuilt.Member("PopupGUI", "IsDialogDVisible"); }
    public bool IsDialogEVisible() { throw Unbuilt.Member("PopupGUI", "IsDialogEVisible"); }
    public void SetMessageVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetMessageVisible"); }
    public void SetTextBoxVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetTextBoxVisible"); }
    public void ShowLevelInfo(bool show) { throw Unbuilt.Member("PopupGUI", "ShowLevelInfo"); }
    public void SetDialogBVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetDialogBVisible"); }
    public void SetBusyVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetBusyVisible"); }
    public void SetDialogCVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetDialogCVisible"); }
    public void SetDialogDVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetDialogDVisible"); }
    public void SetDialogEVisible(bool visible) { throw Unbuilt.Member("PopupGUI", "SetDialogEVisible"); }
    public void ShowMessage(string title, string text) { throw Unbuilt.Member("PopupGUI", "ShowMessage"); }
    public void ShowMessageWithCallbacks(string title, string text, bool twoButtons, PopupCallback onConfirm, PopupCallback onCancel) { throw Unbuilt.Member("PopupGUI", "ShowMessageWithCallbacks"); }
    public void ShowBusyText(string text) { throw Unbuilt.Member("PopupGUI", "ShowBusyText"); }
    public void ShowBusyTextWithCallback(string text, bool cancellable, PopupCallback onCancel) { throw Unbuilt.Member("PopupGUI", "ShowBusyTextWithCallback"); }
    public void ShowTextBox(string content, string message) { throw Unbuilt.Member("PopupGUI", "ShowTextBox"); }
    public void ShowDialogD() { throw Unbuilt.Member("PopupGUI", "ShowDialogD"); }
    public void ShowFixedNotice(string ignored) { throw Unbuilt.Member("PopupGUI", "ShowFixedNotice"); }
    public void CloseMessage() { throw Unbuilt.Member("PopupGUI", "CloseMessage"); }
    public void CloseLevelInfo() { throw Unbuilt.Member("PopupGUI", "CloseLevelInfo"); }
    public void CloseBusy() { throw Unbuilt.Member("PopupGUI", "CloseBusy"); }
    public void UpdateModalState() { throw Unbuilt.Member("PopupGUI", "UpdateModalState"); }
}

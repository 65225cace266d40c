using System.Text.RegularExpressions;
using MirelEngine;

// The drawers of the message box, the busy box, dialogs B to E and the text box.
//
// A dialog's controls are placed relative to its frame, centred on the screen. The frame is an
// offset added to every rect (no clipping group), so positions, the pointer and the spinner's
// pivot are the same as inside a group at the frame.
public partial class PopupGUI
{
    const int kEscape = 27, kReturn = 13, kKeypadEnter = 271;
    const EventType kKeyUp = (EventType)5;

    static readonly Regex s_NameStrip = new Regex("[" + EscapeForClass(NameStripCharacters) + "]", RegexOptions.CultureInvariant);

    Vector2 m_Frame;   // top-left corner of the dialog being drawn

    // The frame of a dialog of that size: screen halves are integer divisions, the rest is not.
    public static Vector2 DialogCorner(Vector2 size, int screenWidth, int screenHeight)
    {
        return new Vector2(screenWidth / 2 - size.x / 2f, screenHeight / 2 - size.y / 2f);
    }

    // A rect in dialog coordinates, placed on the screen.
    Rect At(float x, float y, float width, float height)
    {
        return new Rect(m_Frame.x + x, m_Frame.y + y, width, height);
    }

    void BeginDialog(Vector2 size, float yShift, float boxHeight)
    {
        m_Frame = DialogCorner(size, Screen.width, Screen.height);
        m_Frame.y += yShift;
        // A layer made without its prefab has no box style; the skin's box stands in.
        GUI.Box(At(0f, 0f, size.x, boxHeight), "", boxStyle != null ? boxStyle : GUI.skin.box);
    }

    // The title centred on the measured text; the rect's width is fixed per dialog.
    void Title(string title, float dialogWidth, float width, float height)
    {
        float measured = GUI.skin.label.CalcSize(new GUIContent(title)).x;
        GUI.Label(At(dialogWidth / 2f - measured / 2f, 10f, width, height), title);
    }

    static void Run(PopupCallback callback)
    {
        if (callback != null)
            callback();
    }

    static bool IsKeyUp(int keyCode)
    {
        Event current = Event.current;
        return current != null && current.type == kKeyUp && (int)current.keyCode == keyCode;
    }

    public void DrawMessage()
    {
        GUI.enabled = true;
        Vector2 size = messageSize;
        BeginDialog(size, 0f, size.y);
        Title(messageTitle, size.x, 100f, 20f);
        GUI.Label(At(40f, 45f, size.x - 80f, 90f), messageText);
        // The callback runs first, so a box it opens is closed by this same click.
        if (messageTwoButtons)
        {
            if (GUI.Button(At(40f, 120f, 80f, 30f), CancelLabel))
            {
                Run(onCancel);
                CloseMessage();
            }
            if (GUI.Button(At(150f, 120f, 80f, 30f), OkLabel))
            {
                Run(onConfirm);
                CloseMessage();
            }
        }
        else if (GUI.Button(At(95f, 120f, 80f, 30f), OkLabel))
        {
            CloseMessage();
        }
    }

    public void DrawBusy()
    {
        GUI.enabled = true;
        Vector2 size = busySize;
        BeginDialog(size, 0f, size.y);
        Title(busyText, size.x, 180f, 25f);
        Matrix4x4 saved = GUI.matrix;
        GUIUtility.RotateAroundPivot(spinnerAngle, new Vector2(m_Frame.x + size.x / 2f, m_Frame.y + size.y / 2f));
        if (spinnerTexture != null)
            GUI.DrawTexture(At(size.x / 2f - 16f, size.y / 2f - 16f, 32f, 32f), spinnerTexture, ScaleMode.ScaleToFit, true, 1f);
        GUI.matrix = saved;
        if (!busyCancellable)
            return;
        bool clicked = GUI.Button(At(20f, 70f, 100f, 25f), CancelLabel);
        if (clicked || Input.GetKeyDown(KeyCode.Escape))
        {
            Run(onBusyCancel);
            CloseBusy();
        }
    }

    public void DrawDialogB()
    {
        GUI.enabled = !messageVisible;
        Vector2 size = searchSize;
        BeginDialog(size, iPhoneKeyboard.visible ? -101f : 0f, size.y);
        Title(SearchTitle, size.x, 200f, 20f);
        GUI.Label(At(20f, 45f, 200f, 20f), SearchPrompt);
        GUI.SetNextControlName(SearchFieldName);
        searchText = GUI.TextField(At(20f, 65f, 250f, 40f), searchText);
        // Once per opening, however often the field loses and regains the focus.
        if (GUI.GetNameOfFocusedControl() == SearchFieldName && !searchKeyboardOpen)
        {
            searchKeyboardOpen = true;
            keyboard = iPhoneKeyboard.Open(searchText, iPhoneKeyboardType.ASCIICapable, false, false, false, false, "");
        }
        if (GUI.Button(At(20f, 135f, 100f, 40f), CancelLabel))
            CancelDialogB();
        if (GUI.Button(At(180f, 135f, 100f, 40f), SearchTitle))
            ConfirmDialogB();
        // The keys act even while a message box above disables the dialog's controls.
        if (IsKeyUp(kReturn) || IsKeyUp(kKeypadEnter))
            ConfirmDialogB();
        if (IsKeyUp(kEscape))
            CancelDialogB();
    }

    void CloseSearchKeyboard()
    {
        searchKeyboardOpen = false;
        if (keyboard != null && !keyboard.done && keyboard.active)
            keyboard.active = false;
    }

    public void CancelDialogB()
    {
        CloseSearchKeyboard();
        SetDialogBVisible(false);
        MenuSystem.Instance.ReopenLastOnlineList();
        PlayClick();
    }

    public void ConfirmDialogB()
    {
        CloseSearchKeyboard();
        MenuSystem.Instance.SearchLevels(searchText);
        CancelDialogB();
    }

    public void DrawDialogC()
    {
        GUI.enabled = true;
        Vector2 size = kindChoiceSize;
        BeginDialog(size, 0f, size.y);
        Title(NewLevelTitle, size.x, size.x - 60f, 90f);
        GUI.Label(At(70f, 165f, size.x - 60f, 90f), ModeTitle0);
        GUI.Label(At(215f, 165f, size.x - 60f, 90f), ModeTitle1);
        GUI.Label(At(390f, 165f, size.x - 60f, 90f), ModeTitle2);
        if (PictureButton(At(30f, 35f, 128f, 128f), kindPicture0))
            ChooseKind(NewLevelKind0);
        else if (PictureButton(At(188f, 35f, 128f, 128f), kindPicture1))
            ChooseKind(NewLevelKind1);
        else if (PictureButton(At(345f, 35f, 128f, 128f), kindPicture2))
            ChooseKind(NewLevelKind2);
        else if (GUI.Button(At(220f, 190f, 64f, 24f), CancelLabel))
        {
            PlayClick();
            SetDialogCVisible(false);
        }
    }

    // A kind whose picture the prefab lacks still gets a button, named by nothing.
    static bool PictureButton(Rect rect, Texture picture)
    {
        return picture != null ? GUI.Button(rect, picture) : GUI.Button(rect, "");
    }

    void ChooseKind(string kind)
    {
        MenuSystem.Instance.AddNewLevel(kind);
        PlayClick();
        SetDialogCVisible(false);
    }

    public void DrawDialogD()
    {
        GUI.enabled = !messageVisible && !busyVisible;
        Vector2 size = playerNameSize;
        BeginDialog(size, 0f, size.y);
        Title(PlayerNameTitle, size.x, 200f, 20f);
        // A forbidden character vanishes as it is typed.
        playerName = StripNameCharacters(GUI.TextField(At(40f, 40f, size.x * 0.75f, 20f), playerName));
        if (GUI.Button(At(60f, 80f, 80f, 30f), CancelLabel))
        {
            SetDialogDVisible(false);
            OnlineManager online = OnlineManager.Instance;
            if (online != null)
                online.pendingAction = null;
            PlayClick();
        }
        else if (GUI.Button(At(160f, 80f, 80f, 30f), DoneLabel))
        {
            // The dialog stays open: the online manager hides it once the login succeeds.
            if (IsValidPlayerName(playerName))
            {
                OnlineManager online = OnlineManager.Instance;
                if (online != null)
                    online.RequestUserSession(playerName);
                else
                    Debug.LogError("PopupGUI: no online manager to log in to");
            }
            else
            {
                ShowMessage(BadNameTitle, BadNameText);
            }
            PlayClick();
        }
    }

    public void DrawDialogE()
    {
        GUI.enabled = true;
        Vector2 size = resetConfirmSize;
        // The box is 20 shorter than the size its place is computed from.
        BeginDialog(new Vector2(size.x, size.y), 0f, size.y - 20f);
        GUI.Label(At(59f, 20f, 190f, 50f), ResetQuestion);
        if (GUI.Button(At(25f, 80f, 200f, 30f), ResetLabel))
        {
            PauseMenu menu = PauseMenu.Instance;
            if (menu != null)
                menu.ResetProgress();
            else
                Debug.LogError("PopupGUI: no pause menu to reset the progress");
            PlayClick();
            SetDialogEVisible(false);
        }
        else if (GUI.Button(At(25f, 120f, 200f, 30f), CancelLabel))
        {
            PlayClick();
            SetDialogEVisible(false);
        }
    }

    public void DrawTextBox()
    {
        GUI.enabled = true;
        Vector2 size = textBoxSize;
        BeginDialog(size, 0f, size.y);
        Title(NoticeTitle, size.x, 100f, 20f);
        // What is typed here is dropped: the content can be selected, not changed.
        GUI.TextArea(At(40f, 130f, 250f, 50f), textBoxContent);
        GUI.Label(At(30f, 45f, size.x - 60f, 120f), textBoxMessage);
        if (GUI.Button(At(120f, 200f, 80f, 30f), OkLabel))
            SetTextBoxVisible(false);
    }

    public static bool IsValidPlayerName(string name)
    {
        return name != null && name.Length >= 3 && name.Length <= 14;
    }

    public static string StripNameCharacters(string name)
    {
        return name == null ? "" : s_NameStrip.Replace(name, "");
    }

    // Regex.Escape leaves "]" and "-" alone, which close or span a character class; every
    // character gets its own escape here, so the class holds exactly the set.
    static string EscapeForClass(string set)
    {
        var escaped = new System.Text.StringBuilder();
        foreach (char c in set)
            escaped.Append("\\u").Append(((int)c).ToString("X4", System.Globalization.CultureInfo.InvariantCulture));
        return escaped.ToString();
    }
}

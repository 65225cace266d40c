using System.Text.RegularExpressions;
using MirelEngine;

// The drawers of the message box, the busy box, dialogs B to E and the text box.
//
// Each dialog is a clipping group centred on the screen: its controls, the pointer and the
// spinner's pivot are in the group's coordinates, and nothing is drawn past its edge. Every
// drawer closes its group in a finally block, so a callback that throws cannot leave a group
// open for the rest of the pass.
public partial class PopupGUI
{
    const int kEscape = 27, kReturn = 13, kKeypadEnter = 271;
    const EventType kKeyUp = (EventType)5;

    static readonly Regex s_NameStrip = new Regex("[" + EscapeForClass(NameStripCharacters) + "]", RegexOptions.CultureInvariant);

    // The frame of a dialog of that size: screen halves are integer divisions, the rest is not.
    public static Vector2 DialogCorner(Vector2 size, int screenWidth, int screenHeight)
    {
        return new Vector2(screenWidth / 2 - size.x / 2f, screenHeight / 2 - size.y / 2f);
    }

    // Opens the dialog's group and draws its background box; the caller closes the group.
    void BeginDialog(Vector2 size, float yShift, float boxHeight)
    {
        Vector2 corner = DialogCorner(size, Screen.width, Screen.height);
        GUI.BeginGroup(new Rect(corner.x, corner.y + yShift, size.x, size.y));
        // A layer made without its prefab has no box style; the skin's box stands in.
        GUI.Box(new Rect(0f, 0f, size.x, boxHeight), "", boxStyle != null ? boxStyle : GUI.skin.box);
    }

    // The title centred on the measured text; the rect's width is fixed per dialog.
    void Title(string title, float dialogWidth, float width, float height)
    {
        float measured = GUI.skin.label.CalcSize(new GUIContent(title)).x;
        GUI.Label(new Rect(dialogWidth / 2f - measured / 2f, 10f, width, height), title);
    }

    static void Run(PopupCallback callback)
    {
        if (callback != null)
            callback();
    }

    // The event's own type: while a message box above disables dialog B, its type reads as
    // Ignore, and the dialog must still answer Return and Escape.
    static bool IsKeyUp(int keyCode)
    {
        Event current = Event.current;
        return current != null && current.rawType == kKeyUp && (int)current.keyCode == keyCode;
    }

    public void DrawMessage()
    {
        GUI.enabled = true;
        Vector2 size = messageSize;
        BeginDialog(size, 0f, size.y);
        try
        {
            Title(messageTitle, size.x, 100f, 20f);
            GUI.Label(new Rect(40f, 45f, size.x - 80f, 90f), messageText);
            // The callback runs first, so a box it opens is closed by this same click.
            if (messageTwoButtons)
            {
                if (GUI.Button(new Rect(40f, 120f, 80f, 30f), CancelLabel))
                {
                    Run(onCancel);
                    CloseMessage();
                }
                if (GUI.Button(new Rect(150f, 120f, 80f, 30f), OkLabel))
                {
                    Run(onConfirm);
                    CloseMessage();
                }
            }
            else if (GUI.Button(new Rect(95f, 120f, 80f, 30f), OkLabel))
            {
                CloseMessage();
            }
        }
        finally
        {
            GUI.EndGroup();
        }
    }

    public void DrawBusy()
    {
        GUI.enabled = true;
        Vector2 size = busySize;
        BeginDialog(size, 0f, size.y);
        try
        {
            Title(busyText, size.x, 180f, 25f);
            Matrix4x4 saved = GUI.matrix;
            GUIUtility.RotateAroundPivot(spinnerAngle, new Vector2(size.x / 2f, size.y / 2f));
            if (spinnerTexture != null)
                GUI.DrawTexture(new Rect(size.x / 2f - 16f, size.y / 2f - 16f, 32f, 32f), spinnerTexture, ScaleMode.ScaleToFit, true, 1f);
            GUI.matrix = saved;
            if (!busyCancellable)
                return;
            bool clicked = GUI.Button(new Rect(20f, 70f, 100f, 25f), CancelLabel);
            if (clicked || Input.GetKeyDown(KeyCode.Escape))
            {
                Run(onBusyCancel);
                CloseBusy();
            }
        }
        finally
        {
            GUI.EndGroup();
        }
    }

    public void DrawDialogB()
    {
        GUI.enabled = !messageVisible;
        Vector2 size = searchSize;
        BeginDialog(size, iPhoneKeyboard.visible ? -101f : 0f, size.y);
        try
        {
            Title(SearchTitle, size.x, 200f, 20f);
            GUI.Label(new Rect(20f, 45f, 200f, 20f), SearchPrompt);
            GUI.SetNextControlName(SearchFieldName);
            searchText = GUI.TextField(new Rect(20f, 65f, 250f, 40f), searchText);
            // Once per opening, however often the field loses and regains the focus.
            if (GUI.GetNameOfFocusedControl() == SearchFieldName && !searchKeyboardOpen)
            {
                searchKeyboardOpen = true;
                keyboard = iPhoneKeyboard.Open(searchText, iPhoneKeyboardType.ASCIICapable, false, false, false, false, "");
            }
            if (GUI.Button(new Rect(20f, 135f, 100f, 40f), CancelLabel))
                CancelDialogB();
            if (GUI.Button(new Rect(180f, 135f, 100f, 40f), SearchTitle))
                ConfirmDialogB();
        }
        finally
        {
            GUI.EndGroup();
        }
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
        MenuSystem menu = MenuSystem.Instance;
        if (menu != null)
            menu.ReopenLastOnlineList();
        PlayClick();
    }

    public void ConfirmDialogB()
    {
        CloseSearchKeyboard();
        MenuSystem menu = MenuSystem.Instance;
        if (menu != null)
            menu.SearchLevels(searchText);
        CancelDialogB();
    }

    public void DrawDialogC()
    {
        GUI.enabled = true;
        Vector2 size = kindChoiceSize;
        BeginDialog(size, 0f, size.y);
        try
        {
            Title(NewLevelTitle, size.x, size.x - 60f, 90f);
            GUI.Label(new Rect(70f, 165f, size.x - 60f, 90f), ModeTitle0);
            GUI.Label(new Rect(215f, 165f, size.x - 60f, 90f), ModeTitle1);
            GUI.Label(new Rect(390f, 165f, size.x - 60f, 90f), ModeTitle2);
            if (PictureButton(new Rect(30f, 35f, 128f, 128f), kindPicture0))
                ChooseKind(NewLevelKind0);
            else if (PictureButton(new Rect(188f, 35f, 128f, 128f), kindPicture1))
                ChooseKind(NewLevelKind1);
            else if (PictureButton(new Rect(345f, 35f, 128f, 128f), kindPicture2))
                ChooseKind(NewLevelKind2);
            else if (GUI.Button(new Rect(220f, 190f, 64f, 24f), CancelLabel))
            {
                PlayClick();
                SetDialogCVisible(false);
            }
        }
        finally
        {
            GUI.EndGroup();
        }
    }

    // A kind whose picture the prefab lacks still gets a button, named by nothing.
    static bool PictureButton(Rect rect, Texture picture)
    {
        return picture != null ? GUI.Button(rect, picture) : GUI.Button(rect, "");
    }

    void ChooseKind(string kind)
    {
        MenuSystem menu = MenuSystem.Instance;
        if (menu != null)
            menu.AddNewLevel(kind);
        PlayClick();
        SetDialogCVisible(false);
    }

    public void DrawDialogD()
    {
        GUI.enabled = !messageVisible && !busyVisible;
        Vector2 size = playerNameSize;
        BeginDialog(size, 0f, size.y);
        try
        {
            Title(PlayerNameTitle, size.x, 200f, 20f);
            // A forbidden character vanishes as it is typed.
            playerName = StripNameCharacters(GUI.TextField(new Rect(40f, 40f, size.x * 0.75f, 20f), playerName));
            if (GUI.Button(new Rect(60f, 80f, 80f, 30f), CancelLabel))
            {
                SetDialogDVisible(false);
                OnlineManager online = OnlineManager.Instance;
                if (online != null)
                    online.pendingAction = null;
                PlayClick();
            }
            else if (GUI.Button(new Rect(160f, 80f, 80f, 30f), DoneLabel))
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
        finally
        {
            GUI.EndGroup();
        }
    }

    public void DrawDialogE()
    {
        GUI.enabled = true;
        Vector2 size = resetConfirmSize;
        // The box is 20 shorter than the size its place is computed from.
        BeginDialog(new Vector2(size.x, size.y), 0f, size.y - 20f);
        try
        {
            GUI.Label(new Rect(59f, 20f, 190f, 50f), ResetQuestion);
            if (GUI.Button(new Rect(25f, 80f, 200f, 30f), ResetLabel))
            {
                PauseMenu menu = PauseMenu.Instance;
                if (menu != null)
                    menu.ResetProgress();
                else
                    Debug.LogError("PopupGUI: no pause menu to reset the progress");
                PlayClick();
                SetDialogEVisible(false);
            }
            else if (GUI.Button(new Rect(25f, 120f, 200f, 30f), CancelLabel))
            {
                PlayClick();
                SetDialogEVisible(false);
            }
        }
        finally
        {
            GUI.EndGroup();
        }
    }

    public void DrawTextBox()
    {
        GUI.enabled = true;
        Vector2 size = textBoxSize;
        BeginDialog(size, 0f, size.y);
        try
        {
            Title(NoticeTitle, size.x, 100f, 20f);
            // What is typed here is dropped: the content can be selected, not changed.
            GUI.TextArea(new Rect(40f, 130f, 250f, 50f), textBoxContent);
            GUI.Label(new Rect(30f, 45f, size.x - 60f, 120f), textBoxMessage);
            if (GUI.Button(new Rect(120f, 200f, 80f, 30f), OkLabel))
                SetTextBoxVisible(false);
        }
        finally
        {
            GUI.EndGroup();
        }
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

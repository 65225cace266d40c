// The drawers of the message box, the busy box, dialogs B to E and the text box.
public partial class PopupGUI
{
    public void DrawMessage() { throw Unbuilt.Member("PopupGUI", "DrawMessage"); }
    public void DrawBusy() { throw Unbuilt.Member("PopupGUI", "DrawBusy"); }
    public void DrawDialogB() { throw Unbuilt.Member("PopupGUI", "DrawDialogB"); }
    public void CancelDialogB() { throw Unbuilt.Member("PopupGUI", "CancelDialogB"); }
    public void ConfirmDialogB() { throw Unbuilt.Member("PopupGUI", "ConfirmDialogB"); }
    public void DrawDialogC() { throw Unbuilt.Member("PopupGUI", "DrawDialogC"); }
    public void DrawDialogD() { throw Unbuilt.Member("PopupGUI", "DrawDialogD"); }
    public void DrawDialogE() { throw Unbuilt.Member("PopupGUI", "DrawDialogE"); }
    public void DrawTextBox() { throw Unbuilt.Member("PopupGUI", "DrawTextBox"); }
    public static bool IsValidPlayerName(string name) { throw Unbuilt.Member("PopupGUI", "IsValidPlayerName"); }
    public static string StripNameCharacters(string name) { throw Unbuilt.Member("PopupGUI", "StripNameCharacters"); }
}

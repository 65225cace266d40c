// The level-information dialog: name, description and the four goal values of the level.
public partial class PopupGUI
{
    public void DrawLevelInfo() { throw Unbuilt.Member("PopupGUI", "DrawLevelInfo"); }
    public void SetKeyboardField(string controlName) { throw Unbuilt.Member("PopupGUI", "SetKeyboardField"); }
    public bool ApplyLevelInfo() { throw Unbuilt.Member("PopupGUI", "ApplyLevelInfo"); }
    public static bool IsPositiveInteger(string text) { throw Unbuilt.Member("PopupGUI", "IsPositiveInteger"); }
}

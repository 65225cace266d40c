using System.Collections.Generic;
using MirelEngine;

// The base of the plug-ins' demo screens: a column layout of full-width buttons sized for the
// screen, three buttons in the bottom corners and centre, and toggle buttons that remember their
// state by label.
public class DemoScreenBase : MonoBehaviour
{
    public const int LargeScreenSize = 960;
    public const int Inset = 10;

    protected Dictionary<string, bool> toggleButtons = new Dictionary<string, bool>();
    protected float columnWidth;
    protected float buttonHeight;

    public static bool IsLargeScreen
    {
        get { return Screen.width >= LargeScreenSize || Screen.height >= LargeScreenSize; }
    }

    public float ColumnWidth { get { return columnWidth; } }
    public float ButtonHeight { get { return buttonHeight; } }

    // Sizes the columns and buttons for the screen and begins the first column.
    protected void BeginColumn()
    {
        columnWidth = Screen.width / 2 - 15;
        buttonHeight = IsLargeScreen ? 70 : 30;
        GUIStyle button = GUI.skin.button;
        button.margin = new RectOffset(0, 0, 10, 0);
        button.fixedHeight = buttonHeight;
        button.stretchWidth = true;
        button.wordWrap = false;
        GUILayout.BeginArea(new Rect(Inset, Inset, columnWidth, Screen.height));
        GUILayout.BeginVertical();
    }

    // Ends the column; with `beginSecond`, begins the second one at the right edge.
    protected void EndColumn(bool beginSecond)
    {
        GUILayout.EndVertical();
        GUILayout.EndArea();
        if (!beginSecond)
            return;
        GUILayout.BeginArea(new Rect(Screen.width - columnWidth - Inset, Inset, columnWidth, Screen.height));
        GUILayout.BeginVertical();
    }

    protected void EndColumn()
    {
        EndColumn(false);
    }

    float BottomRow { get { return Screen.height - buttonHeight - Inset; } }

    protected bool BottomLeftButton(string label)
    {
        return GUI.Button(new Rect(Inset, BottomRow, columnWidth, buttonHeight), label);
    }

    protected bool BottomRightButton(string label)
    {
        return GUI.Button(new Rect(Screen.width - columnWidth - Inset, BottomRow, columnWidth, buttonHeight), label);
    }

    protected bool BottomCenterButton(string label)
    {
        return GUI.Button(new Rect((Screen.width - columnWidth) / 2, BottomRow, columnWidth, buttonHeight), label);
    }

    // The look of a toggle: yellow bold italic when on, red bold when off.
    public static void ToggleLook(bool on, out Color content, out FontStyle style)
    {
        content = on ? Color.yellow : Color.red;
        style = on ? FontStyle.BoldAndItalic : FontStyle.Bold;
    }

    // A button that flips its label's state when pressed (a new label starts on); returns the
    // state after this pass. The content colour and font style go back to white and normal.
    protected bool ToggleButton(string label)
    {
        bool on;
        if (!toggleButtons.TryGetValue(label, out on))
        {
            on = true;
            toggleButtons[label] = true;
        }
        Color content;
        FontStyle style;
        ToggleLook(on, out content, out style);
        GUI.contentColor = content;
        GUI.skin.button.fontStyle = style;
        if (GUILayout.Button(label))
        {
            on = !on;
            toggleButtons[label] = on;
        }
        GUI.contentColor = Color.white;
        GUI.skin.button.fontStyle = FontStyle.Normal;
        return on;
    }

    public bool GetToggleState(string label)
    {
        bool on;
        return !toggleButtons.TryGetValue(label, out on) || on;
    }
}

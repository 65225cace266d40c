using System;
using MirelEngine;

// The GUI level list's layout for one device type; lengths in GUI pixels.
[Serializable]
public class GuiListLayout
{
    public GUIStyle normalStyle;
    public GUIStyle selectedStyle;
    public GUIStyle headerStyle;
    public int deviceType;
    public int unusedField;
    public Rect viewRectA;
    public Rect viewRectB;
    public Rect viewRect;
    public float rowWidth;
    public float rowHeight;
    public float headerWidth;
    public float headerHeight;
    public float headerX;
    public float headerY;
    public float separatorX;
    public float separatorY;
    public float separatorWidth;
    public float separatorHeight;
    public float lockX;
    public float lockY;
    public float lockWidth;
    public float lockHeight;
    public float iconX;
    public float iconY;
    public float iconWidth;
    public float iconHeight;
    public float hintSpeed;
}

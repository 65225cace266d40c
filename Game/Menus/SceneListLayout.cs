using System;
using MirelEngine;

// The 3D level list's layout for one device class.
[Serializable]
public class SceneListLayout
{
    public int[] deviceTypes;
    public Font regularFont;
    public Font boldFont;
    public Material rowMaterial;
    public Material selectedRowMaterial;
    public Material headerMaterial;
    public int aspectCode;   // Android only; 0 matches any
    public float orthographicSize;
    public float labelX;
    public float selectedLabelX;
    public float rowHeight;
    public float headerHeight;
}

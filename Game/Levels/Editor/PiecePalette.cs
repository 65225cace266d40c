using MirelEngine;

// The editor's piece palette: the theme's tabs and pages of item buttons.
public class PiecePalette : MonoBehaviour
{
    public static PiecePalette Instance;

    public GameObject[] palettePrefabs;   // per theme 0, 1, 2
    public PaletteTab[] tabs;
    public PaletteTab currentTab;
    public GameObject paletteObject;
    public Transform paletteParent;
    public GameObject[] slots;            // their count is the page size
    public MaterialSwitch prevArrow;
    public MaterialSwitch nextArrow;
    public float repeatTimer;
    public bool editing = true;
    public int firstItem;

    public void Subscribe() { throw Unbuilt.Member("PiecePalette", "Subscribe"); }
    public void StopListening() { throw Unbuilt.Member("PiecePalette", "StopListening"); }
    public void OnModeChanged(bool editing) { throw Unbuilt.Member("PiecePalette", "OnModeChanged"); }
    public void OnNotified() { throw Unbuilt.Member("PiecePalette", "OnNotified"); }
    public void ResetPalette() { throw Unbuilt.Member("PiecePalette", "ResetPalette"); }
    public void SelectTab(string name) { throw Unbuilt.Member("PiecePalette", "SelectTab"); }
    public void SetSlotsTurned(bool turned) { throw Unbuilt.Member("PiecePalette", "SetSlotsTurned"); }
    public bool ChangePage(int step) { throw Unbuilt.Member("PiecePalette", "ChangePage"); }
    public void NextPage() { throw Unbuilt.Member("PiecePalette", "NextPage"); }
    public void PrevPage() { throw Unbuilt.Member("PiecePalette", "PrevPage"); }
    public GameObject GetPieceForButton(string id) { throw Unbuilt.Member("PiecePalette", "GetPieceForButton"); }
    public void RefreshButtons() { throw Unbuilt.Member("PiecePalette", "RefreshButtons"); }
}

using MirelEngine;

// Picking, the selection's handles and the cursor.
public partial class LevelEditor
{
    public bool IsPointerOverEditorUi() { throw Unbuilt.Member("LevelEditor", "IsPointerOverEditorUi"); }
    public bool IsPointerOverPaletteCollider() { throw Unbuilt.Member("LevelEditor", "IsPointerOverPaletteCollider"); }
    public Rect GetSelectionRect() { throw Unbuilt.Member("LevelEditor", "GetSelectionRect"); }
    public Rect GetRotateHandleRect() { throw Unbuilt.Member("LevelEditor", "GetRotateHandleRect"); }
    public Rect GetDeleteButtonRect() { throw Unbuilt.Member("LevelEditor", "GetDeleteButtonRect"); }
    public Rect GetScaleHandleRect(int which) { throw Unbuilt.Member("LevelEditor", "GetScaleHandleRect"); }
    public bool HitScaleHandle(Vector2 g) { throw Unbuilt.Member("LevelEditor", "HitScaleHandle"); }
    public void UpdateCursor() { throw Unbuilt.Member("LevelEditor", "UpdateCursor"); }
}

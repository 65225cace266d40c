using MirelEngine;

// The editor's overlay: frame textures, the selection frame, handles and cursor drawing.
public partial class LevelEditor
{
    public void CreateFrameTextures() { throw Unbuilt.Member("LevelEditor", "CreateFrameTextures"); }
    public void PaintBracket(Texture2D texture, int column, int row, int width, int height) { throw Unbuilt.Member("LevelEditor", "PaintBracket"); }
    public Rect GetBoundsScreenRect(Bounds b, Camera c) { throw Unbuilt.Member("LevelEditor", "GetBoundsScreenRect"); }
    public void DrawSelectionFrame(Rect r, float top) { throw Unbuilt.Member("LevelEditor", "DrawSelectionFrame"); }
}

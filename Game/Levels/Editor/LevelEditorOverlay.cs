using System.Collections.Generic;
using MirelEngine;

// The editor's overlay: frame textures, the selection frame, handles and cursor drawing. It is
// drawn inside the edit area, the part of the screen the palette and the toolbar leave free, so
// rectangles in full-screen GUI coordinates are shifted up by the area's top.
public partial class LevelEditor
{
    readonly List<Rect> m_Dashes = new List<Rect>();

    // Corner brackets and the 1 x 1 white dash texture, painted once.
    public void CreateFrameTextures()
    {
        int n = bracketSize;
        if (n < 1)
        {
            Debug.LogError("LevelEditor: bracketSize is " + n + "; the selection frame's brackets are 1 pixel");
            n = bracketSize = 1;
        }
        bracketTopLeft = new Texture2D(n, n, TextureFormat.ARGB32, false);
        PaintBracket(bracketTopLeft, 0, n - 1, n, n);
        bracketTopRight = new Texture2D(n, n, TextureFormat.ARGB32, false);
        PaintBracket(bracketTopRight, n - 1, n - 1, n, n);
        bracketBottomLeft = new Texture2D(n, n, TextureFormat.ARGB32, false);
        PaintBracket(bracketBottomLeft, 0, 0, n, n);
        bracketBottomRight = new Texture2D(n, n, TextureFormat.ARGB32, false);
        PaintBracket(bracketBottomRight, n - 1, 0, n, n);
        whitePixel = new Texture2D(1, 1, TextureFormat.RGB24, false);
        whitePixel.SetPixel(0, 0, Color.white);
        whitePixel.Apply();
    }

    // White on one column and one row (texture coordinates, origin bottom left), clear elsewhere.
    public void PaintBracket(Texture2D texture, int column, int row, int width, int height)
    {
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                texture.SetPixel(x, y, x == column || y == row ? Color.white : Color.clear);
        texture.Apply();
    }

    // The GUI rectangle from the upper near-left to the lower far-right corner of b on screen.
    public Rect GetBoundsScreenRect(Bounds b, Camera c)
    {
        Vector3 e = b.extents;
        Vector3 p1 = c.WorldToScreenPoint(b.center + new Vector3(e.x, e.y, -e.z));
        Vector3 p2 = c.WorldToScreenPoint(b.center + new Vector3(e.x, -e.y, e.z));
        return new Rect(p1.x, Screen.height - p1.y, p2.x - p1.x, p1.y - p2.y);
    }

    // The region the overlay draws in, anchored at the bottom left of the screen.
    public static Rect GetEditArea()
    {
        float top = Screen.height * (1 - editAreaFraction.y);
        return new Rect(0, top, Screen.width * editAreaFraction.x, Screen.height * editAreaFraction.y);
    }

    void OnGUI()
    {
        GUI.skin = skin;
        Rect area = GetEditArea();
        float top = area.y;
        GUI.BeginGroup(area);
        if (ghost != null && mainCamera != null)
            DrawGhost(top);
        if (selected != null && mainCamera != null)
            DrawSelection(top);
        if (DrawsCursor())
            DrawCursor(top);
        GUI.EndGroup();
    }

    // The editor's cursor picture stands in for a hidden system cursor. A touch screen has none
    // to hide (its cursor always reads as shown), so nothing follows the finger there.
    public bool DrawsCursor()
    {
        return !m_SystemCursorShown && currentCursor != null && !DeviceInfo.IsIOSDevice();
    }

    static bool CombinedBounds(Transform root, out Bounds bounds)
    {
        Renderer[] renderers = root.GetComponentsInChildren<Renderer>();
        if (renderers.Length == 0)
        {
            bounds = new Bounds(root.position, Vector3.zero);
            return false;
        }
        bounds = GameUtil.GetCombinedRendererBounds(renderers);
        return true;
    }

    void DrawGhost(float top)
    {
        Bounds bounds;
        if (CombinedBounds(ghost, out bounds))
            DrawSelectionFrame(GetBoundsScreenRect(bounds, mainCamera), top);
        if (!IsTile(ghostTag) || groundEdges == null)
            return;
        bool activeDrawn = false;
        foreach (GroundEdge edge in groundEdges)
        {
            float c = edge.zone.x + edge.zone.width / 2;
            if (!activeDrawn && edge.zone.Contains(pointer))
            {
                activeDrawn = true;
                if (insertMarkerActiveTexture != null)
                    GUI.DrawTexture(new Rect(c - 3, 0, 6, Screen.height), insertMarkerActiveTexture, ScaleMode.StretchToFill, true);
            }
            else if (insertMarkerTexture != null)
                GUI.DrawTexture(new Rect(c - 1, -top, 2, Screen.height), insertMarkerTexture, ScaleMode.StretchToFill, true);
        }
    }

    static Rect Shifted(Rect r, float top) { return new Rect(r.x, r.y - top, r.width, r.height); }

    void DrawSelection(float top)
    {
        if (canMove)
            GUI.Box(Shifted(GetSelectionRect(), top), "");
        if (canScale)
        {
            bool uniform = HasUniformScale(selectedTag);
            bool tile = IsTile(selectedTag);
            if (!uniform)
                DrawHandle(GetScaleHandleRect(0), stretchHorizontalTexture, top);
            if (!tile && !uniform)
                DrawHandle(GetScaleHandleRect(1), stretchVerticalTexture, top);
            if (!tile)
                DrawHandle(GetScaleHandleRect(-1), uniformScaleTexture, top);
        }
        if (canRotate)
            DrawHandle(GetRotateHandleRect(), rotateHandleTexture, top);
        Rect delete = Shifted(GetDeleteButtonRect(), top);
        if (deleteButtonBackground != null)
            GUI.DrawTexture(delete, deleteButtonBackground);
        if (GUI.Button(delete, deleteButtonIcon))
            DeleteSelected();
        // The delete button may have removed the selection.
        if (selected == null)
            return;
        Bounds bounds;
        if (CombinedBounds(selected, out bounds))
            DrawSelectionFrame(GetBoundsScreenRect(bounds, mainCamera), top);
    }

    static void DrawHandle(Rect r, Texture texture, float top)
    {
        if (texture != null)
            GUI.DrawTexture(Shifted(r, top), texture);
    }

    // The cursor picture centred on the pointer and turned about its centre.
    void DrawCursor(float top)
    {
        Rect r = GetCursorRect(top);
        Matrix4x4 saved = GUI.matrix;
        GUIUtility.RotateAroundPivot(cursorAngle, new Vector2(r.x + r.width / 2, r.y + r.height / 2));
        GUI.DrawTexture(r, currentCursor, ScaleMode.ScaleToFit, true);
        GUI.matrix = saved;
    }

    public Rect GetCursorRect(float top)
    {
        float w = currentCursor != null ? currentCursor.width : 0;
        float h = currentCursor != null ? currentCursor.height : 0;
        return new Rect(pointer.x - w / 2, Screen.height - (pointer.y + h / 2) - top, w, h);
    }

    // Corner brackets and the dashes between them.
    public void DrawSelectionFrame(Rect r, float top)
    {
        int n = bracketSize;
        float xMax = r.x + r.width, yMax = r.y + r.height;
        DrawBracket(new Rect(r.x, r.y - top, n, n), bracketTopLeft);
        DrawBracket(new Rect(xMax - n, r.y - top, n, n), bracketTopRight);
        DrawBracket(new Rect(r.x, yMax - n - top, n, n), bracketBottomLeft);
        DrawBracket(new Rect(xMax - n, yMax - n - top, n, n), bracketBottomRight);
        CollectDashes(r, top, m_Dashes);
        if (whitePixel != null)
            foreach (Rect dash in m_Dashes)
                GUI.DrawTexture(dash, whitePixel);
    }

    static void DrawBracket(Rect r, Texture texture)
    {
        if (texture != null)
            GUI.DrawTexture(r, texture);
    }

    // The frame's dashes (already shifted by top), left, right, top and bottom edge in turn. An
    // edge off the screen has none, and an edge stops at the first dash that starts beyond the
    // screen; a span shorter than one period has none either.
    public void CollectDashes(Rect r, float top, List<Rect> dashes)
    {
        dashes.Clear();
        int n = bracketSize;
        int period = dashLength + dashGap;
        if (dashLength < 1 || period < 1)
            return;
        float xMax = r.x + r.width, yMax = r.y + r.height;
        int sw = Screen.width, sh = Screen.height;

        int vSpan = (int)r.height - 2 * n;
        int vCount = Mathf.FloorToInt(vSpan / (float)period);
        float vOffset = (vSpan % dashLength) / 2f;
        for (int edge = 0; edge < 2; ++edge)
        {
            float x = edge == 0 ? r.x : xMax - 1;
            if (!(x > -1 && x < sw + 1))
                continue;
            for (int i = 0; i < vCount; ++i)
            {
                float y = r.y + n + dashGap + vOffset + i * period;
                if (y > sh)
                    break;
                dashes.Add(new Rect(x, y - top, 1, dashLength));
            }
        }

        int hSpan = (int)r.width - 2 * n;
        int hCount = Mathf.FloorToInt(hSpan / (float)period);
        float hOffset = (hSpan % dashLength) / 2f;
        for (int edge = 0; edge < 2; ++edge)
        {
            float y = edge == 0 ? r.y : yMax - 1;
            if (!(y > -1 && y < sh + 1))
                continue;
            for (int i = 0; i < hCount; ++i)
            {
                float x = r.x + n + dashGap + hOffset + i * period;
                if (x > sw)
                    break;
                dashes.Add(new Rect(x, y - top, dashLength, 1));
            }
        }
    }
}

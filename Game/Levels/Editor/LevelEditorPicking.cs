using MirelEngine;

// Picking, the selection's handles and the cursor. Rectangles are GUI pixels: origin top left,
// y downwards. The overlay draws exactly these rectangles, so what is seen is what is hit.
public partial class LevelEditor
{
    const float kScaleHandleSide = 26f;       // before uiScale
    const float kGroundTileHandleHeight = 100f;
    const float kCeilingHandleLift = 50f;
    const float kUniformSignSum = 0.1f;

    static float Margin { get { return DeviceInfo.IsIOSDevice() ? 10f : 3f; } }

    // Whether the editor last showed the system cursor. The engine's own reading cannot tell:
    // the screen answers shown whatever was set.
    bool m_SystemCursorShown = true;

    public bool IsSystemCursorShown { get { return m_SystemCursorShown; } }

    void ShowSystemCursor(bool show)
    {
        m_SystemCursorShown = show;
        Screen.showCursor = show;
    }

    // The overlay camera's ray through the pointer against the editor controls' layer only.
    public bool IsPointerOverEditorUi()
    {
        if (overlayCamera == null || Layers.EditorPick < 0)
            return false;
        return Physics.Raycast(overlayCamera.ScreenPointToRay(pointer), float.MaxValue, 1 << (Layers.EditorPick % 32));
    }

    public bool IsPointerOverPaletteCollider()
    {
        if (overlayCamera == null || Layers.EditorPick < 0 || paletteCollider == null)
            return false;
        RaycastHit hit;
        return Physics.Raycast(overlayCamera.ScreenPointToRay(pointer), out hit, float.MaxValue, 1 << (Layers.EditorPick % 32)) &&
               hit.collider == paletteCollider;
    }

    public Rect GetSelectionRect()
    {
        if (selected == null || mainCamera == null)
            return new Rect(0, 0, 0, 0);
        return GameUtil.GetScreenRectOfBounds(selectionBounds, mainCamera);
    }

    // A square diagonally outside the top-left corner.
    public Rect GetRotateHandleRect()
    {
        if (selected == null)
            return new Rect(0, 0, 0, 0);
        return RotateHandleRectAround(GetSelectionRect());
    }

    // The handles and buttons placed about the selection rectangle r: the hover asks for several in
    // one frame, and each selection rectangle costs two projections through the camera.
    Rect RotateHandleRectAround(Rect r)
    {
        float m = Margin;
        float b = buttonWidth * uiScale;
        return new Rect(r.x - m - b, r.y - b - m, b, b);
    }

    // Above the top-right corner; below the bottom-right one for a ceiling tile.
    public Rect GetDeleteButtonRect()
    {
        if (selected == null)
            return new Rect(0, 0, 0, 0);
        return DeleteButtonRectAround(GetSelectionRect());
    }

    Rect DeleteButtonRectAround(Rect r)
    {
        float m = Margin;
        float w = buttonWidth * uiScale;
        float h = buttonHeight * uiScale;
        float xMax = r.x + r.width;
        if (selectedTag == GameNames.Tags.CeilingTile)
            return new Rect(xMax + m, r.y + r.height + h + m, w, h);
        return new Rect(xMax + m, r.y - h - m, w, h);
    }

    // which: 0 horizontal, 1 vertical, -1 uniform. A ground tile's handle sits at a fixed height
    // below its top, whatever the tile's real height on screen.
    public Rect GetScaleHandleRect(int which)
    {
        if (selected == null)
            return new Rect(0, 0, 0, 0);
        return ScaleHandleRectAround(which, GetSelectionRect());
    }

    Rect ScaleHandleRectAround(int which, Rect r)
    {
        if (selectedTag == GameNames.Tags.GroundTile)
            r.height = kGroundTileHandleHeight;
        float s = kScaleHandleSide * uiScale;
        float xMax = r.x + r.width, yMax = r.y + r.height;
        switch (which)
        {
            case 0:
                if (selectedTag == GameNames.Tags.CeilingTile)
                    return new Rect(xMax, yMax - kCeilingHandleLift - s / 2, s, s);
                return new Rect(xMax, r.y + r.height / 2 - s / 2, s, s);
            case 1:
                return new Rect(r.x + r.width / 2 - s / 2, r.y - s, s, s);
            case -1:
                float m = Margin;
                return new Rect(r.x - m - s, yMax + m, s, s);
            default:
                return new Rect(0, 0, 0, 0);
        }
    }

    // Whether g lies on a scale handle the selection may use; records the pointer's side of the
    // selection's centre and the handle, also when hovering.
    public bool HitScaleHandle(Vector2 g)
    {
        if (selected == null)
            return false;
        return HitScaleHandleAround(g, GetSelectionRect());
    }

    bool HitScaleHandleAround(Vector2 g, Rect r)
    {
        Vector2 c = new Vector2(r.x + r.width / 2, r.y + r.height / 2);
        scaleSigns = new Vector2(Mathf.Sign(g.x - c.x), Mathf.Sign(g.y - c.y));
        if (IsTile(selectedTag))
        {
            scaleHandle = ScaleHandle.Horizontal;
            return ScaleHandleRectAround(0, r).Contains(g);
        }
        bool a = ScaleHandleRectAround(0, r).Contains(g);
        bool v = ScaleHandleRectAround(1, r).Contains(g);
        bool u = ScaleHandleRectAround(-1, r).Contains(g);
        bool n = HasUniformScale(selectedTag);
        if (!a && !v && !u)
            return false;
        if (a && !n)
            scaleHandle = ScaleHandle.Horizontal;
        else if (v && canStretchVertically && !n)
            scaleHandle = ScaleHandle.Vertical;
        else if (u)
            scaleHandle = ScaleHandle.Uniform;
        else
            return false;
        return true;
    }

    // The cursor while the pointer merely hovers: the system's over the controls, a popup, the
    // delete button and other objects; otherwise a picture for what a press would start.
    public void UpdateCursor()
    {
        if (IsPointerOverEditorUi() || IsPopupModal())
        {
            ShowSystemCursor(true);
            return;
        }
        // The screen, the camera and the selection are each asked once: every question crosses
        // into the engine, and none of them changes while the cursor is chosen.
        int screenHeight = Screen.height;
        Vector2 g = new Vector2(pointer.x, screenHeight - pointer.y);
        bool haveCamera = mainCamera != null;
        RaycastHit hit;
        if (selected != null)
        {
            ShowSystemCursor(false);
            cursorAngle = 0;
            // One selection rectangle for every handle below: nothing moves while they are tested.
            Rect r = haveCamera ? GameUtil.GetScreenRectOfBounds(selectionBounds, mainCamera, screenHeight) : new Rect(0, 0, 0, 0);
            if (canRotate && RotateHandleRectAround(r).Contains(g))
                currentCursor = rotateCursor;
            else if (canScale && HitScaleHandleAround(g, r))
            {
                currentCursor = scaleCursor;
                if (scaleHandle == ScaleHandle.Uniform)
                    cursorAngle = Mathf.Abs(scaleSigns.x + scaleSigns.y) < kUniformSignSum ? 45f : 135f;
                else if (scaleHandle == ScaleHandle.Vertical)
                    cursorAngle = 90f;
            }
            else if (canMove && r.Contains(g))
                currentCursor = moveCursor;
            else if (DeleteButtonRectAround(r).Contains(g))
                ShowSystemCursor(true);
            else if (haveCamera && Physics.Raycast(mainCamera.ScreenPointToRay(pointer), out hit))
                ShowSystemCursor(true);
            else
                currentCursor = defaultCursor;
            return;
        }
        if (haveCamera && Physics.Raycast(mainCamera.ScreenPointToRay(pointer), out hit))
        {
            if (!hit.transform.CompareTag(GameNames.Tags.NotEditable))
                ShowSystemCursor(true);
            return;
        }
        ShowSystemCursor(false);
        currentCursor = defaultCursor;
    }
}

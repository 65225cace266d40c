using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level list of iOS devices, drawn with the immediate-mode GUI: a header per shown pack and a
// row per level inside one scroll view. Rows are drawn anew on every GUI event, so refreshing a
// row or the names needs no work here.
public class GuiLevelSelectList : LevelSelectList
{
    public GUISkin skin;
    public GuiListLayout[] layouts;
    public GuiListLayout layout;          // null on a device without one (the list is then unused)
    public Texture headerTexture;
    public Texture separatorTexture;
    public Texture lockTexture;
    public Texture[] stateIcons;          // indexed by LevelInfo.state
    public bool useAlternateRect;

    const float GlideSeconds = 1.0f;
    const float HintSeconds = 3.0f;
    const float FadeSeconds = 0.5f;
    const float RevealSeconds = 0.25f;
    // A row's button takes the release as a tap only after less pointer travel than this: the
    // content follows the finger, so a drag always ends over the row it began on.
    const float TapTravelPixels = 2.0f;

    float pressTravel;   // pixels the pointer moved since the press that began the touch

    void Awake()
    {
        useGUILayout = false;
        int type = DeviceInfo.GetDeviceType();
        // Android never takes a GUI layout: its screens vary too much for fixed pixel rectangles.
        if (type != 6 && layouts != null)
            foreach (GuiListLayout candidate in layouts)
                if (candidate != null && candidate.deviceType == type)
                {
                    layout = candidate;
                    break;
                }
        if (DeviceInfo.IsIOSDevice())
        {
            if (layout == null)
                Debug.LogError("GuiLevelSelectList: no layout for device type " + type + "; the list stays unregistered");
            else
                KeepAcrossScenes();
        }
    }

    void Start()
    {
        menuSystem = MenuSystem.Instance;
    }

    // Drag and glide. A drag moves the content by the previous frame's pointer movement; moving
    // the finger up scrolls down. The scroll view clamps the offset on the next GUI event.
    void Update()
    {
        if (!IsInputActive())
        {
            offset = restOffset;
            return;
        }
        if (layout == null)
            return;
        Vector3 pointer = Input.mousePosition;
        Vector2 guiPoint = new Vector2(pointer.x, Screen.height - pointer.y);
        if (Input.GetMouseButtonDown(0) && layout.viewRect.Contains(guiPoint))
        {
            velocity = 0;
            lastPointerY = pointer.y;
            touching = true;
            pressTravel = 0;
        }
        else if (Input.GetMouseButton(0) && touching)
        {
            offset += dragDelta;
        }
        else if (Input.GetMouseButtonUp(0) && touching)
        {
            velocity = dragDelta;
            releaseTime = Time.time;
            touching = false;
        }
        dragDelta = pointer.y - lastPointerY;
        lastPointerY = pointer.y;
        if (touching || Input.GetMouseButtonUp(0))
            pressTravel += Mathf.Abs(dragDelta);
        float t = (Time.time - releaseTime) / GlideSeconds;
        velocity = Mathf.Lerp(velocity, 0, t);
        offset += velocity * scrollSpeed * Time.deltaTime;
        if (t >= 1)
            velocity = 0;
    }

    void OnGUI()
    {
        if (!shown || packs == null || layout == null)
            return;
        GUI.skin = skin;
        GUI.color = tint;
        Rect viewRect = layout.viewRect;
        GUI.BeginGroup(viewRect);
        Rect view = new Rect(0, 0, viewRect.width, viewRect.height);
        Rect content = new Rect(0, 0, layout.rowWidth, contentHeight);
        if (IsInputActive())
        {
            offset = restOffset = GUI.BeginScrollView(view, new Vector2(0, offset), content, false, false).y;
        }
        else
        {
            offset = restOffset;
            GUI.BeginScrollView(view, new Vector2(0, offset), content, false, false);
        }

        float y = 0;
        int row = 0;
        bool onPageB = menuSystem != null && menuSystem.IsOnPageB();
        // Only what reaches into the view is drawn: a header, row or separator wholly above or
        // below it would be clipped away by the scroll view, so the cost follows the view rather
        // than the page. Positions and row numbers still advance row by row, as they always did.
        float viewTop = offset, viewBottom = offset + viewRect.height;
        // With no negative height, nothing of a pack reaches above its y by more than this, so
        // once that lies below the view so does everything after it.
        bool growsDown = layout.headerHeight >= 0 && layout.rowHeight >= 0;
        float reachUp = Mathf.Min(Mathf.Min(0, layout.headerY), layout.headerHeight + Mathf.Min(0, layout.separatorY));
        for (int i = 0; i < packs.Count; ++i)
        {
            Bucket pack = packs[i];
            if (pack == null || !pack.shown)
                continue;
            if (growsDown && y + reachUp - Slack(y) >= viewBottom)
                break;
            int count = pack.levels != null ? pack.levels.Count : 0;
            if (!PackReachesView(y, count, viewTop, viewBottom))
            {
                y += layout.headerHeight;
                float step = layout.rowHeight;
                if (SumsExactly(y, step, count))
                    y += count * step;
                else
                    for (int j = 0; j < count; ++j)
                        y += step;
                row += count;
                continue;
            }
            if (Reaches(y + layout.headerY, layout.headerHeight, viewTop, viewBottom) &&
                DrawImageButton(new Rect(layout.headerX, y + layout.headerY, layout.headerWidth, layout.headerHeight), headerTexture) &&
                IsInputActive())
            {
                if (menuSystem != null)
                    menuSystem.OnPackHeaderTapped(pack.name);
                savedOffset = offset;
            }
            if (Reaches(y, layout.headerHeight, viewTop, viewBottom))
                DrawLabel(new Rect(0, y, layout.headerWidth, layout.headerHeight), pack.name, layout.headerStyle);
            y += layout.headerHeight;
            int last = count - 1;
            for (int j = 0; j <= last; ++j)
            {
                LevelInfo level = pack.levels[j];
                if (Reaches(y, layout.rowHeight, viewTop, viewBottom))
                    DrawRow(new Rect(0, y, layout.rowWidth, layout.rowHeight), level, pack, i, j, row, onPageB);
                if (j != last && Reaches(y + layout.separatorY, layout.separatorHeight, viewTop, viewBottom))
                    DrawImage(new Rect(layout.separatorX, y + layout.separatorY, layout.separatorWidth, layout.separatorHeight),
                              separatorTexture, ScaleMode.StretchToFill);
                y += layout.rowHeight;
                ++row;
            }
        }
        GUI.EndScrollView();
        GUI.EndGroup();
    }

    // Whether a band of the content from top, height high, reaches into the view: the test the
    // rows have always been drawn by.
    static bool Reaches(float top, float height, float viewTop, float viewBottom)
    {
        return top + height > viewTop && top < viewBottom;
    }

    // Whether adding step to start count times gives exactly start + count x step: so when both
    // are whole sixteenths and every partial sum stays below 2^20, where each is a float.
    static bool SumsExactly(float start, float step, int count)
    {
        const float kLimit = 1048576f;
        float start16 = start * 16, step16 = step * 16;
        return start16 == (float)Math.Floor(start16) && step16 == (float)Math.Floor(step16) &&
               Math.Abs(start) + count * Math.Abs(step) < kLimit;
    }

    // Slack for the tests against the view, growing with the distance: sums taken in one step
    // round differently from the row-by-row sums the elements are placed at, so a doubtful pack
    // is walked.
    static float Slack(float y)
    {
        return 1 + 0.001f * (y < 0 ? -y : y);
    }

    // Whether anything of a pack whose header starts at y could reach into the view: its header
    // button, its name, its rows or the separators under them.
    bool PackReachesView(float y, int count, float viewTop, float viewBottom)
    {
        float rowsTop = y + layout.headerHeight;
        float top = Mathf.Min(Mathf.Min(y, y + layout.headerY), rowsTop);
        float bottom = Mathf.Max(Mathf.Max(y + layout.headerHeight, y + layout.headerY + layout.headerHeight),
                                 rowsTop + count * layout.rowHeight);
        if (count > 1)
        {
            top = Mathf.Min(top, rowsTop + layout.separatorY);
            bottom = Mathf.Max(bottom, rowsTop + (count - 2) * layout.rowHeight + layout.separatorY + layout.separatorHeight);
        }
        float slack = Slack(y) + Slack(bottom);
        return bottom + slack > viewTop && top - slack < viewBottom;
    }

    void DrawRow(Rect r, LevelInfo level, Bucket pack, int packIndex, int levelIndex, int row, bool onPageB)
    {
        if (row == selectedRow)
        {
            DrawButton(r, RowText(level != null ? level.name : null), layout.selectedStyle);
            DrawStateIcon(r.y, level, onPageB);
        }
        else if (pack.locked || (pack == unlockingPack && levelIndex >= revealedCount))
        {
            DrawButton(r, LockedRowText, layout.normalStyle);
            DrawImage(new Rect(layout.lockX, r.y + layout.lockY, layout.lockWidth, layout.lockHeight), lockTexture, ScaleMode.ScaleToFit);
        }
        else
        {
            bool fired = DrawButton(r, RowText(level != null ? level.name : null), layout.normalStyle);
            DrawStateIcon(r.y, level, onPageB);
            if (fired && IsInputActive() && pressTravel < TapTravelPixels)
            {
                selectedRow = row;
                if (menuSystem != null)
                    menuSystem.SelectLevel(packIndex, levelIndex);
                if (clickSound != null)
                    SoundManager.Instance.Play(clickSound);
            }
        }
    }

    void DrawStateIcon(float rowTop, LevelInfo level, bool onPageB)
    {
        if (onPageB || level == null || level.state == -1)
            return;
        if (stateIcons == null || level.state < 0 || level.state >= stateIcons.Length)
        {
            Debug.LogError("GuiLevelSelectList: no state icon for state " + level.state + " of level '" + level.name + "'");
            return;
        }
        DrawImage(new Rect(layout.iconX, rowTop + layout.iconY, layout.iconWidth, layout.iconHeight), stateIcons[level.state], ScaleMode.ScaleToFit);
    }

    // Every draw goes through these four, so that a test can see what one GUI event drew.
    protected virtual bool DrawButton(Rect position, string text, GUIStyle style) { return GUI.Button(position, text, style); }
    protected virtual bool DrawImageButton(Rect position, Texture image) { return GUI.Button(position, image, GUIStyle.none); }
    protected virtual void DrawLabel(Rect position, string text, GUIStyle style) { GUI.Label(position, text, style); }

    protected virtual void DrawImage(Rect position, Texture image, ScaleMode mode)
    {
        if (image != null)
            GUI.DrawTexture(position, image, mode, true);
    }

    public override void SetPacks(List<Bucket> packs, bool useAlternateRect)
    {
        this.packs = packs;
        this.useAlternateRect = useAlternateRect;
        contentHeight = 0;
        if (layout == null)
            return;
        layout.viewRect = useAlternateRect ? layout.viewRectB : layout.viewRectA;
        if (packs == null)
            return;
        // A hidden pack's rows count although they are not drawn, as the row positions do.
        foreach (Bucket pack in packs)
        {
            if (pack == null)
                continue;
            if (pack.shown)
                contentHeight += layout.headerHeight;
            if (pack.levels != null)
                contentHeight += pack.levels.Count * layout.rowHeight;
        }
    }

    // The bottom y of a level's row in the content and its running row number, walked as OnGUI
    // draws them: a hidden pack is skipped whole, so a hidden pack before the target moves
    // neither the position nor the row number that the highlight is matched against. False when
    // the pack or level does not exist or is not drawn.
    bool FindRow(int packIndex, int levelIndex, out float bottom, out int row)
    {
        bottom = 0;
        row = 0;
        if (packs == null || layout == null || packIndex < 0 || packIndex >= packs.Count || levelIndex < 0)
            return false;
        for (int i = 0; i < packs.Count; ++i)
        {
            Bucket pack = packs[i];
            if (pack == null || !pack.shown)
            {
                if (i == packIndex)
                    return false;
                continue;
            }
            bottom += layout.headerHeight;
            int count = pack.levels != null ? pack.levels.Count : 0;
            if (i == packIndex)
            {
                if (levelIndex >= count)
                    return false;
                bottom += (levelIndex + 1) * layout.rowHeight;
                row += levelIndex;
                return true;
            }
            bottom += count * layout.rowHeight;
            row += count;
        }
        return false;
    }

    public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound)
    {
        float y;
        int row;
        if (!FindRow(packIndex, levelIndex, out y, out row))
            return;
        if (select)
            selectedRow = row;
        float viewHeight = layout.viewRect.height;
        float top = y - layout.rowHeight;
        if (!shown)
            offset = Mathf.Min(Mathf.Max(top - viewHeight * 0.5f, 0), contentHeight - viewHeight);
        else if (top < offset)
            offset = Mathf.Min(offset, Mathf.Max(top, 0));
        else if (offset + viewHeight < y)
            offset = Mathf.Max(offset, Mathf.Min(y - viewHeight, contentHeight));
        else
            return;
        restOffset = offset;
    }

    public override void RestoreSavedOffset()
    {
        if (layout == null)
            return;
        offset = restOffset = savedOffset + layout.headerHeight;
    }

    // The row's centre in GUI coordinates; a row below the view is scrolled into it first.
    public float GetRowCenterY(int packIndex, int levelIndex)
    {
        float y;
        int row;
        if (!FindRow(packIndex, levelIndex, out y, out row))
            return layout != null ? layout.viewRect.y : 0;
        float c = y - offset + layout.viewRect.y - layout.rowHeight * 0.5f;
        if (layout.viewRect.y + layout.viewRect.height < c)
        {
            ScrollToLevel(packIndex, levelIndex, false, true);
            c = y - offset + layout.viewRect.y - layout.rowHeight * 0.5f;
        }
        return c;
    }

    public override IEnumerator FadeIn()
    {
        SetShown(true);
        float start = Time.time;
        tint = new Color(1, 1, 1, 0);
        while (Time.time - start < FadeSeconds)
        {
            tint.a = Mathf.Lerp(0, 1, (Time.time - start) / FadeSeconds);
            yield return null;
        }
        tint = new Color(1, 1, 1, 1);
    }

    public override void ResetTint() { tint = new Color(1, 1, 1, 1); }
    public override void BeginDrag() { }
    public override void RefreshLevel(int packIndex, int levelIndex) { }
    public override void RefreshLevelNames() { }

    // Reveals the pack's rows one by one, each with an effect over it and a step higher in pitch;
    // the rows not yet reached keep drawing locked and so take no taps.
    public override IEnumerator PlayUnlock()
    {
        Bucket pack = menuSystem != null ? menuSystem.GetPackToUnlock() : null;
        if (pack == null || layout == null)
        {
            SetInputEnabled(true);
            yield break;
        }
        int packIndex = menuSystem.GetPackToUnlockIndex();
        unlockingPack = pack;
        revealedCount = 0;
        GameObject cameraObject = GameObject.Find(MenuCameraName);
        Camera cam = cameraObject != null ? (Camera)cameraObject.GetComponent(typeof(Camera)) : null;
        if (cam == null)
            Debug.LogError("GuiLevelSelectList: no camera on '" + MenuCameraName + "'; the reveal shows no effects");
        Quaternion rotation = unlockEffect != null ? unlockEffect.transform.rotation : Quaternion.identity;
        int count = pack.levels != null ? pack.levels.Count : 0;
        for (int i = 0; i < count; ++i)
        {
            revealedCount = i + 1;
            float c = GetRowCenterY(packIndex, i);
            if (cam != null && unlockEffect != null)
            {
                Vector3 screenPoint = new Vector3(layout.viewRect.x + layout.rowWidth * 0.5f, Screen.height - c, 1.0f);
                Instantiate(unlockEffect, cam.ScreenToWorldPoint(screenPoint), rotation);
            }
            if (unlockSound != null)
                SoundManager.Instance.PlayClip(unlockSound, false, 1.0f, 1.0f + 0.2f * i);
            yield return new WaitForSeconds(RevealSeconds);
        }
        unlockingPack = null;
        revealedCount = 0;
        SetInputEnabled(true);
    }

    // Nudges the list down, pauses, and brings it back, through the glide's own velocity.
    public override IEnumerator PlayScrollHint()
    {
        float speed = layout != null ? layout.hintSpeed : 0;
        velocity = speed;
        float start = Time.time;
        while (velocity > 0.01f)
        {
            HintStep(start);
            yield return null;
        }
        yield return new WaitForSeconds(1.0f);
        velocity = -speed;
        start = Time.time;
        while (velocity < -0.01f)
        {
            HintStep(start);
            yield return null;
        }
    }

    void HintStep(float start)
    {
        velocity = Mathf.Lerp(velocity, 0, (Time.time - start) / HintSeconds);
        offset += velocity * scrollSpeed * Time.deltaTime;
        restOffset = offset;
    }
}

using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level list of every platform but iOS: pack headers, level rows and separators are pooled
// 3D objects laid down a column, and the list camera moves along it to scroll (`offset` is the
// camera's local y in world units). Taps are found with rays from that camera.
public class SceneLevelSelectList : LevelSelectList
{
    public const string PoolRootName = "LevelListPool";
    public const string ItemFrameName = "ItemFrame";   // the row prefab's child whose collider gives the row height
    public const int HeaderPoolSize = 5;
    public const int ItemPoolSize = 42;
    public const int SeparatorPoolSize = 37;
    public const float MaxFlickSpeed = 10f;          // pixels per frame
    public const float TapSeconds = 0.5f;
    public const float TapPixels = 2.0f;

    public Collider pressedCollider;
    public LevelItem selectedItem;
    public SceneListLayout[] layouts;
    public SceneListLayout layout;
    public Material[] stateMaterials;   // indexed by state code
    public GameObject itemPrefab;
    public GameObject headerPrefab;
    public GameObject separatorPrefab;
    public Transform poolRoot;          // made on awake; parent of every pooled object
    public Renderer frameRenderer;
    public TwoPoseToggle frame;
    public Camera listCamera;
    public Transform cameraTransform;
    public List<ShowToggle> headers;    // the pools only grow
    public List<LevelItem> items;
    public List<GameObject> separators;
    public Predicate<ShowToggle> freeHeaderQuery;
    public Predicate<LevelItem> freeItemQuery;
    public Predicate<GameObject> freeSeparatorQuery;
    public Transform ownTransform;
    public bool measured;
    public float pressTime;
    public float pressY;
    public float startY;
    public float viewHeight;            // world units
    public float maxOffset;
    public float minOffset;
    public float overscroll = 2.5f;
    public float springRate = 7.0f;     // 1 / seconds
    public bool springing;
    public float wheelFactor;
    public float dragFactor;
    public bool viewportSet;
    public bool dragging;
    public Quaternion separatorRotation = Quaternion.Euler(270f, 0f, 0f);

    bool m_GivenWay;   // a later menu scene's copy of the list that leaves the place to the first

    void Awake()
    {
        if (DeviceInfo.IsIOSDevice())
            return;
        // The rows are made from the scene's templates whenever the pools grow, in any scene.
        if (!KeepAcrossScenes(itemPrefab, headerPrefab, separatorPrefab))
        {
            m_GivenWay = true;
            return;
        }
        layout = ChooseLayout();
        ownTransform = transform;
        useGUILayout = false;
        if (layout == null)
        {
            Debug.LogError("SceneLevelSelectList: no layout for device type " + DeviceInfo.GetDeviceType());
            return;
        }
        if (listCamera != null)
            listCamera.orthographicSize = layout.orthographicSize;
        GameObject root = new GameObject(PoolRootName);
        DontDestroyOnLoad(root);
        poolRoot = root.transform;
        poolRoot.parent = ownTransform.parent;
        poolRoot.localPosition = ownTransform.localPosition + ownTransform.forward;
        poolRoot.localRotation = Quaternion.identity;
        headers = new List<ShowToggle>(HeaderPoolSize);
        items = new List<LevelItem>(ItemPoolSize);
        separators = new List<GameObject>(ItemPoolSize);
        for (int i = 0; i < HeaderPoolSize; ++i)
            MakeHeader();
        for (int i = 0; i < ItemPoolSize; ++i)
            MakeItem();
        for (int i = 0; i < SeparatorPoolSize; ++i)
            MakeSeparator();
    }

    SceneListLayout ChooseLayout()
    {
        if (layouts == null)
            return null;
        int type = DeviceInfo.GetDeviceType();
        foreach (SceneListLayout candidate in layouts)
        {
            if (candidate == null || candidate.deviceTypes == null)
                continue;
            foreach (int code in candidate.deviceTypes)
            {
                if (code != type)
                    continue;
                if (type != 6)
                    return candidate;
                Debug.Log("SceneLevelSelectList: Android layout for aspect " + candidate.aspectCode);
                if (candidate.aspectCode == 0 || candidate.aspectCode == AspectRatio.GetAspectCode())
                    return candidate;
            }
        }
        return null;
    }

    void OnEnable()
    {
        if (DeviceInfo.IsIOSDevice() || m_GivenWay)
            return;
        menuSystem = MenuSystem.Instance;
        GlobalNotifier.Instance.Notified += OnNotified;
    }

    void OnDisable()
    {
        if (DeviceInfo.IsIOSDevice() || m_GivenWay)
            return;
        if (GlobalNotifier.instance != null)
            GlobalNotifier.instance.Notified -= OnNotified;
    }

    void OnNotified()
    {
        if (headers == null)
            return;
        foreach (ShowToggle header in headers)
            if (header.items != null)
                foreach (LevelItem item in header.items)
                    ApplyItemState(item);
    }

    // ---- pools ----

    ShowToggle MakeHeader()
    {
        GameObject made = (GameObject)Instantiate(headerPrefab);
        ShowToggle header = (ShowToggle)made.GetComponent(typeof(ShowToggle));
        header.SetShown(false);
        headers.Add(header);
        made.transform.parent = poolRoot;
        made.transform.localRotation = Quaternion.identity;
        return header;
    }

    LevelItem MakeItem()
    {
        GameObject made = (GameObject)Instantiate(itemPrefab);
        LevelItem item = (LevelItem)made.GetComponent(typeof(LevelItem));
        item.SetShown(false);
        items.Add(item);
        made.transform.parent = poolRoot;
        made.transform.localRotation = Quaternion.identity;
        SetLabelX(item, layout.labelX);
        return item;
    }

    GameObject MakeSeparator()
    {
        GameObject made = (GameObject)Instantiate(separatorPrefab);
        made.active = false;
        separators.Add(made);
        made.transform.parent = poolRoot;
        made.transform.localPosition = Vector3.zero;
        made.transform.localRotation = separatorRotation;
        return made;
    }

    ShowToggle FreeHeader()
    {
        if (freeHeaderQuery == null)
            freeHeaderQuery = h => !h.isShown;
        return headers.Find(freeHeaderQuery) ?? MakeHeader();
    }

    LevelItem FreeItem()
    {
        if (freeItemQuery == null)
            freeItemQuery = r => !r.shown;
        return items.Find(freeItemQuery) ?? MakeItem();
    }

    GameObject FreeSeparator()
    {
        if (freeSeparatorQuery == null)
            freeSeparatorQuery = s => !s.active;
        return separators.Find(freeSeparatorQuery) ?? MakeSeparator();
    }

    static void SetLabelX(LevelItem item, float x)
    {
        if (item.label == null)
            return;
        Transform t = item.label.transform;
        Vector3 p = t.localPosition;
        p.x = x;
        t.localPosition = p;
    }

    // ---- layout ----

    public void MeasureView()
    {
        float top = listCamera.ViewportToWorldPoint(new Vector3(1, 1, 1)).y;
        float bottom = listCamera.ViewportToWorldPoint(new Vector3(0, 0, 0)).y;
        viewHeight = top - bottom;
        maxOffset = top - viewHeight * 0.5f;
        GameObject sample = (GameObject)Instantiate(headerPrefab);
        Component[] found = sample.GetComponentsInChildren(typeof(Renderer), true);
        float height = 0;
        if (found.Length > 0)
        {
            Renderer[] renderers = new Renderer[found.Length];
            for (int i = 0; i < found.Length; ++i)
                renderers[i] = (Renderer)found[i];
            height = GameUtil.GetCombinedRendererBounds(renderers).size.y;
        }
        startY = top - height * 0.5f;
        DestroyImmediate(sample);
        measured = true;
    }

    public void SetupViewport()
    {
        Camera camera = null;
        if (GameUtil.IsSceneA())
        {
            GameObject named = GameObject.Find(MenuCameraName);
            if (named != null)
                camera = (Camera)named.GetComponent(typeof(Camera));
        }
        else
            camera = Camera.main;
        Camera own = (Camera)GetComponent(typeof(Camera)) ?? listCamera;
        if (camera == null || frameRenderer == null || own == null)
        {
            Debug.LogError("SceneLevelSelectList: no camera or frame to fit the list's viewport to");
            return;
        }
        Rect r = GameUtil.GetScreenRectOfBounds(frameRenderer.bounds, camera);
        r.x = Mathf.Max(0, r.x);
        r.y = Screen.height - (r.y + r.height);
        own.pixelRect = r;
        viewportSet = true;
    }

    public override void SetPacks(List<Bucket> packs, bool useAlternateRect)
    {
        this.packs = packs;
        if (layout == null)
            return;
        DeselectCurrent();
        foreach (ShowToggle header in headers)
            header.SetShown(false);
        foreach (LevelItem item in items)
            item.SetShown(false);
        foreach (GameObject separator in separators)
            separator.active = false;
        if (!measured)
            MeasureView();
        float y = startY;
        if (packs != null)
            for (int i = 0; i < packs.Count; ++i)
            {
                Bucket pack = packs[i];
                if (pack == null || !pack.shown)
                    continue;
                ShowToggle h = FreeHeader();
                h.bucketIndex = i;
                h.bucket = pack;
                if (h.items == null)
                    h.items = new List<LevelItem>();
                h.items.Clear();
                if (h.label != null)
                {
                    h.label.font = layout.boldFont;
                    h.label.text = pack.name;
                }
                if (h.rendererA != null)
                    h.rendererA.sharedMaterial = layout.headerMaterial;
                h.SetShown(true);
                h.transform.localPosition = new Vector3(0, y, 0);
                h.transform.localRotation = Quaternion.identity;
                y -= layout.headerHeight;
                if (pack.levels == null)
                    continue;
                int last = pack.levels.Count - 1;
                for (int j = 0; j <= last; ++j)
                {
                    LevelInfo level = pack.levels[j];
                    LevelItem r = FreeItem();
                    r.levelIndex = j;
                    r.header = h;
                    r.level = level;
                    if (r.label != null)
                    {
                        r.label.font = layout.regularFont;
                        r.label.text = RowText(level != null ? level.name : null);
                    }
                    r.SetLocked(pack.locked);
                    if (r.background != null)
                        r.background.sharedMaterial = layout.rowMaterial;
                    r.SetShown(true);
                    ApplyItemState(r);
                    r.gameObject.name = i.ToString(System.Globalization.CultureInfo.InvariantCulture) + ":" +
                                        j.ToString(System.Globalization.CultureInfo.InvariantCulture);
                    r.transform.localPosition = new Vector3(0, y, 0);
                    r.transform.localRotation = Quaternion.identity;
                    h.items.Add(r);
                    y -= layout.rowHeight * 0.5f;
                    if (j != last)
                    {
                        GameObject separator = FreeSeparator();
                        separator.active = true;
                        Transform st = separator.transform;
                        st.localPosition = new Vector3(st.localPosition.x, y, 0);
                        st.localRotation = separatorRotation;
                    }
                    y -= layout.rowHeight * 0.5f;
                }
            }
        float contentLength = startY - y;
        if (frame != null && frame.SetState(useAlternateRect && viewHeight < contentLength * 1.05f))
            SetupViewport();
        minOffset = Mathf.Min(maxOffset, maxOffset - contentLength + viewHeight);
        SetOffset(0);
    }

    // ---- scrolling ----

    public void SetOffset(float value)
    {
        offset = Mathf.Clamp(value, minOffset - overscroll, maxOffset + overscroll);
        SetCameraY(offset);
        if ((offset > maxOffset || offset < minOffset) && !Input.GetMouseButton(0) && !springing)
            StartCoroutine(SpringBack(offset));
    }

    public float GetOffset() { return offset; }

    void SetCameraY(float y)
    {
        if (cameraTransform == null)
            return;
        Vector3 p = cameraTransform.localPosition;
        p.y = y;
        cameraTransform.localPosition = p;
    }

    public IEnumerator SpringBack(float from)
    {
        springing = true;
        float target = from > maxOffset ? maxOffset : minOffset;
        float t = 0;
        while (true)
        {
            t += Time.deltaTime * springRate;
            if (t >= 1)
                break;
            SetCameraY(Mathf.Lerp(from, target, t));
            yield return null;
        }
        // The spring is still marked running here, so landing on the end cannot start another.
        SetOffset(target);
        springing = false;
    }

    public override void BeginDrag()
    {
        if (!IsInputActive() || dragging)
            return;
        dragging = true;
        dragDelta = 0;
        lastPointerY = Input.mousePosition.y;
    }

    void Update()
    {
        if (layout == null || !IsInputActive())
            return;
        if (dragging)
        {
            float pointerY = Input.mousePosition.y;
            bool held = Input.GetMouseButton(0);
            if (Input.GetMouseButtonDown(0) || (held && !touching))
            {
                velocity = 0;
                lastPointerY = pointerY;
                pressedCollider = RaycastAtPointer();
                pressTime = Time.time;
                pressY = lastPointerY;
                touching = true;
            }
            else if (!held && Input.GetMouseButtonUp(0))
            {
                velocity = Mathf.Clamp(dragDelta, -MaxFlickSpeed, MaxFlickSpeed);
                releaseTime = Time.time;
                if (pressedCollider != null && RaycastAtPointer() == pressedCollider &&
                    Time.time - pressTime < TapSeconds && Mathf.Abs(lastPointerY - pressY) < TapPixels)
                    Tap(pressedCollider);
                pressedCollider = null;
                touching = false;
                dragging = false;
            }
            dragDelta = pointerY - lastPointerY;
            lastPointerY = pointerY;
            SetOffset(offset - dragDelta * dragFactor);
        }
        float t = (Time.time - releaseTime) / 1.0f;
        velocity = Mathf.Lerp(velocity, 0, t);
        SetOffset(offset - velocity * scrollSpeed * Time.deltaTime);
        if (t >= 1)
            velocity = 0;
    }

    void Tap(Collider pressed)
    {
        Transform root = GameUtil.GetRootTransform(pressed.transform, poolRoot);
        if (root == null)
            return;
        ShowToggle header = (ShowToggle)root.GetComponent(typeof(ShowToggle));
        if (header != null)
        {
            savedOffset = offset;
            if (menuSystem != null)
                menuSystem.OnPackHeaderTapped(header.label != null ? header.label.text : header.bucket != null ? header.bucket.name : "");
        }
        SelectItem((LevelItem)root.GetComponent(typeof(LevelItem)), true, true);
    }

    void OnGUI()
    {
        Event current = Event.current;
        if (layout != null && current != null && current.type == EventType.ScrollWheel && IsInputActive())
            SetOffset(offset - current.delta.y * wheelFactor);
    }

    public Collider RaycastAtPointer()
    {
        if (listCamera == null)
            return null;
        Vector3 pointer = Input.mousePosition;
        Rect pixels = listCamera.pixelRect;
        if (pixels.width <= 0 || pixels.height <= 0)
            return null;
        Vector3 viewport = new Vector3((pointer.x - pixels.x) / pixels.width, (pointer.y - pixels.y) / pixels.height, 0);
        RaycastHit hit;
        if (Physics.Raycast(listCamera.ViewportPointToRay(viewport), out hit))
            return hit.collider;
        return null;
    }

    // ---- selection and row looks ----

    public void SelectItem(LevelItem item, bool notifyMenu, bool playSound)
    {
        if (item == null || item.locked || !item.shown)
            return;
        if (notifyMenu && menuSystem != null && item.header != null)
            menuSystem.SelectLevel(item.header.bucketIndex, item.levelIndex);
        if (playSound && clickSound != null)
            SoundManager.Instance.Play(clickSound);
        DeselectCurrent();
        if (item.label != null)
            item.label.font = layout.boldFont;
        if (item.background != null)
            item.background.sharedMaterial = layout.selectedRowMaterial;
        SetLabelX(item, layout.selectedLabelX);
        selectedItem = item;
    }

    public void DeselectCurrent()
    {
        if (selectedItem == null || layout == null)
            return;
        if (selectedItem.label != null)
            selectedItem.label.font = layout.regularFont;
        if (selectedItem.background != null)
            selectedItem.background.sharedMaterial = layout.rowMaterial;
        SetLabelX(selectedItem, layout.labelX);
    }

    public void ApplyItemState(LevelItem item)
    {
        if (item == null || item.stateIcon == null)
            return;
        if (menuSystem != null && menuSystem.IsOnPageB())
        {
            item.stateIcon.enabled = false;
            return;
        }
        int s = item.level != null ? item.level.state : -1;
        if (GameCenterSupported() && s == 3)
            s = 6;
        if (s == -1)
        {
            item.stateIcon.enabled = false;
            return;
        }
        if (stateMaterials == null || s < 0 || s >= stateMaterials.Length)
        {
            Debug.LogError("SceneLevelSelectList: no state material for state " + s + " of level '" + item.level.name + "'");
            item.stateIcon.enabled = false;
            return;
        }
        item.stateIcon.enabled = true;
        item.stateIcon.sharedMaterial = stateMaterials[s];
    }

    // The header showing the page's pack `packIndex` (hidden packs counted); null when none does.
    ShowToggle HeaderOfPack(int packIndex)
    {
        if (headers == null)
            return null;
        foreach (ShowToggle header in headers)
            if (header.isShown && header.bucketIndex == packIndex)
                return header;
        return null;
    }

    float HalfRowHeight()
    {
        if (itemPrefab != null)
        {
            Transform frameChild = itemPrefab.transform.Find(ItemFrameName);
            Collider collider = frameChild != null ? (Collider)frameChild.GetComponent(typeof(Collider)) : null;
            if (collider != null)
                return collider.bounds.extents.y;
        }
        return layout.rowHeight * 0.5f;
    }

    public override void ScrollToLevel(int packIndex, int levelIndex, bool select, bool playSound)
    {
        ShowToggle h = HeaderOfPack(packIndex);
        if (h == null || h.items == null || levelIndex < 0 || levelIndex >= h.items.Count)
            return;
        LevelItem r = h.items[levelIndex];
        if (select)
            SelectItem(r, false, playSound);
        float e = HalfRowHeight();
        float y = r.transform.position.y;
        if (!shown)
            SetOffset(Mathf.Clamp(y, minOffset, maxOffset));
        else if (y + e > offset + viewHeight * 0.5f)
            SetOffset(Mathf.Min(y + e - viewHeight * 0.5f, maxOffset));
        else if (y - e < offset - viewHeight * 0.5f)
            SetOffset(Mathf.Max(y - e + viewHeight * 0.5f, minOffset));
    }

    // Callers pass the page's pack index, so the header is found by the pack it shows, not by its
    // place in the pool: a hidden pack before it would otherwise shift every refresh.
    public override void RefreshLevel(int packIndex, int levelIndex)
    {
        ShowToggle h = HeaderOfPack(packIndex);
        if (h == null || h.items == null || levelIndex < 0 || levelIndex >= h.items.Count)
        {
            Debug.Log("SceneLevelSelectList.RefreshLevel: no row for pack " + packIndex + ", level " + levelIndex);
            return;
        }
        ApplyItemState(h.items[levelIndex]);
    }

    public override void RefreshLevelNames()
    {
        if (headers == null)
            return;
        foreach (ShowToggle h in headers)
            if (h.isShown && h.items != null)
                foreach (LevelItem r in h.items)
                    if (!r.locked && r.label != null)
                        r.label.text = RowText(r.level != null ? r.level.name : null);
    }

    public override void RestoreSavedOffset()
    {
        if (layout != null)
            SetOffset(savedOffset - layout.headerHeight);
    }

    // ---- looks ----

    public override void ResetTint() { }
    public override float GetAlpha() { return alpha; }
    public override float GetDarkness() { return darkness; }
    public override bool GetShown() { return shown; }

    public override void SetShown(bool s)
    {
        shown = s;
        if (listCamera != null)
            listCamera.enabled = s;
        if (s && !viewportSet)
            SetupViewport();
    }

    public override void SetDarkness(float d)
    {
        darkness = d;
        ApplyBrightness(1 - d);
    }

    public override void SetAlpha(float a)
    {
        alpha = a;
        ApplyAlpha(a);
    }

    // Pooled objects share their materials, so one change on each reaches every row.
    public void ApplyBrightness(float brightness)
    {
        foreach (Material material in SharedLookMaterials(false))
            GameUtil.SetMaterialGrey(material, brightness);
    }

    public void ApplyAlpha(float value)
    {
        foreach (Material material in SharedLookMaterials(true))
            GameUtil.SetMaterialAlphaB(material, value);
    }

    List<Material> SharedLookMaterials(bool forAlpha)
    {
        List<Material> found = new List<Material>();
        if (headers != null && headers.Count > 0 && headers[0].rendererB != null)
            found.Add(headers[0].rendererB.sharedMaterial);
        if (items != null && items.Count > 0 && items[0].lockIcon != null)
            found.Add(items[0].lockIcon.sharedMaterial);
        if (stateMaterials != null)
            found.AddRange(stateMaterials);
        if (forAlpha && separators != null && separators.Count > 0 && separators[0].renderer != null)
            found.Add(separators[0].renderer.sharedMaterial);
        if (layout != null)
        {
            if (forAlpha)
                found.Add(layout.selectedRowMaterial);
            found.Add(layout.headerMaterial);
            if (forAlpha)
                found.Add(layout.rowMaterial);
        }
        found.RemoveAll(m => m == null);
        return found;
    }

    public override IEnumerator FadeIn()
    {
        SetShown(true);
        float start = Time.time;
        do
        {
            ApplyAlpha(Mathf.Lerp(0, 1, (Time.time - start) / 0.5f));
            yield return null;
        } while (Time.time - start < 0.5f);
        ApplyAlpha(1);
    }

    // ---- animations ----

    public override IEnumerator PlayUnlock()
    {
        Bucket pack = menuSystem != null ? menuSystem.GetPackToUnlock() : null;
        if (pack == null)
        {
            SetInputEnabled(true);
            yield break;
        }
        ShowToggle h = null;
        if (headers != null)
            foreach (ShowToggle candidate in headers)
                if (candidate.isShown && candidate.bucket == pack)
                {
                    h = candidate;
                    break;
                }
        if (h == null || h.items == null)
        {
            Debug.LogError("SceneLevelSelectList.PlayUnlock: no header shows pack '" + pack.name + "'");
            SetInputEnabled(true);
            yield break;
        }
        Debug.Log("SceneLevelSelectList.PlayUnlock: revealing pack '" + pack.name + "' (page index " + h.bucketIndex + ")");
        unlockingPack = pack;
        revealedCount = 0;
        int count = Mathf.Min(pack.levels != null ? pack.levels.Count : 0, h.items.Count);
        for (int i = 0; i < count; ++i)
        {
            revealedCount = i + 1;
            ScrollToLevel(h.bucketIndex, i, false, true);
            LevelItem r = h.items[i];
            r.SetLocked(false);
            if (r.label != null)
                r.label.text = pack.levels[i].name;
            if (unlockEffect != null)
            {
                Transform rt = r.transform;
                GameObject effect = (GameObject)Instantiate(unlockEffect, rt.position - 0.1f * rt.forward, rt.rotation);
                // The effect shows on the row's own layer, so the list camera draws it.
                effect.layer = r.gameObject.layer;
            }
            if (unlockSound != null)
                SoundManager.Instance.PlayClip(unlockSound, false, 1.0f, 1.0f + 0.2f * i);
            yield return new WaitForSeconds(0.25f);
        }
        unlockingPack = null;
        revealedCount = 0;
        SetInputEnabled(true);
    }

    public override IEnumerator PlayScrollHint()
    {
        foreach (float speed in new[] { -12f, 12f })
        {
            velocity = speed;
            float start = Time.time;
            do
            {
                velocity = Mathf.Lerp(velocity, 0, (Time.time - start) / 3.0f);
                SetOffset(offset + velocity * scrollSpeed * Time.deltaTime);
                yield return null;
            } while (speed < 0 ? velocity < -0.01f : velocity > 0.01f);
            if (speed < 0)
                yield return new WaitForSeconds(1.0f);
        }
    }
}

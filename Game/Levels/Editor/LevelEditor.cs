using System.Collections.Generic;
using MirelEngine;

// The level editor: selection, the pointer state machine, the edits and test play of the level.
public partial class LevelEditor : MonoBehaviour
{
    public enum DragMode { None = 0, Move = 1, Place = 2, Scale = 3, Rotate = 4 }
    public enum ScaleHandle { Horizontal = 0, Vertical = 1, Uniform = 2 }

    // A visible tile of the chain being extended and the screen strip that inserts after it.
    public struct GroundEdge
    {
        public GameObject tile;
        public Rect zone;   // screen pixels, origin bottom-left

        public GroundEdge(GameObject tile, Rect zone)
        {
            this.tile = tile;
            this.zone = zone;
        }
    }

    public delegate void PlayModeHandler(bool editing);

    public static LevelEditor Instance;
    public static float depthEpsilon = 0.01f;
    public static float tapMaxDuration = 0.3f;          // seconds
    public static float tapMaxDurationTouch = 0.7f;
    public static float tapMaxDistance = 5f;            // pixels
    public static float tapMaxDistanceTouch = 50f;
    public static float uiScale;
    public static int buttonWidth = 20;
    public static int buttonHeight = 20;
    public static Vector2 editAreaFraction = new Vector2(0.883f, 0.84375f);
    public static Vector2 editAreaFractionWide = new Vector2(0.895f, 0.824f);
    public static Vector2 editAreaFractionWider = new Vector2(0.895f, 0.824f);
    public static float minTileLength = 2.0f;

    public Texture stretchHorizontalTexture;
    public Texture stretchVerticalTexture;
    public Texture uniformScaleTexture;
    public Camera mainCamera;
    public Camera overlayCamera;
    public LevelInfo level;
    public LevelBuilder levelBuilder;
    public Transform levelRoot;
    public Transform ghost;            // non-null exactly while dragMode is Place
    public string ghostTag = "";
    public Transform selected;         // null or a child of levelRoot
    public string selectedTag;
    public Renderer[] selectedRenderers;
    public Dictionary<Component, TransformState> subPartSnapshot;
    public Texture deleteButtonBackground;
    public Texture deleteButtonIcon;
    public GUISkin skin;
    public GameObject ghostPrefab;
    public Transform pressedTransform;
    public List<GroundEdge> groundEdges = new List<GroundEdge>(5);
    public Texture insertMarkerTexture;
    public Texture insertMarkerActiveTexture;
    public Texture rotateHandleTexture;
    public AudioClip insertSound;
    public AudioClip selectSound;
    public AudioClip deleteSound;
    public Texture2D bracketTopLeft;
    public Texture2D bracketTopRight;
    public Texture2D bracketBottomRight;
    public Texture2D bracketBottomLeft;
    public Texture2D whitePixel;
    public Texture currentCursor;
    public Texture defaultCursor;
    public Texture moveCursor;
    public Texture rotateCursor;
    public Texture scaleCursor;
    public Collider paletteCollider;
    public event PlayModeHandler PlayModeChanged;
    public DragMode dragMode;
    public ScaleHandle scaleHandle;
    public Vector2 scaleSigns;
    public Vector3 scaleStart;
    public Vector3 scaleCentre;
    public Vector2 scalePerDistance;
    public Bounds selectionBounds;
    public bool canMove;
    public bool canRotate;
    public bool canScale;
    public bool canStretchVertically;
    public float rotateFactor = 1.0f;   // degrees per pixel
    public Vector3 moveStartLocal;
    public Quaternion rotateStart = Quaternion.identity;
    public bool obstacleDepthToggle;
    public bool decorationDepthToggle;
    public float insertZoneHalfWidth;   // pixels
    public Vector3 pointer;
    public Vector3 pressPosition;
    public float pressTime;
    public int bracketSize;
    public int dashLength;
    public int dashGap;
    public float cursorAngle;           // degrees
    public bool pressOnUi;

    // Keys the editor reads while editing.
    const KeyCode kPlayKey = KeyCode.Return;
    const KeyCode kPlayKeyPad = KeyCode.KeypadEnter;
    const KeyCode kDeleteKey = KeyCode.Delete;
    const KeyCode kDeleteKeyBack = KeyCode.Backspace;
    const KeyCode kDuplicateModifier = KeyCode.LeftShift;
    const KeyCode kDuplicateKey = KeyCode.D;
    const float kTouchInsertZoneHalfWidth = 45f;   // pixels

    void Awake()
    {
        Instance = this;
        bool touch = DeviceInfo.IsIOSDevice();
        if (touch)
        {
            tapMaxDuration = tapMaxDurationTouch;
            tapMaxDistance = tapMaxDistanceTouch;
            insertZoneHalfWidth = kTouchInsertZoneHalfWidth;
        }
        if (!touch)
            uiScale = 1.0f;
        else
            uiScale = DeviceInfo.GetDeviceType() == 4 ? 3.0f : 1.6f;
        currentCursor = defaultCursor;
        ShowSystemCursor(false);
        groundEdges = new List<GroundEdge>(5);
        CreateFrameTextures();
        int aspect = AspectRatio.GetAspectCode();
        if (aspect == 169)
            editAreaFraction = editAreaFractionWide;
        if (aspect == 1610)
            editAreaFraction = editAreaFractionWider;
    }

    // The editor's second start step, once the level scene is built: the level, its pieces, the
    // cameras, and the level made editable.
    public void Init()
    {
        level = LevelController.CurrentLevel;
        levelBuilder = LevelController.Builder;
        levelRoot = levelBuilder != null ? levelBuilder.levelRootTransform : null;
        if (levelBuilder == null)
            Debug.LogError("LevelEditor.Init: no level was built; nothing can be selected or edited");

        mainCamera = Camera.main;
        GameObject overlay = GameObject.Find(GameNames.Objects.EditorOverlayCamera);
        overlayCamera = overlay != null ? overlay.camera : null;
        // Picking the editor's controls and showing them need both layers in the tag manager;
        // a missing one is -1, whose mask would wrap into layer 31 and pick something else.
        bool pickLayerMissing = Layers.EditorPick < 0;
        bool overlayLayerMissing = Layers.EditorOnly < 0;
        if (pickLayerMissing || overlayLayerMissing)
            Debug.LogError("LevelEditor.Init: the tag manager has no layer named" +
                           (pickLayerMissing ? " \"" + GameNames.Layers.EditorPick + "\"" : "") +
                           (pickLayerMissing && overlayLayerMissing ? " and none named" : "") +
                           (overlayLayerMissing ? " \"" + GameNames.Layers.EditorOnly + "\"" : "") +
                           "; the editor's controls cannot be picked or shown");
        if (overlayCamera == null)
            Debug.LogError("LevelEditor.Init: the scene has no camera named \"" + GameNames.Objects.EditorOverlayCamera +
                           "\"; the editor's controls cannot be picked");
        else if (!overlayLayerMissing)
            overlayCamera.cullingMask |= 1 << (Layers.EditorOnly % 32);

        if (levelBuilder != null)
            PrepareLevelForEditing();
        if (GameStats.Instance != null)
            GameStats.Instance.RecordStat(AchievementTypes.EditorUsed, 1);

        GameObject loadingPanel = GameObject.Find(GameNames.Objects.LoadingPanel);
        if (loadingPanel != null)
        {
            Vector3 at = loadingPanel.transform.localPosition;
            loadingPanel.transform.localPosition = new Vector3(at.x, -50f, at.z);
        }
    }

    // The only switch between editing (true) and test play (false); it always announces itself,
    // even when the mode stays.
    public void SetPlayMode(bool editing)
    {
        GameUtil.LogVerbose(editing ? "LevelEditor: editing" : "LevelEditor: test play");
        PlayModeHandler handler = PlayModeChanged;
        if (handler != null)
            handler(editing);
        if (!editing)
            ClearSelection();
        if (levelBuilder != null)
        {
            if (levelBuilder.decorations != null)
                foreach (GameObject decoration in levelBuilder.decorations)
                    SetPickCollider(decoration, editing);
            if (levelBuilder.pointMarkers != null)
                foreach (Transform marker in levelBuilder.pointMarkers)
                    if (marker != null)
                        SetPickCollider(marker.gameObject, editing);
        }
        enabled = editing;
    }

    // Decorations and point markers have no colliders in play; the editor picks them through one
    // of its own. It goes at once, so that a switch back within the same frame finds none and
    // adds one again.
    static void SetPickCollider(GameObject piece, bool editing)
    {
        if (piece == null)
            return;
        if (editing)
        {
            AddPickCollider(piece);
            return;
        }
        Component collider = piece.GetComponent(typeof(BoxCollider));
        if (collider != null)
            DestroyImmediate(collider);
    }

    static void AddPickCollider(GameObject piece)
    {
        if (piece != null && piece.GetComponent(typeof(BoxCollider)) == null)
            piece.AddComponent(typeof(BoxCollider));
    }

    public void ClearSelection()
    {
        selected = null;
        selectedRenderers = null;
        canMove = false;
        canRotate = false;
        canScale = false;
        canStretchVertically = false;
    }

    public void Select(Transform piece)
    {
        ClearSelection();
        if (piece == null || piece.CompareTag(GameNames.Tags.NotEditable))
            return;
        Transform root = GameUtil.GetRootTransform(piece, levelRoot);
        if (root == null || levelRoot == null)
            return;
        selected = root;
        selectedTag = root.tag;
        canMove = CanMove(selectedTag);
        canRotate = CanRotate(selectedTag);
        canScale = CanScale(selectedTag);
        canStretchVertically = CanStretchVertically(selectedTag);
        selectedRenderers = root.GetComponentsInChildren<Renderer>();
        selectionBounds = selectedRenderers.Length > 0 ? GameUtil.GetCombinedRendererBounds(selectedRenderers)
                                                       : new Bounds(root.position, Vector3.zero);
        if (selectSound != null)
            SoundManager.Instance.Play(selectSound);
    }

    // What the editor lets the player do with a piece of each tag. The obstacle tag is compared
    // exactly here; a tag that merely contains the uniform-scale text may still be scaled.
    public static bool CanMove(string tag)
    {
        return tag != GameNames.Tags.GroundTile && tag != GameNames.Tags.CeilingTile;
    }

    public static bool CanRotate(string tag)
    {
        return tag == GameNames.Tags.Decoration || tag == GameNames.Tags.Obstacle;
    }

    public static bool CanScale(string tag)
    {
        return tag == GameNames.Tags.GroundTile || tag == GameNames.Tags.CeilingTile || tag == GameNames.Tags.Obstacle ||
               tag == GameNames.Tags.Decoration || HasUniformScale(tag);
    }

    public static bool CanStretchVertically(string tag)
    {
        return tag == GameNames.Tags.Obstacle || tag == GameNames.Tags.Decoration;
    }

    static bool HasUniformScale(string tag)
    {
        return tag != null && tag.IndexOf(GameNames.Tags.UniformScale, System.StringComparison.Ordinal) >= 0;
    }

    static bool IsTile(string tag)
    {
        return tag == GameNames.Tags.GroundTile || tag == GameNames.Tags.CeilingTile;
    }

    // The modal check of the popup layer: a scene without one is never modal.
    static bool IsPopupModal()
    {
        PopupGUI popup = PopupGUI.Instance;
        return popup != null && popup.isModal;
    }

    // Press, hold and release of the primary button, the hover cursor, and the keys.
    void Update()
    {
        pointer = Input.mousePosition;
        if (mainCamera == null)
            return;
        if (IsPopupModal())
            return;

        if (Input.GetMouseButtonDown(0))
            Press();
        else if (Input.GetMouseButton(0))
            Hold();
        else if (Input.GetMouseButtonUp(0))
            Release();
        else
            UpdateCursor();

        ReadKeys();
    }

    void Press()
    {
        pressTime = Time.time;
        pressPosition = pointer;
        pressedTransform = null;
        if (dragMode != DragMode.None || IsPointerOverEditorUi())
        {
            pressOnUi = true;
            return;
        }
        pressOnUi = false;
        RaycastHit hit;
        if (Physics.Raycast(mainCamera.ScreenPointToRay(pointer), out hit))
            pressedTransform = hit.transform;
        if (selected == null)
            return;
        Vector2 g = new Vector2(pointer.x, Screen.height - pointer.y);
        if (canRotate && GetRotateHandleRect().Contains(g))
        {
            dragMode = DragMode.Rotate;
            BeginRotate();
        }
        else if (canScale && HitScaleHandle(g))
        {
            dragMode = DragMode.Scale;
            BeginScale();
        }
        else if (canMove && GetSelectionRect().Contains(g))
        {
            dragMode = DragMode.Move;
            BeginMove();
        }
    }

    void Hold()
    {
        switch (dragMode)
        {
            case DragMode.Move: if (canMove) DragMove(); break;
            case DragMode.Place: DragGhost(); break;
            case DragMode.Rotate: if (canRotate) DragRotate(); break;
            case DragMode.Scale: if (canScale) DragScale(); break;
        }
    }

    // A press and release close in time and place; any NaN makes the comparisons false, so it
    // is no tap.
    public static bool IsTap(float duration, float distance)
    {
        return duration < tapMaxDuration && distance <= tapMaxDistance;
    }

    void Release()
    {
        DragMode finishing = dragMode;
        Transform pressed = pressedTransform;
        dragMode = DragMode.None;
        pressedTransform = null;
        switch (finishing)
        {
            case DragMode.None:
            {
                bool tap = IsTap(Time.time - pressTime, (pointer - pressPosition).magnitude);
                RaycastHit hit;
                if (Physics.Raycast(mainCamera.ScreenPointToRay(pointer), out hit))
                {
                    if (tap && pressed != null && hit.transform == pressed)
                        Select(pressed);
                }
                else if (tap && !IsPointerOverPaletteCollider())
                    ClearSelection();
                break;
            }
            case DragMode.Place: DropGhost(); break;
            case DragMode.Move: EndMove(); break;
            case DragMode.Rotate: EndRotate(); break;
            case DragMode.Scale: EndScale(); break;
        }
    }

    void ReadKeys()
    {
        if (Input.GetKeyDown(kPlayKey) || Input.GetKeyDown(kPlayKeyPad))
            SetPlayMode(false);
        if ((Input.GetKeyDown(kDeleteKey) || Input.GetKeyDown(kDeleteKeyBack)) && selected != null)
            DeleteSelected();
        if (Input.GetKey(kDuplicateModifier) && Input.GetKeyDown(kDuplicateKey) && selected != null)
            DuplicateSelected();
    }

    // The world point under a screen point on the plane X = depthX; the camera looks along -X.
    public Vector3 ScreenToWorldAtDepth(float depthX, Vector3 screen)
    {
        if (mainCamera == null)
            return Vector3.zero;
        screen.z = mainCamera.transform.position.x - depthX;
        return mainCamera.ScreenToWorldPoint(screen);
    }

    public Vector3 PointerWorldAtDepth(float depthX)
    {
        return ScreenToWorldAtDepth(depthX, Input.mousePosition);
    }

    // Writes the selected piece's kind back into the level record. Any tag containing the
    // obstacle text is an obstacle here, as for placing and deleting: an edit of a uniformly
    // scaled obstacle would otherwise never reach the record.
    public void CaptureSelectedKind()
    {
        if (levelBuilder == null || level == null)
            return;
        if (selectedTag == GameNames.Tags.GroundTile)
            levelBuilder.CaptureGroundTiles(level);
        if (selectedTag == GameNames.Tags.CeilingTile)
            levelBuilder.CaptureCeilingTiles(level);
        if (selectedTag == GameNames.Tags.Decoration)
            levelBuilder.CaptureDecorations(level);
        if (KindOf(selectedTag) == PieceKind.Obstacle)
            levelBuilder.CaptureObstacles(level);
        if (selectedTag == GameNames.Tags.PointMarkerPiece)
        {
            levelBuilder.SortPointMarkers();
            levelBuilder.CapturePointMarkers(level);
        }
        if (selectedTag == GameNames.Tags.Special)
            levelBuilder.CaptureSpecials(level);
    }
}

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

        public GroundEdge(GameObject tile, Rect zone) { throw Unbuilt.Member("GroundEdge", "GroundEdge"); }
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
#pragma warning disable 0067 // raised by operations not built yet
    public event PlayModeHandler PlayModeChanged;
#pragma warning restore 0067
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

    public void SetPlayMode(bool editing) { throw Unbuilt.Member("LevelEditor", "SetPlayMode"); }
    public void Init() { throw Unbuilt.Member("LevelEditor", "Init"); }
    public void ClearSelection() { throw Unbuilt.Member("LevelEditor", "ClearSelection"); }
    public void Select(Transform piece) { throw Unbuilt.Member("LevelEditor", "Select"); }
    public Vector3 PointerWorldAtDepth(float depthX) { throw Unbuilt.Member("LevelEditor", "PointerWorldAtDepth"); }
    public Vector3 ScreenToWorldAtDepth(float depthX, Vector3 screen) { throw Unbuilt.Member("LevelEditor", "ScreenToWorldAtDepth"); }
    public void CaptureSelectedKind() { throw Unbuilt.Member("LevelEditor", "CaptureSelectedKind"); }
}

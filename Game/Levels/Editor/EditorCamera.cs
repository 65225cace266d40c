using MirelEngine;

// The editor's camera: pans with drags, zooms with pinches and the scroll wheel, returns to the
// editing viewpoint. The level lies in the Y-Z plane and the camera looks along -X, so a zoom
// changes the camera's X and a pan its Y and Z.
public class EditorCamera : MonoBehaviour
{
    public static EditorCamera Instance;

    // Panning keeps the camera over the level's extent; zooming on a handheld keeps this range.
    public const float MinPanZ = 0f, MaxPanZ = 5400f;
    public const float MinPanY = -275f, MaxPanY = 275f;
    public static readonly Vector2 HandheldZoomRange = new Vector2(35f, 350f);
    public const float GlideSeconds = 0.8f;
    const float kPanPerDistance = 0.002f;   // a pan scales with the camera's distance from the level

    public Camera editorCamera;
    public GameObject cameraObject;
    public Transform cameraTransform;
    public Vector2 zoomRange;          // nearest and farthest camera x
    public float scrollZoomFactor;
    public float pinchZoomFactor;
    public bool invertDrag;
    public float panSpeed;
    public Vector3 editViewPosition;
    public Vector3 desktopPreset = new Vector3(265.5339f, 10.5f, 45.55174f);
    public Vector3 phonePreset = new Vector3(100f, 13.5f, 26.1f);
    public Vector3 tabletPreset = new Vector3(141.4f, 13.8f, 30.6f);
    public Vector2 lastPointer;        // pixels
    public Vector2 dragDelta;
    public float pinchDistance;
    public float pinchDelta;
    public bool dragEnabled;
    public bool scrollEnabled;
    public bool pinchActive;

    bool m_Subscribed;

    void Start()
    {
        InitDeviceSettings();
        StartListening();
    }

    void OnDestroy()
    {
        StopListening();
    }

    public void InitDeviceSettings()
    {
        Instance = this;
        int type = DeviceInfo.GetDeviceType();
        panSpeed = type == 4 ? 0.25f : type == 1 ? 0.35f : 0.15f;
        if (type == 1 || type == 4 || type == 7)
            editViewPosition = phonePreset;
        if (type == 3)
            editViewPosition = tabletPreset;
        bool handheld = DeviceInfo.IsIOSDevice();
        if (!handheld)
            editViewPosition = desktopPreset;
        if (handheld)
            zoomRange = HandheldZoomRange;
    }

    public void StartListening()
    {
        lastPointer = Input.mousePosition;
        // Subscribed until destroyed: the component disables itself during test play and must
        // still hear the switch back to editing.
        if (!m_Subscribed && LevelEditor.Instance != null)
        {
            LevelEditor.Instance.PlayModeChanged += OnModeChanged;
            m_Subscribed = true;
        }
    }

    public void AcquireCamera()
    {
        editorCamera = Camera.main;
        if (editorCamera == null)
        {
            Debug.LogError("EditorCamera.AcquireCamera: the scene has no main camera");
            cameraObject = null;
            cameraTransform = null;
            return;
        }
        editorCamera.cullingMask = editorCamera.cullingMask & ~(1 << (Layers.EditorOnly % 32));
        cameraObject = editorCamera.gameObject;
        cameraTransform = editorCamera.transform;
    }

    public void OnModeChanged(bool editing)
    {
        enabled = editing;
        dragEnabled = editing;
        scrollEnabled = editing;
        if (editing && cameraObject != null)
            TweenEngine.StartTransformTweenAWith(cameraObject, editViewPosition, GlideSeconds);
    }

    public void StopListening()
    {
        if (m_Subscribed && GameUtil.IsEditorScene() && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnModeChanged;
        m_Subscribed = false;
    }

    void Update()
    {
        if (editorCamera == null)
            return;
        LevelEditor editor = LevelEditor.Instance;
        dragEnabled = editor != null && editor.enabled && editor.dragMode == LevelEditor.DragMode.None && !editor.pressOnUi;
        if (Input.touchCount == 2 && dragEnabled)
        {
            Touch a = Input.GetTouch(0), b = Input.GetTouch(1);
            Pinch(a.position, b.position, a.phase == TouchPhase.Began || b.phase == TouchPhase.Began);
            return;
        }
        PointerStep(Input.mousePosition, Input.GetMouseButton(0), Input.GetMouseButtonDown(0), Input.GetMouseButtonUp(0));
    }

    // One frame of a two-finger gesture: a pinch whose finger landed this frame measures its
    // distance now and zooms only from the next frame on.
    public void Pinch(Vector2 a, Vector2 b, bool began)
    {
        pinchActive = true;
        if (began)
            pinchDistance = Vector2.Distance(a, b);
        float d = Vector2.Distance(a, b);
        pinchDelta = pinchDistance - d;
        if (cameraTransform != null)
        {
            Vector3 p = cameraTransform.position;
            p.x = Mathf.Clamp(p.x + pinchDelta * pinchZoomFactor, zoomRange.x, zoomRange.y);
            cameraTransform.position = p;
        }
        pinchDistance = d;
    }

    // One frame of the single pointer. The first frame after a pinch only takes the pointer's
    // place, so lifting a finger does not make the view jump.
    public void PointerStep(Vector2 pointer, bool held, bool pressed, bool released)
    {
        if (pinchActive)
        {
            lastPointer = pointer;
            pinchActive = false;
        }
        if (dragEnabled && held)
        {
            if (pressed)
                lastPointer = pointer;
            dragDelta = lastPointer - pointer;
            Pan(invertDrag ? dragDelta : -dragDelta);
        }
        if (released)
            dragEnabled = false;
        lastPointer = pointer;
    }

    public void Pan(Vector2 delta)
    {
        if (cameraTransform == null)
            return;
        Vector3 p = cameraTransform.position;
        float s = p.x * kPanPerDistance;
        p.y = Mathf.Clamp(p.y - delta.y * panSpeed * s, MinPanY, MaxPanY);
        p.z = Mathf.Clamp(p.z - delta.x * panSpeed * s, MinPanZ, MaxPanZ);
        cameraTransform.position = p;
    }

    void OnGUI()
    {
        if (editorCamera == null || !scrollEnabled || cameraTransform == null)
            return;
        Event current = Event.current;
        if (current == null || current.type != EventType.ScrollWheel)
            return;
        Zoom(current.delta.y * scrollZoomFactor);
    }

    // Moves the camera along X by the amount, within the zoom range.
    public void Zoom(float amount)
    {
        if (cameraTransform == null)
            return;
        Vector3 p = cameraTransform.position;
        p.x = Mathf.Clamp(p.x + amount, zoomRange.x, zoomRange.y);
        cameraTransform.position = p;
    }

    public void SetInputFlags(bool drag, bool scroll)
    {
        dragEnabled = drag;
        scrollEnabled = scroll;
    }
}

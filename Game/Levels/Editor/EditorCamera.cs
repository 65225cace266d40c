using MirelEngine;

// The editor's camera: pans with drags, zooms with pinches and the scroll wheel, returns to the
// editing viewpoint.
public class EditorCamera : MonoBehaviour
{
    public static EditorCamera Instance;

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

    public void InitDeviceSettings() { throw Unbuilt.Member("EditorCamera", "InitDeviceSettings"); }
    public void StartListening() { throw Unbuilt.Member("EditorCamera", "StartListening"); }
    public void AcquireCamera() { throw Unbuilt.Member("EditorCamera", "AcquireCamera"); }
    public void OnModeChanged(bool editing) { throw Unbuilt.Member("EditorCamera", "OnModeChanged"); }
    public void StopListening() { throw Unbuilt.Member("EditorCamera", "StopListening"); }
    public void Pan(Vector2 delta) { throw Unbuilt.Member("EditorCamera", "Pan"); }
    public void SetInputFlags(bool drag, bool scroll) { throw Unbuilt.Member("EditorCamera", "SetInputFlags"); }
}

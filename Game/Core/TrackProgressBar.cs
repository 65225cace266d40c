using MirelEngine;

// The bar along the track with the truck's indicator and a marker per special piece.
public class TrackProgressBar : MonoBehaviour
{
    public static TrackProgressBar Instance;

    public Transform indicator;
    public Transform tracked;     // the truck
    public Renderer bar;
    public GameObject markerPrefab;
    public float progress;        // 0 at the start of the level, 1 at its end
    public float zStart;
    public float zEnd;
    public float interval = 0.1f;
    public float lastUpdate;
    public Vector3 markerOffset;
    public float levelLength = float.MaxValue;
    public float margin = 0.5f;

    public void Build() { throw Unbuilt.Member("TrackProgressBar", "Build"); }
    public void RefreshLength() { throw Unbuilt.Member("TrackProgressBar", "RefreshLength"); }
    public void RemoveMarkers() { throw Unbuilt.Member("TrackProgressBar", "RemoveMarkers"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("TrackProgressBar", "OnPlayModeChanged"); }
}

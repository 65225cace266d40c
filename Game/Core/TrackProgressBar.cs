using MirelEngine;

// The bar along the track with the truck's indicator and a marker per special piece; the hint
// overlay reads its progress.
public class TrackProgressBar : MonoBehaviour
{
    public static TrackProgressBar Instance;   // the last one that woke; never cleared

    public Transform indicator;
    public Transform tracked;     // the truck; may be null
    public Renderer bar;
    public GameObject markerPrefab;
    public float progress;        // 0 at the start of the level, 1 at its end
    public float zStart;          // world z of the indicator at progress 0
    public float zEnd;            // world z of the indicator at progress 1
    public float interval = 0.1f; // seconds between indicator updates
    public float lastUpdate;
    public Vector3 markerOffset;
    public float levelLength = float.MaxValue;
    public float margin = 0.5f;

    bool subscribedToEditor;

    void Awake()
    {
        Instance = this;
    }

    void Start()
    {
        if (GameUtil.IsSceneA())
            Build();
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    void Update()
    {
        if (LevelController.Builder == null || tracked == null)
            return;
        float now = Time.time;
        if ((double)now - lastUpdate < interval)
            return;
        lastUpdate = (float)((double)lastUpdate + interval);
        progress = (float)((double)tracked.position.z / levelLength);
        if (indicator != null)
        {
            Vector3 at = indicator.position;
            at.z = Mathf.Lerp(zStart, zEnd, progress);
            indicator.position = at;
        }
    }

    public void RefreshLength()
    {
        LevelBuilder builder = LevelController.Builder;
        if (builder != null)
            levelLength = builder.GetRendererBounds();
    }

    public void Build()
    {
        LevelBuilder builder = LevelController.Builder;
        if (builder == null)
            return;
        levelLength = builder.GetRendererBounds();
        if (bar != null)
        {
            Bounds bounds = bar.bounds;
            zStart = (float)((double)bounds.max.z - margin);
            zEnd = (float)((double)bounds.min.z + margin);
        }
        else
            Debug.LogWarning("TrackProgressBar.Build: no bar renderer; the indicator keeps its range");
        Vector3 own = transform.position;
        if (indicator != null)
        {
            indicator.position = new Vector3((float)((double)own.x - 1.0), indicator.position.y, zStart);
            if (indicator.renderer != null)
                indicator.renderer.enabled = true;
        }
        if (builder.specials == null)
            return;
        if (markerPrefab == null)
        {
            Debug.LogWarning("TrackProgressBar.Build: no marker prefab; the special pieces get no markers");
            return;
        }
        foreach (GameObject piece in builder.specials)
        {
            if (piece == null)
                continue;
            Vector3 at = own + markerOffset;
            float along = (float)((double)piece.transform.position.z / levelLength);
            at.z = (float)((double)Mathf.Lerp(zStart, zEnd, along) - margin);
            GameObject marker = (GameObject)Object.Instantiate(markerPrefab, at, markerPrefab.transform.rotation);
            marker.name = GameNames.Objects.TrackMarker;
            marker.transform.parent = transform;
        }
    }

    public void RemoveMarkers()
    {
        Transform own = transform;
        for (int i = own.childCount - 1; i >= 0; --i)
        {
            Transform child = own.GetChild(i);
            if (child.name == GameNames.Objects.TrackMarker)
                Object.Destroy(child.gameObject);
        }
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (editing)
            RemoveMarkers();
        else
            Build();
    }
}

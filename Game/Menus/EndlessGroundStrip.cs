using System.Collections.Generic;
using MirelEngine;

// An endless band of ground built piece by piece ahead of the main camera as it travels along z:
// wedge-shaped segments of random length whose top continues the previous one's height, with a
// decoration beside the band now and then. The camera looks along x at the band (the view's depth
// is the camera's x). Segments (and their decorations) that fall more than `margin` behind the
// view's left edge are destroyed with their meshes, so a long travel keeps the band's size steady.
public class EndlessGroundStrip : MonoBehaviour
{
    public GameObject decorationPrefab;
    public GameObject segmentPrefab;    // carries a MeshFilter and a MeshCollider
    public Camera viewCamera;
    public Transform viewCameraTransform;
    public Vector2 lengthRange;         // (min, max) along z, world units; min above 0
    public Vector2 depthRange;          // (near, far) distance from the camera along x
    public Vector2 heightRange;         // (min, max) top height of a segment end
    public float baseHeight;            // y of the segments and of their lower edge in mesh space
    public float endHeight;             // top height at the band's far end
    public float endZ;                  // z of the band's far end
    public int segmentCount;            // segments generated so far (not those alive)
    public float margin;                // how far beyond the view's edges the band reaches
    public Vector3 rightEdge;           // the view's lower right corner, each frame

    // Four triangles over the six vertices: the top (0, 1, 4, 3) facing +y and the near face
    // (1, 2, 5, 4) facing +x, towards the camera, whose x is beyond the near depth. A face is
    // front-facing where Cross(b - a, c - a) points at the viewer.
    public static readonly int[] Triangles = { 0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5 };

    const string kDecorationText = "EndlessGroundStrip: decoration placed at game time ";

    // One segment still in the band, oldest first: destroyed with its own mesh (and the decoration
    // placed beside it) once its far end is behind the view.
    struct LiveSegment
    {
        public GameObject segment;      // may be none when the prefab did not give a game object
        public Mesh mesh;
        public GameObject decoration;   // may be none
        public float endZ;
    }

    readonly Queue<LiveSegment> m_Live = new Queue<LiveSegment>();
    bool m_Broken;                      // the configuration cannot build a band; logged once
    bool m_ReportedPrefab;

    // Segments alive in the band now.
    public int LiveSegmentCount { get { return m_Live.Count; } }

    void Start()
    {
        viewCamera = Camera.main;
        if (viewCamera == null)
        {
            Fail("EndlessGroundStrip.Start: no main camera to build the band in front of");
            return;
        }
        viewCameraTransform = viewCamera.transform;
        // A length that can be 0 or less would never reach the view's edge: Update would not end.
        if (!(lengthRange.x > 0) || !(lengthRange.y >= lengthRange.x))
        {
            Fail("EndlessGroundStrip.Start: lengthRange (" + InvariantText.Format(lengthRange.x) + ", " +
                 InvariantText.Format(lengthRange.y) + ") of " + name + " needs 0 < min <= max");
            return;
        }
        Vector3 left = viewCamera.ViewportToWorldPoint(new Vector3(0, 0, viewCameraTransform.position.x));
        endZ = left.z - margin;
        endHeight = Random.Range(heightRange.x, heightRange.y);
    }

    void Update()
    {
        if (m_Broken || viewCamera == null)
            return;
        float depth = viewCameraTransform.position.x;
        Vector3 left = viewCamera.ViewportToWorldPoint(new Vector3(0, 0, depth));
        rightEdge = viewCamera.ViewportToWorldPoint(new Vector3(1, 0, depth));
        // After a jump past the whole band, start it again at the view's left edge instead of
        // building segments that would go at once.
        if (endZ < left.z - margin)
        {
            DropSegmentsBehind(float.MaxValue);
            endZ = left.z - margin;
        }
        while (endZ - margin < rightEdge.z)
            GenerateSegment();
        DropSegmentsBehind(left.z - margin);
    }

    void OnDestroy()
    {
        // The meshes are the band's own: they go with it.
        while (m_Live.Count > 0)
            Drop(m_Live.Dequeue());
    }

    public void GenerateSegment()
    {
        float length = Random.Range(lengthRange.x, lengthRange.y);
        float depth = viewCameraTransform != null ? viewCameraTransform.position.x : 0;
        Vector3 at = new Vector3(depth - depthRange.x, baseHeight, endZ);
        GameObject segment = null;
        if (segmentPrefab != null)
            segment = Instantiate(segmentPrefab, at, Quaternion.identity) as GameObject;
        else
            ReportPrefab("EndlessGroundStrip.GenerateSegment: " + name + " has no segmentPrefab; the band has no ground");
        float h1 = endHeight;
        float h2 = Random.Range(heightRange.x, heightRange.y);

        LiveSegment live = new LiveSegment();
        live.segment = segment;
        live.endZ = at.z + length;
        if (segment != null)
            live.mesh = BuildMesh(segment, h1, h2, length);

        endZ = at.z + length;
        endHeight = h2;
        segmentCount += 1;
        if (segmentCount % Random.Range(15, 35) == 0)
        {
            Vector3 beside = new Vector3(at.x - (depthRange.y - depthRange.x) + 4.9f, (h1 + h2) / 2 + baseHeight,
                                         at.z + length / 2);
            live.decoration = Spawn(beside);
        }
        m_Live.Enqueue(live);
    }

    public void SpawnDecoration(Vector3 position) { Spawn(position); }

    // The six vertices in the segment's space, with d = near - far (negative when far > near):
    // 0 (d, h1, 0), 1 (0, h1, 0), 2 (0, base, 0), 3 (d, h2, L), 4 (0, h2, L), 5 (0, base, L);
    // uv = (z, y) / 100 of each.
    public static Mesh MakeSegmentMesh(float near, float far, float baseHeight, float h1, float h2, float length)
    {
        float d = near - far;
        Vector3[] vertices =
        {
            new Vector3(d, h1, 0), new Vector3(0, h1, 0), new Vector3(0, baseHeight, 0),
            new Vector3(d, h2, length), new Vector3(0, h2, length), new Vector3(0, baseHeight, length),
        };
        Vector2[] uv = new Vector2[vertices.Length];
        for (int i = 0; i < vertices.Length; ++i)
            uv[i] = new Vector2(vertices[i].z / 100, vertices[i].y / 100);
        Mesh mesh = new Mesh();
        mesh.vertices = vertices;
        mesh.triangles = Triangles;
        mesh.uv = uv;
        mesh.RecalculateNormals();
        return mesh;
    }

    Mesh BuildMesh(GameObject segment, float h1, float h2, float length)
    {
        MeshFilter filter = (MeshFilter)segment.GetComponent(typeof(MeshFilter));
        MeshCollider shape = (MeshCollider)segment.GetComponent(typeof(MeshCollider));
        if (filter == null || shape == null)
            ReportPrefab("EndlessGroundStrip.GenerateSegment: the segmentPrefab of " + name + " lacks a " +
                         (filter == null ? "MeshFilter" : "MeshCollider") + "; its segments stay without one");
        if (filter == null && shape == null)
            return null;
        Mesh mesh = MakeSegmentMesh(depthRange.x, depthRange.y, baseHeight, h1, h2, length);
        if (filter != null)
            filter.mesh = mesh;
        if (shape != null)
            shape.sharedMesh = mesh;
        return mesh;
    }

    GameObject Spawn(Vector3 position)
    {
        Debug.Log(kDecorationText + InvariantText.Format(Time.time));
        if (decorationPrefab == null)
        {
            ReportPrefab("EndlessGroundStrip.SpawnDecoration: " + name + " has no decorationPrefab");
            return null;
        }
        return Instantiate(decorationPrefab, position, decorationPrefab.transform.rotation) as GameObject;
    }

    void DropSegmentsBehind(float z)
    {
        while (m_Live.Count > 0 && m_Live.Peek().endZ < z)
            Drop(m_Live.Dequeue());
    }

    // Destroyed at the end of the frame, also from OnDestroy, where a scene may be going as a whole.
    static void Drop(LiveSegment live)
    {
        if (live.segment != null)
            Destroy(live.segment);
        if (live.decoration != null)
            Destroy(live.decoration);
        if (live.mesh != null)
            Destroy(live.mesh);
    }

    void Fail(string message)
    {
        Debug.LogError(message);
        m_Broken = true;
    }

    void ReportPrefab(string message)
    {
        if (m_ReportedPrefab)
            return;
        m_ReportedPrefab = true;
        Debug.LogError(message);
    }
}

using System.Collections.Generic;
using MirelEngine;

// A chain of thin box colliders along the ground profile (and a mirrored one along a ceiling),
// so that wheels and bodies meet a smooth edge instead of the pieces' mesh seams. The level
// controller builds it once the level is built; in the editor it is torn down while editing.
public class GroundEdgeColliders : MonoBehaviour
{
    public const string FirstContainerName = "GroundEdges";
    public const string SecondContainerName = "CeilingEdges";
    public const string BoxName = "EdgeBox";
    public const float BoxWidth = 8.0f;          // across the track (x)
    public const float ShortestBox = 0.03f;      // boxes shorter than this are dropped

    public static GroundEdgeColliders Instance;  // the last one that woke

    public LevelBuilder builder;
    public Transform firstContainer;
    public Transform secondContainer;
    public List<Vector3> firstPoints = new List<Vector3>(100);
    public List<Vector3> secondPoints = new List<Vector3>(100);
    public Vector3[] firstSorted;
    public Vector3[] secondSorted;
    public List<BoxCollider> firstBoxes = new List<BoxCollider>(100);
    public List<BoxCollider> secondBoxes = new List<BoxCollider>(100);
    public float thickness = 5.0f;
    public float jointExtension = 1.5f;
    public bool secondSurface;

    static readonly ZOrderComparer s_ByZ = new ZOrderComparer();
    bool subscribedToEditor;

    void Awake()
    {
        Instance = this;
    }

    void OnEnable()
    {
        if (!subscribedToEditor)
            subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDisable()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
        subscribedToEditor = false;
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (editing)
            Clear(secondSurface);
        else
            Rebuild();
    }

    static bool HasSecondSurface()
    {
        LevelInfo level = LevelController.CurrentLevel;
        return level != null && (int)level.theme == 1;
    }

    // Any chain built before goes first: two builds in a row leave one chain, not two stacked.
    public void Rebuild()
    {
        builder = LevelController.Builder;
        ClearFirst();
        ClearSecond();
        secondSurface = HasSecondSurface();
        if (builder == null)
        {
            Debug.LogError("GroundEdgeColliders.Rebuild: no level builder; no edge colliders");
            return;
        }
        firstPoints = Collect(builder.groundTiles);
        firstSorted = Sorted(firstPoints);
        firstContainer = NewContainer(FirstContainerName);
        firstBoxes = BuildChain(firstSorted, firstContainer, false);
        JoinChain(firstBoxes, false);
        if (!secondSurface)
            return;
        secondPoints = Collect(builder.ceilingTiles);
        secondSorted = Sorted(secondPoints);
        secondContainer = NewContainer(SecondContainerName);
        secondBoxes = BuildChain(secondSorted, secondContainer, true);
        JoinChain(secondBoxes, true);
    }

    public void Clear(bool secondSurface)
    {
        ClearFirst();
        if (secondSurface)
            ClearSecond();
    }

    void ClearFirst()
    {
        if (firstContainer == null)
            return;
        Object.Destroy(firstContainer.gameObject);
        firstContainer = null;
        firstPoints.Clear();
        firstBoxes.Clear();
        firstSorted = null;
    }

    void ClearSecond()
    {
        if (secondContainer == null)
            return;
        Object.Destroy(secondContainer.gameObject);
        secondContainer = null;
        secondPoints.Clear();
        secondBoxes.Clear();
        secondSorted = null;
    }

    // Every vertex of the pieces' mesh colliders in world space, skipping the face children and
    // the pieces tagged to have no edge.
    public static List<Vector3> Collect(List<GameObject> pieces)
    {
        List<Vector3> points = new List<Vector3>(100);
        if (pieces == null)
            return points;
        foreach (GameObject piece in pieces)
        {
            if (piece == null)
                continue;
            foreach (MeshCollider collider in piece.GetComponentsInChildren<MeshCollider>())
            {
                Transform owner = collider.transform;
                if (owner.name == GameNames.Objects.FaceChild || collider.CompareTag(GameNames.Tags.NoEdge))
                    continue;
                Mesh mesh = collider.sharedMesh;
                if (mesh == null)
                    continue;
                foreach (Vector3 vertex in mesh.vertices)
                    points.Add(owner.TransformPoint(vertex));
            }
        }
        return points;
    }

    public static Vector3[] Sorted(List<Vector3> points)
    {
        Vector3[] sorted = points.ToArray();
        System.Array.Sort(sorted, s_ByZ);
        return sorted;
    }

    // A root object of its own, so the boxes' size is never scaled by a parent.
    static Transform NewContainer(string name)
    {
        return new GameObject(name).transform;
    }

    // Points 2k and 2k + 1 are the two edges of one profile point; each box spans two profile
    // points. A lone last point (an odd count) has no partner and makes no box.
    public List<BoxCollider> BuildChain(Vector3[] points, Transform container, bool ceiling)
    {
        List<BoxCollider> boxes = new List<BoxCollider>(100);
        int n = points != null ? points.Length : 0;
        for (int i = 0; i + 3 < n; i += 2)
        {
            Vector3 centre = (points[i] + points[i + 1] + points[i + 2] + points[i + 3]) * 0.25f;
            Vector3 d = points[i + 2] - points[i];
            float angle = (float)(System.Math.Atan2(d.y, d.z) * 57.29578);
            float length = (float)System.Math.Sqrt((double)d.z * d.z + (double)d.y * d.y);
            // Two profile points at one place span nothing: a box of no length is no shape.
            if (!(length > 0f))
                continue;
            GameObject made = new GameObject(BoxName);
            Transform placed = made.transform;
            placed.parent = container;
            placed.position = centre;
            placed.eulerAngles = new Vector3(-angle, 0f, 0f);
            // The box's top face lies on the ground, its bottom on a ceiling. The pose is final
            // before the collider exists, so its shape is made once and never moved.
            Vector3 down = placed.TransformDirection(new Vector3(0f, (float)(-thickness * 0.5), 0f));
            placed.position = ceiling ? centre - down : centre + down;
            BoxCollider box = made.AddComponent<BoxCollider>();
            box.size = new Vector3(BoxWidth, thickness, length);
            boxes.Add(box);
        }
        return boxes;
    }

    // Drops the boxes too short to matter, then closes the small gap at each bend that turns
    // into the surface and removes both boxes of a fold too sharp to drive over.
    public void JoinChain(List<BoxCollider> boxes, bool ceiling)
    {
        // Stay on an index after a removal: the box moved into its place is tested too.
        for (int i = 0; i < boxes.Count - 1;)
        {
            if (boxes[i].size.z < ShortestBox)
            {
                Object.Destroy(boxes[i].gameObject);
                boxes.RemoveAt(i);
            }
            else
                ++i;
        }
        for (int j = 0; j < boxes.Count - 1; ++j)
        {
            BoxCollider a = boxes[j];
            BoxCollider b = boxes[j + 1];
            float delta = Mathf.DeltaAngle(a.transform.eulerAngles.x, b.transform.eulerAngles.x);
            bool lengthen = ceiling ? delta >= 0f && delta < 90f : delta > -90f && delta <= 0f;
            bool remove = ceiling ? delta >= 70f || delta <= -70f : delta >= 90f;
            if (lengthen)
                Lengthen(a);
            else if (remove)
            {
                Object.Destroy(a.gameObject);
                Object.Destroy(b.gameObject);
                boxes.RemoveRange(j, 2);
            }
        }
    }

    // The back end stays; the front end reaches further towards the next box.
    void Lengthen(BoxCollider box)
    {
        Vector3 size = box.size;
        size.z = (float)((double)size.z + jointExtension);
        box.size = size;
        Transform placed = box.transform;
        placed.position = placed.position + placed.TransformDirection(new Vector3(0f, 0f, (float)(jointExtension * 0.5)));
    }
}

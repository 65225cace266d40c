using System.Collections.Generic;
using MirelEngine;

// Draws a ground piece with the secondary pointer button: while it is held, pointer positions on
// a fixed vertical plane become ground points, and two strips grow from them under one instance
// of the ground prefab: a face hanging down from the line, and a collision band reaching along +X
// for the wheels. Releasing the button maps the face's texture on the world plane and lets the
// piece go; it stays in the scene.
//
// Both strips use one winding throughout. With the band reaching along +X and the line drawn
// along +Z its triangles face up, and the face's face the camera at +X. A strip whose later
// segments were wound the other way would have its recalculated normals cancel at the joints.
public class GroundMeshBuilder : MonoBehaviour
{
    public List<Vector3> points;
    public Mesh faceMesh;
    public Mesh colliderMesh;
    public GameObject groundObject;
    public Transform groundTransform;
    public GameObject faceObject;
    public MeshFilter faceFilter;
    public GameObject colliderObject;
    public MeshCollider meshCollider;
    public Camera drawCamera;
    public Transform drawCameraTransform;
    public GameObject groundPrefab;
    public float minPointDistance;
    public float minPointDistanceSq;
    public Vector3 lastPoint;
    public float drawPlaneX;
    public float faceHeight;
    public float colliderDepth;

    public const int DrawButton = 1;

    void Start()
    {
        points = new List<Vector3>();
        if (drawCamera != null)
            drawCameraTransform = drawCamera.transform;
        minPointDistanceSq = minPointDistance * minPointDistance;
    }

    // A scene whose view comes from another scene (the editor's level camera arrives with the
    // level) leaves the drawing camera unset: the main camera stands in once there is one.
    public static bool ResolveDrawCamera(ref Camera camera, ref Transform cameraTransform)
    {
        if (camera == null)
            camera = Camera.main;
        cameraTransform = camera != null ? camera.transform : null;
        return camera != null;
    }

    void Update()
    {
        if (points == null || !ResolveDrawCamera(ref drawCamera, ref drawCameraTransform))
            return;
        if (Input.GetMouseButtonDown(DrawButton))
        {
            Vector3 p = ScreenToDrawPlane(Input.mousePosition);
            lastPoint = p;
            points.Add(p);
        }
        else if (Input.GetMouseButton(DrawButton))
        {
            Vector3 p = ScreenToDrawPlane(Input.mousePosition);
            if ((p - lastPoint).sqrMagnitude <= minPointDistanceSq)
                return;
            // A held button whose press was not seen (the component started mid-stroke) starts here.
            if (points.Count == 0)
            {
                lastPoint = p;
                points.Add(p);
                return;
            }
            lastPoint = p;
            points.Add(p);
            if (faceObject == null)
            {
                if (!BeginPiece())
                    return;
            }
            else
            {
                Vector3 origin = groundTransform.position;
                AppendStripSegment(faceMesh, origin, p, Vector3.down, faceHeight, false);
                AppendStripSegment(colliderMesh, origin, p, Vector3.right, colliderDepth, false);
            }
            faceFilter.mesh = faceMesh;
            // Clearing first makes the collider rebuild its shape from the changed mesh.
            meshCollider.sharedMesh = null;
            meshCollider.sharedMesh = colliderMesh;
        }
        else if (Input.GetMouseButtonUp(DrawButton))
        {
            FinishPiece();
        }
    }

    // The ground instance of a new piece at its first point, with both strips of its first two
    // points. A prefab without both children is reported once and drops the piece.
    bool BeginPiece()
    {
        if (groundPrefab == null)
        {
            Debug.LogError("GroundMeshBuilder: no ground prefab is set; the stroke draws nothing");
            points.Clear();
            return false;
        }
        groundObject = Instantiate(groundPrefab, points[0], Quaternion.identity) as GameObject;
        groundTransform = groundObject != null ? groundObject.transform : null;
        Transform face = groundTransform != null ? groundTransform.Find(GameNames.Objects.FaceChild) : null;
        Transform collider = groundTransform != null ? groundTransform.Find(GameNames.Objects.ColliderChild) : null;
        faceObject = face != null ? face.gameObject : null;
        faceFilter = faceObject != null ? faceObject.GetComponent<MeshFilter>() : null;
        colliderObject = collider != null ? collider.gameObject : null;
        meshCollider = colliderObject != null ? colliderObject.GetComponent<MeshCollider>() : null;
        if (faceFilter == null || meshCollider == null)
        {
            Debug.LogError("GroundMeshBuilder: the ground prefab needs a '" + GameNames.Objects.FaceChild + "' child with a mesh filter and a '" +
                           GameNames.Objects.ColliderChild + "' child with a mesh collider; the stroke draws nothing");
            if (groundObject != null)
                Destroy(groundObject);
            ClearPiece();
            return false;
        }
        faceMesh = BuildStripMesh(points, Vector3.down, faceHeight, Vector3.zero);
        colliderMesh = BuildStripMesh(points, Vector3.right, colliderDepth, Vector3.zero);
        return true;
    }

    void FinishPiece()
    {
        GameObject face = faceObject;
        ClearPiece();
        if (face != null)
            PlanarUVMapper.ApplyDefaults(face);
    }

    void ClearPiece()
    {
        points.Clear();
        faceMesh = null;
        colliderMesh = null;
        groundObject = null;
        groundTransform = null;
        faceObject = null;
        faceFilter = null;
        colliderObject = null;
        meshCollider = null;
    }

    // A new mesh over the whole point list: a line vertex and an extruded vertex per point, local
    // to the first point; fewer than two points give an empty mesh.
    public static Mesh BuildStripMesh(List<Vector3> points, Vector3 direction, float width, Vector3 offset)
    {
        Mesh mesh = new Mesh();
        if (points == null || points.Count < 2)
            return mesh;
        int n = points.Count;
        Vector3[] vertices = new Vector3[2 * n];
        Vector2[] uv = new Vector2[2 * n];
        int[] triangles = new int[(2 * n - 2) * 3];
        Vector3 first = points[0];
        Vector3 extrusion = direction * width;
        for (int i = 0; i < n; ++i)
        {
            vertices[2 * i] = points[i] - first + offset;
            vertices[2 * i + 1] = points[i] + extrusion - first + offset;
        }
        for (int k = 0, t = 0; k < 2 * n - 2; k += 2, t += 6)
            WriteSegment(triangles, t, k, k + 1, k + 2, k + 3, false);
        mesh.vertices = vertices;
        mesh.triangles = triangles;
        mesh.uv = uv;
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
        return mesh;
    }

    // Grows a strip by one point: two vertices (relative to `origin`) and the segment's two
    // triangles, wound A, or B (the same two reversed) when `reversed`.
    public static void AppendStripSegment(Mesh mesh, Vector3 origin, Vector3 newPoint, Vector3 direction, float width, bool reversed)
    {
        if (mesh == null)
            return;
        Vector3[] oldVertices = mesh.vertices;
        Vector2[] oldUv = mesh.uv;
        int[] oldTriangles = mesh.triangles;
        int m = oldVertices.Length + 2;
        Vector3[] vertices = new Vector3[m];
        System.Array.Copy(oldVertices, vertices, oldVertices.Length);
        Vector2[] uv = new Vector2[m];
        if (oldUv != null)
            System.Array.Copy(oldUv, uv, System.Math.Min(oldUv.Length, m - 2));
        int t = oldTriangles.Length + 6;
        int[] triangles = new int[t];
        System.Array.Copy(oldTriangles, triangles, oldTriangles.Length);
        vertices[m - 2] = newPoint - origin;
        vertices[m - 1] = newPoint + direction * width - origin;
        // An empty strip has no previous pair to join: it gets the two vertices only.
        if (m >= 4)
            WriteSegment(triangles, t - 6, m - 4, m - 3, m - 2, m - 1, reversed);
        else
            System.Array.Resize(ref triangles, oldTriangles.Length);
        mesh.vertices = vertices;
        mesh.triangles = triangles;
        mesh.uv = uv;
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
    }

    static void WriteSegment(int[] triangles, int at, int a, int b, int c, int d, bool reversed)
    {
        if (!reversed)
        {
            triangles[at] = a; triangles[at + 1] = d; triangles[at + 2] = b;
            triangles[at + 3] = a; triangles[at + 4] = c; triangles[at + 5] = d;
        }
        else
        {
            triangles[at] = b; triangles[at + 1] = d; triangles[at + 2] = a;
            triangles[at + 3] = d; triangles[at + 4] = c; triangles[at + 5] = a;
        }
    }

    // A screen position on the drawing plane: the depth is the camera's distance to it along X.
    public Vector3 ScreenToDrawPlane(Vector3 screenPosition)
    {
        ResolveDrawCamera(ref drawCamera, ref drawCameraTransform);
        return ScreenToPlane(drawCamera, drawCameraTransform, drawPlaneX, screenPosition);
    }

    // Without a camera there is no plane point: the origin, said once per call.
    public static Vector3 ScreenToPlane(Camera camera, Transform cameraTransform, float planeX, Vector3 screenPosition)
    {
        if (camera == null || cameraTransform == null)
        {
            Debug.LogError("GroundMeshBuilder: no camera to project the pointer through");
            return Vector3.zero;
        }
        screenPosition.z = cameraTransform.position.x - planeX;
        return camera.ScreenToWorldPoint(screenPosition);
    }
}

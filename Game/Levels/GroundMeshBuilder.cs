using System.Collections.Generic;
using MirelEngine;

// Draws a ground piece with the pointer: a face strip and a collision strip along the line.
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

    public static Mesh BuildStripMesh(List<Vector3> points, Vector3 direction, float width, Vector3 offset) { throw Unbuilt.Member("GroundMeshBuilder", "BuildStripMesh"); }
    public static void AppendStripSegment(Mesh mesh, Vector3 origin, Vector3 newPoint, Vector3 direction, float width, bool reversed) { throw Unbuilt.Member("GroundMeshBuilder", "AppendStripSegment"); }
    public Vector3 ScreenToDrawPlane(Vector3 screenPosition) { throw Unbuilt.Member("GroundMeshBuilder", "ScreenToDrawPlane"); }
}

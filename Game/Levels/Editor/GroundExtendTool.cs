using System.Collections.Generic;
using MirelEngine;

// Previews a ground strip ahead of the anchor while the secondary button is held.
public class GroundExtendTool : EditorTool
{
    public List<Vector3> points;
    public List<Vector3> strokePoints;
    public GameObject previewPrefab;
    public GameObject previewObject;
    public Transform previewTransform;
    public MeshFilter previewFilter;
    public Mesh previewMesh;
    public Camera drawCamera;
    public Transform drawCameraTransform;
    public bool stroking;
    public float minPointDistance;
    public float minPointDistanceSq;
    public Vector3 lastPoint;
    public Vector3 anchorPoint;
    public float anchorZ;
    public float drawPlaneX;
    public float faceHeight;

    public override void LateTick() { throw Unbuilt.Member("GroundExtendTool", "LateTick"); }
    public override void Tick() { throw Unbuilt.Member("GroundExtendTool", "Tick"); }
    public override void Shutdown() { throw Unbuilt.Member("GroundExtendTool", "Shutdown"); }
    public override void Init() { throw Unbuilt.Member("GroundExtendTool", "Init"); }
}

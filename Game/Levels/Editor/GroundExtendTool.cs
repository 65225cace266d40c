using System;
using System.Collections.Generic;
using MirelEngine;

// Previews a ground strip ahead of the anchor while the secondary button is held: a stroke starts
// only beyond the anchor's far end, takes points only as it moves on along +Z, and leaves nothing
// behind when the button is released. Its scene values come with the tool host's data.
[Serializable]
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

    public override void LateTick() { }
    public override void Shutdown() { }

    public override void Init()
    {
        points = new List<Vector3>();
        strokePoints = new List<Vector3>();
        drawCameraTransform = drawCamera != null ? drawCamera.transform : null;
        minPointDistanceSq = minPointDistance * minPointDistance;
        GameObject anchor = GameObject.Find(GameNames.Objects.GroundAnchor);
        if (anchor == null)
        {
            Debug.LogError("GroundExtendTool: the scene has no '" + GameNames.Objects.GroundAnchor + "'; the extension starts at the origin");
            anchorPoint = Vector3.zero;
        }
        else
        {
            ScaleHelper scale = anchor.GetComponent<ScaleHelper>();
            if (scale == null)
                Debug.LogWarning("GroundExtendTool: '" + anchor.name + "' has no ScaleHelper; the extension starts at its position");
            float length = scale != null ? scale.GetDepth() : 0f;
            anchorPoint = anchor.transform.position + new Vector3(0f, 0f, length);
        }
        anchorZ = anchorPoint.z;
        points.Add(anchorPoint);
    }

    public override void Tick()
    {
        if (strokePoints == null || !GroundMeshBuilder.ResolveDrawCamera(ref drawCamera, ref drawCameraTransform))
            return;
        if (Input.GetMouseButton(GroundMeshBuilder.DrawButton))
        {
            if (Input.GetMouseButtonDown(GroundMeshBuilder.DrawButton))
                BeginStroke(ScreenToDrawPlane(Input.mousePosition));
            else if (stroking)
                ExtendStroke(ScreenToDrawPlane(Input.mousePosition));
        }
        else if (Input.GetMouseButtonUp(GroundMeshBuilder.DrawButton))
        {
            EndStroke();
        }
    }

    void BeginStroke(Vector3 p)
    {
        // A release this tool never saw must not leave its preview behind.
        EndStroke();
        stroking = anchorZ < p.z;
        if (!stroking)
            return;
        if (previewPrefab == null)
        {
            Debug.LogError("GroundExtendTool: no preview prefab is set; the stroke is not previewed");
            stroking = false;
            return;
        }
        lastPoint = p;
        strokePoints.Add(p);
        previewObject = InstantiatePreview(p);
        previewTransform = previewObject != null ? previewObject.transform : null;
        Transform face = previewTransform != null ? previewTransform.Find(GameNames.Objects.FaceChild) : null;
        previewFilter = face != null ? face.GetComponent<MeshFilter>() : null;
        if (previewFilter == null)
        {
            Debug.LogError("GroundExtendTool: the preview prefab needs a '" + GameNames.Objects.FaceChild + "' child with a mesh filter");
            EndStroke();
        }
    }

    GameObject InstantiatePreview(Vector3 p)
    {
        return MirelEngine.Object.Instantiate(previewPrefab, p, Quaternion.identity) as GameObject;
    }

    void ExtendStroke(Vector3 p)
    {
        if (p.z <= lastPoint.z || (p - lastPoint).sqrMagnitude <= minPointDistanceSq)
            return;
        lastPoint = p;
        strokePoints.Add(p);
        if (strokePoints.Count < 3)
            previewMesh = GroundMeshBuilder.BuildStripMesh(strokePoints, Vector3.down, faceHeight, Vector3.zero);
        else
            GroundMeshBuilder.AppendStripSegment(previewMesh, previewTransform.position, p, Vector3.down, faceHeight, false);
        previewFilter.mesh = previewMesh;
    }

    void EndStroke()
    {
        stroking = false;
        if (previewObject != null)
            MirelEngine.Object.Destroy(previewObject);
        previewObject = null;
        previewTransform = null;
        previewFilter = null;
        previewMesh = null;
        strokePoints.Clear();
    }

    public Vector3 ScreenToDrawPlane(Vector3 screenPosition)
    {
        GroundMeshBuilder.ResolveDrawCamera(ref drawCamera, ref drawCameraTransform);
        return GroundMeshBuilder.ScreenToPlane(drawCamera, drawCameraTransform, drawPlaneX, screenPosition);
    }
}

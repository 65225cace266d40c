using MirelEngine;

// An endless band of ground segments generated ahead of the menu's camera.
public class EndlessGroundStrip : MonoBehaviour
{
    public GameObject decorationPrefab;
    public GameObject segmentPrefab;
    public Camera viewCamera;
    public Transform viewCameraTransform;
    public Vector2 lengthRange;
    public Vector2 depthRange;
    public Vector2 heightRange;
    public float baseHeight;
    public float endHeight;
    public float endZ;
    public int segmentCount;
    public float margin;
    public Vector3 rightEdge;

    public void GenerateSegment() { throw Unbuilt.Member("EndlessGroundStrip", "GenerateSegment"); }
    public void SpawnDecoration(Vector3 position) { throw Unbuilt.Member("EndlessGroundStrip", "SpawnDecoration"); }
}

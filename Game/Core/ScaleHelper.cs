using MirelEngine;

// Converts a depth to and from an object's z scale with a fixed factor; the editor sizes tiles
// with it.
public class ScaleHelper : MonoBehaviour
{
    public Transform target;     // its own
    public float depthFactor;
    public float startHeight;    // height of the tile's surface at its near end
    public float endHeight;      // and at its far end

    public float GetDepth() { throw Unbuilt.Member("ScaleHelper", "GetDepth"); }
    public void SetDepth(float depth) { throw Unbuilt.Member("ScaleHelper", "SetDepth"); }
    public void RefreshTextMeshes() { throw Unbuilt.Member("ScaleHelper", "RefreshTextMeshes"); }
}

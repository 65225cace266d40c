using MirelEngine;

// Converts a depth to and from an object's z scale with a fixed factor; the editor sizes tiles
// with it.
public class ScaleHelper : MonoBehaviour
{
    public Transform target;     // its own
    public float depthFactor;
    public float startHeight;    // height of the tile's surface at its near end
    public float endHeight;      // and at its far end

    void Awake()
    {
        target = transform;
    }

    Transform Target()
    {
        if (target == null)
            target = transform;
        return target;
    }

    public float GetDepth()
    {
        return depthFactor * Target().localScale.z;
    }

    public void SetDepth(float depth)
    {
        if (depthFactor == 0f)
        {
            Debug.LogError("ScaleHelper.SetDepth: the depth factor is 0; the scale is left as it was");
            return;
        }
        Vector3 scale = Target().localScale;
        scale.z = depth / depthFactor;
        Target().localScale = scale;
    }

    public void RefreshTextMeshes()
    {
        foreach (TextMeshUV text in GetComponentsInChildren<TextMeshUV>())
            text.Apply();
    }
}

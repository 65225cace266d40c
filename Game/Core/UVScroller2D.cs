using MirelEngine;

// Scrolls its material's main texture along u, v or both.
public class UVScroller2D : MonoBehaviour
{
    public Material material;
    public float speedU;
    public float speedV;
    public float offsetU;
    public float offsetV;
    public bool scrollU;
    public bool scrollV;
}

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

    void Start()
    {
        material = renderer.material;
    }

    void Update()
    {
        if (scrollU)
            offsetU = UVScrollerX.Wrap(offsetU, speedU);
        if (scrollV)
            offsetV = UVScrollerX.Wrap(offsetV, speedV);
        material.mainTextureOffset = new Vector2(offsetU, offsetV);
    }
}

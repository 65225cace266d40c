using MirelEngine;

// Scrolls its material's main texture along u.
public class UVScrollerX : MonoBehaviour
{
    public Material material;
    public float speed;
    public float offset;

    void Start()
    {
        material = renderer.material;
    }

    void Update()
    {
        offset = Wrap(offset, speed);
        material.mainTextureOffset = new Vector2(offset, 0f);
    }

    // The offset advanced by this frame's scroll, kept in (-1, 1) with the sign of the sum.
    public static float Wrap(float offset, float speed)
    {
        return (float)(((double)offset + (double)speed * (double)Time.deltaTime) % 1.0);
    }
}

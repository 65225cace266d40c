using MirelEngine;

// Scrolls its material's main texture along u.
public class UVScrollerX : MonoBehaviour
{
    public Material material;
    public float speed;
    public float offset;
}

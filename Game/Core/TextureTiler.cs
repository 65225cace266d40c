using System.Collections;
using MirelEngine;

// Keeps a texture's tiling proportional to its object's scale.
public class TextureTiler : MonoBehaviour
{
    public static TextureTiler Instance;

    public new Renderer renderer;
    public bool lockX;
    public bool lockY;
    public bool normalize = true;
    public float factorX = 1.0f;
    public float factorY = 1.0f;
    public Vector2 initialTiling;
    public Vector2 baseScale;

    public void Apply() { throw Unbuilt.Member("TextureTiler", "Apply"); }
}

using MirelEngine;

// A button's pressed and released look.
public class PressButtonVisual : MonoBehaviour
{
    public Renderer buttonRenderer;
    public Object unusedReference;
    public Material pressedMaterial;
    public Material releasedMaterial;
    public Transform cachedTransform;

    public void Press() { throw Unbuilt.Member("PressButtonVisual", "Press"); }
    public void Release() { throw Unbuilt.Member("PressButtonVisual", "Release"); }
}

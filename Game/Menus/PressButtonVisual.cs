using MirelEngine;

// A sprite button's pressed and released look: it sinks along local z and swaps its material.
// The menu system calls it from its own tap handling.
public class PressButtonVisual : MonoBehaviour
{
    const float kPressedDepth = -0.1f;   // local z while pressed
    const float kReleasedDepth = 0.1f;   // local z while released

    public Renderer buttonRenderer;      // whose material changes; may be empty
    public Object unusedReference;
    public Material pressedMaterial;
    public Material releasedMaterial;
    public Transform cachedTransform;    // own transform, cached in Awake

    void Awake()
    {
        cachedTransform = transform;
    }

    public void Press() { Show(kPressedDepth, pressedMaterial); }
    public void Release() { Show(kReleasedDepth, releasedMaterial); }

    void Show(float depth, Material material)
    {
        Transform own = cachedTransform != null ? cachedTransform : transform;
        Vector3 position = own.localPosition;
        position.z = depth;
        own.localPosition = position;
        if (buttonRenderer != null)
            buttonRenderer.sharedMaterial = material;
    }
}

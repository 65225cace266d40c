using MirelEngine;

// A tab of the piece palette with its items. The selected tab stands nearer the camera, which
// looks along -X.
public class PaletteTab : MonoBehaviour
{
    public static float SelectedX = 107.8f;   // world x of the selected tab
    public static float NormalX = 110f;

    public PaletteItem[] items;
    public Renderer tabRenderer;
    public Material selectedMaterial;
    public Material normalMaterial;
    public Transform cachedTransform;

    public int ItemCount { get { return items != null ? items.Length : 0; } }

    void Awake()
    {
        cachedTransform = transform;
    }

    public void Select() { Show(selectedMaterial, SelectedX); }

    public void Deselect() { Show(normalMaterial, NormalX); }

    void Show(Material material, float x)
    {
        if (tabRenderer != null)
            tabRenderer.sharedMaterial = material;
        if (cachedTransform == null)
            cachedTransform = transform;
        Vector3 p = cachedTransform.position;
        p.x = x;
        cachedTransform.position = p;
    }
}

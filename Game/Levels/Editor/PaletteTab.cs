using MirelEngine;

// A tab of the piece palette with its items.
public class PaletteTab : MonoBehaviour
{
    public static float SelectedX = 107.8f;   // world x of the selected tab
    public static float NormalX = 110f;

    public PaletteItem[] items;
    public Renderer tabRenderer;
    public Material selectedMaterial;
    public Material normalMaterial;
    public Transform cachedTransform;

    public void Select() { throw Unbuilt.Member("PaletteTab", "Select"); }
    public void Deselect() { throw Unbuilt.Member("PaletteTab", "Deselect"); }
}

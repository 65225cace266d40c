using MirelEngine;

// Dresses its renderer with a skin material on start.
public class SkinMaterialSwitch : MonoBehaviour
{
    public Material skinMaterial;

    void Start()
    {
        if (renderer != null)
            renderer.material = skinMaterial;
    }
}

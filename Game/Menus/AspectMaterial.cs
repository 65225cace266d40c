using MirelEngine;

// Chooses its renderer's material by the screen's aspect and the alternate-look switch.
public class AspectMaterial : MonoBehaviour
{
    public Material defaultMaterial;
    public Material defaultMaterialAlt;
    public Material material4x3;
    public Material material4x3Alt;
    public Material material3x2;
    public Material material3x2Alt;
    public Material material16x9;
    public Material material16x9Alt;

    public void Choose() { throw Unbuilt.Member("AspectMaterial", "Choose"); }
}

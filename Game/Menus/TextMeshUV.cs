using MirelEngine;

// Keeps a text mesh's look after its font or the device's text settings change.
public class TextMeshUV : MonoBehaviour
{
    // Re-applies the text mesh's settings by setting its text again, which rebuilds its mesh.
    public void Apply()
    {
        TextMesh mesh = (TextMesh)GetComponent(typeof(TextMesh));
        if (mesh == null)
            return;
        string text = mesh.text;
        mesh.text = "";
        mesh.text = text;
    }

    // Rebuilding glyph coordinates by hand belongs to the menus' text meshes, which are not part
    // of this build; the text mesh builds its own.
    public void BuildUVs()
    {
        Debug.Log("TextMeshUV.BuildUVs: glyph rebuilding is not part of this build");
    }
}

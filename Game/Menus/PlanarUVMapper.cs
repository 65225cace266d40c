using MirelEngine;

// Maps a mesh's texture coordinates from its world positions on a plane: U from world z, V from
// world y, so one texture runs on without seams across neighbouring pieces. A scene object that
// carries the component maps itself once at start and, outside the editor, removes the component.
public class PlanarUVMapper : MonoBehaviour
{
    public static float uvScale = 0.01f;   // texture repeats per world unit

    public bool mapU = true;
    public bool mapV = true;
    public bool flipU = true;
    public bool flipV;

    void Start()
    {
        Map(gameObject, mapU, mapV, flipU, flipV);
        if (!GameUtil.IsEditorScene())
            Destroy(this);
    }

    public static void Map(GameObject target, bool mapU, bool mapV, bool flipU, bool flipV)
    {
        if (target == null)
        {
            Debug.LogWarning("PlanarUVMapper: no object to map");
            return;
        }
        MeshFilter filter = target.GetComponent<MeshFilter>();
        if (filter == null)
        {
            Debug.LogWarning("PlanarUVMapper: '" + target.name + "' has no mesh filter to map");
            return;
        }
        Mesh mesh = filter.mesh;
        if (mesh == null)
        {
            Debug.LogWarning("PlanarUVMapper: '" + target.name + "' has no mesh to map");
            return;
        }
        Vector3[] vertices = mesh.vertices;
        Vector2[] uv = mesh.uv;
        if (uv == null || uv.Length == 0)
            uv = new Vector2[vertices.Length];
        Transform t = target.transform;
        if (!MapCoordinates(vertices, uv, t.position, t.lossyScale, mapU, mapV, flipU, flipV))
            return;
        mesh.uv = uv;
        filter.mesh = mesh;
    }

    // The array step of Map: writes the planar coordinates of `vertices` into `uv`. False, with
    // one message giving both lengths (coordinates first), and nothing written when they differ.
    public static bool MapCoordinates(Vector3[] vertices, Vector2[] uv, Vector3 position, Vector3 scale,
                                      bool mapU, bool mapV, bool flipU, bool flipV)
    {
        int vertexCount = vertices == null ? 0 : vertices.Length;
        int uvCount = uv == null ? 0 : uv.Length;
        if (uvCount != vertexCount)
        {
            Debug.LogWarning("PlanarUVMapper: " + uvCount + " texture coordinates for " + vertexCount + " vertices; left unmapped");
            return false;
        }
        // A whole-number shift of a repeating texture is invisible; taking it off keeps the
        // coordinates small however far along the level the piece is.
        float baseY = Mathf.Floor(position.y * uvScale);
        float baseZ = Mathf.Floor(position.z * uvScale);
        float signU = flipU ? -1.0f : 1.0f;
        float signV = flipV ? -1.0f : 1.0f;
        for (int i = 0; i < vertexCount; ++i)
        {
            if (mapU)
                uv[i].x = (signU * vertices[i].z * scale.z + position.z) * uvScale - baseZ;
            if (mapV)
                uv[i].y = (signV * vertices[i].y * scale.y + position.y) * uvScale - baseY;
        }
        return true;
    }

    public static void ApplyDefaults(GameObject target)
    {
        Map(target, true, true, true, false);
    }

    public void Apply()
    {
        Map(gameObject, mapU, mapV, flipU, flipV);
    }

    // One cell of a horizontal strip of `count` cells on a four-vertex quad.
    public static void SetStripCell(Mesh mesh, int index, int count)
    {
        if (mesh == null || count <= 0)
        {
            Debug.LogWarning("PlanarUVMapper.SetStripCell: needs a mesh and a cell count above 0");
            return;
        }
        float w = 1.0f / count;
        float u0 = index * w;
        mesh.uv = new Vector2[] { new Vector2(u0, 0.0f), new Vector2(u0 + w, 0.0f), new Vector2(u0, 1.0f), new Vector2(u0 + w, 1.0f) };
    }
}

using MirelEngine;

// Maps a mesh's texture coordinates from its world positions on a plane.
public class PlanarUVMapper : MonoBehaviour
{
    public static float uvScale = 0.01f;   // texture repeats per world unit

    public bool mapU = true;
    public bool mapV = true;
    public bool flipU = true;
    public bool flipV;

    public static void Map(GameObject target, bool mapU, bool mapV, bool flipU, bool flipV) { throw Unbuilt.Member("PlanarUVMapper", "Map"); }
    public static void ApplyDefaults(GameObject target) { throw Unbuilt.Member("PlanarUVMapper", "ApplyDefaults"); }
    public void Apply() { throw Unbuilt.Member("PlanarUVMapper", "Apply"); }
    public static void SetStripCell(Mesh mesh, int index, int count) { throw Unbuilt.Member("PlanarUVMapper", "SetStripCell"); }
}

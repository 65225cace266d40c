using MirelEngine;

// A placed ground or ceiling tile of a level: piece name, position and length along z.
public struct TileInfo
{
    public string name;
    public Vector3 position;
    public float length;

    public TileInfo(string name, Vector3 position, float length)
    {
        this.name = name;
        this.position = position;
        this.length = length;
    }
}

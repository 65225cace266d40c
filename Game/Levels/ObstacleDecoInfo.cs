using MirelEngine;

// A placed obstacle or decoration: piece name, position, rotation (Euler degrees) and scale.
public struct ObstacleDecoInfo
{
    public string name;
    public Vector3 position;
    public Vector3 rotation;
    public Vector3 scale;

    public ObstacleDecoInfo(string name, Vector3 position, Vector3 rotation, Vector3 scale)
    {
        this.name = name;
        this.position = position;
        this.rotation = rotation;
        this.scale = scale;
    }
}

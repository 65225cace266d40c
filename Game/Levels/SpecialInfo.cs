using MirelEngine;

// A placed special piece: piece name and position.
public struct SpecialInfo
{
    public string name;
    public Vector3 position;

    public SpecialInfo(string name, Vector3 position)
    {
        this.name = name;
        this.position = position;
    }
}

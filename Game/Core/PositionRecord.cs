using MirelEngine;

// An object and a position of it, kept by a menu coroutine.
public struct PositionRecord
{
    public Transform transform;
    public Vector3 position;

    public PositionRecord(Vector3 position, Transform transform)
    {
        this.transform = transform;
        this.position = position;
    }
}

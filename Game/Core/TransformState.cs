using MirelEngine;

// A snapshot of a transform in local space.
public struct TransformState
{
    public Vector3 localPosition;
    public Quaternion localRotation;
    public Vector3 localScale;

    public TransformState(Vector3 localPosition, Quaternion localRotation, Vector3 localScale)
    {
        this.localPosition = localPosition;
        this.localRotation = localRotation;
        this.localScale = localScale;
    }
}

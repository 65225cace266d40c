using MirelEngine;

// Switches its object between two poses (local position and scale).
public class TwoPoseToggle : MonoBehaviour
{
    public Transform cachedTransform;
    public bool state;
    public Vector3 positionA;
    public Vector3 scaleA;
    public Vector3 positionB;
    public Vector3 scaleB;

    public bool SetState(bool on) { throw Unbuilt.Member("TwoPoseToggle", "SetState"); }
}

using MirelEngine;

// Follows a target along local x with acceleration and damping.
public class AxisFollower : MonoBehaviour
{
    public Transform target;   // none: no motion
    public Transform cachedTransform;
    public float acceleration; // units per second squared
    public float velocity;     // units per second
    public float damping;      // fraction of the velocity removed per second
    public float minDistance;
    public float maxDistance;
    public float stopSpeed;
    public float stopDistance;

    public Transform GetTarget() { throw Unbuilt.Member("AxisFollower", "GetTarget"); }
    public void SetTarget(Transform target) { throw Unbuilt.Member("AxisFollower", "SetTarget"); }
}

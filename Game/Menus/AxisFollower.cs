using MirelEngine;

// Follows a target along local x with an acceleration and a damping, snapping onto it when close
// and slow. Every frame.
public class AxisFollower : MonoBehaviour
{
    public Transform target;   // none: no motion
    public Transform cachedTransform;   // own transform, cached in Awake
    public float acceleration; // units per second squared towards the target
    public float velocity;     // units per second
    public float damping;      // fraction of the velocity removed per second
    public float minDistance;  // clamps of the measured distance: with minDistance at or above
    public float maxDistance;  // stopDistance the snap never happens
    public float stopSpeed;    // snap below this speed ...
    public float stopDistance; // ... and this distance

    void Awake()
    {
        cachedTransform = transform;
    }

    public Transform GetTarget() { return target; }
    public void SetTarget(Transform target) { this.target = target; }

    void Update()
    {
        if (target == null)
            return;
        Transform own = cachedTransform != null ? cachedTransform : transform;
        Vector3 position = own.localPosition;
        float targetX = target.localPosition.x;
        float direction = Mathf.Sign(targetX - position.x);
        float distance = Mathf.Clamp(Mathf.Abs(targetX - position.x), minDistance, maxDistance);
        if (distance < stopDistance && Mathf.Abs(velocity) < stopSpeed)
        {
            velocity = 0f;
            position.x = targetX;
        }
        float step = Time.deltaTime;
        velocity += acceleration * direction * step;
        velocity -= velocity * damping * step;
        position.x += velocity * step;
        own.localPosition = position;
    }
}

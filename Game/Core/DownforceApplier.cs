using MirelEngine;

// Presses its body down at a point with a force that grows with the passengers in its source;
// with the override on, a fixed force holds the truck while a wheel touches the ground.
public class DownforceApplier : MonoBehaviour
{
    public CargoZone source;      // the length of its passenger list scales the force; may be null
    public PlayerTruck truck;     // may be null: the override then never applies
    public Vector3 offset;
    public float factor;
    public Vector3 force;
    public float overrideY = -500.0f;
    public bool useOverride;

    void FixedUpdate()
    {
        int carried = source != null && source.passengers != null ? source.passengers.Count : 0;
        force = new Vector3(0f, (float)-((double)carried * factor), 0f);
        if (useOverride && truck != null && !truck.allAirborne)
            force.y = overrideY;
        Rigidbody body = rigidbody;
        if (body != null)
            body.AddForceAtPosition(force, transform.position + offset);
    }
}

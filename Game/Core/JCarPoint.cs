using MirelEngine;

// One sample of the truck's state, as the truck recorder keeps it in its ring.
public struct JCarPoint
{
    public Vector3 position;       // local
    public Quaternion rotation;    // local
    public Vector3 velocity;       // the body's
    public float throttle;
    public int gear;
}

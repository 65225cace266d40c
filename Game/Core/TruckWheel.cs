using MirelEngine;

// One wheel of the truck: its graphic, the collider object made for it and its rolling state.
public class TruckWheel
{
    public Transform graphic;
    public GameObject colliderObject;
    public WheelCollider collider;
    public Vector3 basePosition;   // local position of colliderObject at creation
    public float spinAngle;        // degrees, in [0, 360)
    public int kind;               // 1 front, 2 rear; tested against TruckController.drivenMask
    public bool grounded;
}

using MirelEngine;

// Presses its body down at a point with a force that grows with the passengers in its source.
public class DownforceApplier : MonoBehaviour
{
    public CargoZone source;      // the length of its passenger list scales the force
    public PlayerTruck truck;
    public Vector3 offset;
    public float factor;
    public Vector3 force;
    public float overrideY = -500.0f;
    public bool useOverride;
}

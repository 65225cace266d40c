using MirelEngine;

// A platform that sinks under the truck and brakes it, and rises again once it has left.
public class SinkingPlatform : MonoBehaviour
{
    public Transform platform;
    public Rigidbody truckBody;
    public float sinkRate;
    public float riseRate = 0.8f;
    public float lowestY = 3.6f;
    public float restY;
    public float baseDrag;
    public bool truckOnPlatform;
    public float depth;
    public float interval = 0.04f;   // seconds between updates
    public float lastUpdate;
}

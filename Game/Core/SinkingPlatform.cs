using System.Collections;
using MirelEngine;

// A platform that sinks under the truck and brakes it, and rises again once it has left. The
// slower the truck crosses, the faster it sinks.
public class SinkingPlatform : MonoBehaviour
{
    public const float MaxSinkPerUpdate = 0.02f;
    const float SlowestSpeed = 0.01f;   // metres per second; a still truck counts as this slow
    const float DragSettleDelay = 0.11f;

    public Transform platform;
    public Rigidbody truckBody;          // may be null without a truck in the scene
    public float sinkRate;
    public float riseRate = 0.8f;        // metres per second
    public float lowestY = 3.6f;         // local y
    public float restY;                  // local y
    public float baseDrag;
    public bool truckOnPlatform;
    public float depth;                  // below the rest height
    public float interval = 0.04f;       // seconds between updates
    public float lastUpdate;

    IEnumerator Start()
    {
        GameObject truck = GameObject.Find(GameNames.Objects.Truck);
        truckBody = truck != null ? truck.rigidbody : null;
        if (platform == null)
            platform = transform;
        restY = platform.localPosition.y;
        // The truck sets its own drag as it starts; the platform's braking adds to that one.
        yield return new WaitForSeconds(DragSettleDelay);
        if (truckBody != null)
            baseDrag = truckBody.drag;
    }

    void OnTriggerEnter(Collider other)
    {
        if (other != null && other.gameObject.layer == Layers.Truck)
            truckOnPlatform = true;
    }

    void OnTriggerExit(Collider other)
    {
        if (other == null || other.gameObject.layer != Layers.Truck)
            return;
        truckOnPlatform = false;
        if (truckBody != null)
            truckBody.drag = baseDrag;
    }

    void Update()
    {
        float now = Time.time;
        if ((double)now - lastUpdate < interval || platform == null)
            return;
        lastUpdate = (float)((double)lastUpdate + interval);
        Step(Time.deltaTime);
    }

    public void Step(float deltaTime)
    {
        Vector3 local = platform.localPosition;
        if (truckOnPlatform)
        {
            float speed = truckBody != null ? Mathf.Abs(truckBody.velocity.z) : 0f;
            float sink = Mathf.Clamp((float)((double)sinkRate / Mathf.Max(SlowestSpeed, speed) * deltaTime), 0f, MaxSinkPerUpdate);
            local.y = Mathf.Max((float)((double)local.y - sink), lowestY);
            platform.localPosition = local;
            if (truckBody != null)
                truckBody.drag = Mathf.Clamp((float)((double)truckBody.drag + ((double)depth + 1.0) * deltaTime), 0f, 1f);
        }
        depth = (float)((double)restY - local.y);
        if (local.y < restY && !truckOnPlatform)
        {
            // Back to the rest height and no higher, so repeated crossings never lift it.
            local.y = Mathf.Min((float)((double)local.y + (double)riseRate * deltaTime), restY);
            platform.localPosition = local;
        }
    }
}

using MirelEngine;

// Destroys its target the first time the truck enters the trigger.
public class TruckTriggerDestroy : MonoBehaviour
{
    public GameObject target;
    public bool done;

    void OnTriggerEnter(Collider other)
    {
        if (done || other.gameObject.layer != Layers.Truck)
            return;
        Destroy(target);
        done = true;
    }
}

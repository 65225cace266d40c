using System.Collections;
using MirelEngine;

// Raises its target by a height when the truck enters the trigger.
public class RiseOnTruck : MonoBehaviour
{
    public Transform target;
    public float speed;
    public float height;
    public bool triggered;
    public float startHeight;

    void Start()
    {
        startHeight = target.position.y;
    }

    void OnTriggerEnter(Collider other)
    {
        if (triggered || other.gameObject.layer != Layers.Truck)
            return;
        StartCoroutine(Rise());
    }

    // One step of 0.02 x speed per physics step until the height is reached (the last step may
    // pass it), then one more yield.
    public IEnumerator Rise()
    {
        triggered = true;
        while (target.position.y < startHeight + height)
        {
            Vector3 position = target.position;
            position.y = (float)((double)position.y + 0.02 * (double)speed);
            target.position = position;
            yield return new WaitForFixedUpdate();
        }
        yield return false;
    }
}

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

    public IEnumerator Rise() { throw Unbuilt.Member("RiseOnTruck", "Rise"); }
}

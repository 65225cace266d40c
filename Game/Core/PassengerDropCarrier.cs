using System.Collections;
using MirelEngine;

// Flies over the level and drops a passenger on a parachute ahead of the truck.
public class PassengerDropCarrier : MonoBehaviour
{
    public GameObject[] dropPrefabs;
    public GameObject parachutePrefab;
    public Rigidbody trackedBody;
    public GameObject parachute;
    public Rigidbody droppedBody;
    public bool dropped;
    public float forwardSpeedMin;
    public float forwardSpeedMax;
    public float savedDrag;

    public IEnumerator Flight() { throw Unbuilt.Member("PassengerDropCarrier", "Flight"); }
    public void Drop() { throw Unbuilt.Member("PassengerDropCarrier", "Drop"); }
}

using System.Collections;
using MirelEngine;

// The same as RiseOnTruck, for scenes that carry both.
public class RiseOnTruckB : MonoBehaviour
{
    public Transform target;
    public float speed;
    public float height;
    public bool triggered;
    public float startHeight;

    public IEnumerator Rise() { throw Unbuilt.Member("RiseOnTruckB", "Rise"); }
}

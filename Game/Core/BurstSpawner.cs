using System.Collections;
using MirelEngine;

// The finish gate's firework: a burst of random prefabs around a point.
public class BurstSpawner : MonoBehaviour
{
    public GameObject[] prefabs;
    public float radius;

    public IEnumerator Spawn(float amount) { throw Unbuilt.Member("BurstSpawner", "Spawn"); }
}

using System.Collections;
using MirelEngine;

// Lays a row of prefab copies along z on start, one every 0.04 s.
public class PrefabRowSpawner : MonoBehaviour
{
    public GameObject prefab;
    public float spacing = 1.0f;
    public int count = 70;

    public IEnumerator SpawnRow() { throw Unbuilt.Member("PrefabRowSpawner", "SpawnRow"); }
}

using System.Collections;
using MirelEngine;

// Lays a row of prefab copies along z on start, one every 0.04 s.
public class PrefabRowSpawner : MonoBehaviour
{
    public GameObject prefab;
    public float spacing = 1.0f;
    public int count = 70;

    IEnumerator Start() { return SpawnRow(); }

    public IEnumerator SpawnRow()
    {
        Vector3 origin = transform.position;
        for (int i = 0; i < count; ++i)
        {
            Vector3 at = new Vector3(origin.x, origin.y, (float)((double)origin.z + (double)spacing * i));
            Instantiate(prefab, at, Quaternion.identity);
            yield return new WaitForSeconds(0.04f);
        }
    }
}

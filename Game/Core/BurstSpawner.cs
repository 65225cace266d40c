using System.Collections;
using MirelEngine;

// The finish gate's firework: a burst of random prefabs around a point.
public class BurstSpawner : MonoBehaviour
{
    const int PiecesPerUnit = 20;
    const int MostPieces = 15;
    const float BurstX = -20f;         // the burst stands beside the track, towards the camera
    const float PieceInterval = 0.05f; // seconds

    public GameObject[] prefabs;
    public float radius;

    // How many pieces a burst of `amount` (1 for the gauge's top) holds.
    public static int PieceCount(float amount)
    {
        return Mathf.Clamp(Mathf.FloorToInt((float)(amount * (double)PiecesPerUnit)), 0, MostPieces);
    }

    public IEnumerator Spawn(float amount)
    {
        int count = PieceCount(amount);
        if (count > 0 && (prefabs == null || prefabs.Length == 0))
        {
            Debug.LogWarning("BurstSpawner.Spawn: no prefabs on " + name);
            yield break;
        }
        Vector3 position = transform.position;
        Vector3 centre = new Vector3(BurstX, position.y, position.z);
        for (int i = 0; i < count; ++i)
        {
            Vector3 offset = new Vector3(Random.Range(-radius, radius), Random.Range(-radius, radius), Random.Range(-radius, radius));
            Instantiate(prefabs[Random.Range(0, prefabs.Length)], centre + offset, Quaternion.identity);
            yield return new WaitForSeconds(PieceInterval);
        }
    }
}

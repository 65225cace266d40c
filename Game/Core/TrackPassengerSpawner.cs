using MirelEngine;

// Launches a passenger from its spawn point each time the truck passes a special piece.
public class TrackPassengerSpawner : MonoBehaviour
{
    public delegate void SpawnedHandler(Immigrant passenger);

    public GameObject passengerPrefab;
    public Object unusedReferenceA;
    public Object unusedReferenceB;
    public Rigidbody trackedBody;
    public Transform spawnPoint;
    public Transform trackedTransform;
    public GameObject lastSpawned;
#pragma warning disable 0067 // raised by operations not built yet
    public event SpawnedHandler spawned;
#pragma warning restore 0067
    public float upSpeedMin;
    public float upSpeedMax;
    public float forwardSpeedMin;
    public float forwardSpeedMax;
    public float spinMin;
    public float spinMax;
    public int nextPoint;
    public new bool enabled = true;
    public bool done;

    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("TrackPassengerSpawner", "OnPlayModeChanged"); }
    public void Spawn() { throw Unbuilt.Member("TrackPassengerSpawner", "Spawn"); }
}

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
    public event SpawnedHandler spawned;
    public float upSpeedMin;
    public float upSpeedMax;
    public float forwardSpeedMin;
    public float forwardSpeedMax;
    public float spinMin;
    public float spinMax;
    public int nextPoint;
    public new bool enabled = true;
    public bool done;

    const float SpawnDrag = 0.15f;
    bool subscribedToEditor;

    void Start()
    {
        nextPoint = 0;
        if (trackedBody != null)
            trackedTransform = trackedBody.transform;
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
        if (subscribedToEditor)
            enabled = false;
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    public void OnPlayModeChanged(bool editing)
    {
        enabled = !editing;
        if (!editing)
        {
            nextPoint = 0;
            done = false;
        }
    }

    void Update()
    {
        LevelController controller = LevelController.Instance;
        LevelBuilder builder = LevelController.Builder;
        if (!enabled || done || controller == null || !controller.controlsActive || trackedTransform == null ||
            builder == null || builder.specials == null || builder.specials.Count == 0)
            return;
        float z0 = trackedTransform.position.z;
        while (nextPoint < builder.specials.Count)
        {
            GameObject piece = builder.specials[nextPoint];
            if (piece != null && piece.transform.position.z >= z0)
                break;
            // A piece removed from the level counts as passed, without a passenger.
            if (piece != null)
                Spawn();
            ++nextPoint;
        }
        if (nextPoint >= builder.specials.Count && GameUtil.IsSceneA())
            done = true;
    }

    public void Spawn()
    {
        lastSpawned = (GameObject)Instantiate(passengerPrefab, spawnPoint.position, passengerPrefab.transform.rotation);
        GameObject parent = GameObject.Find(GameNames.Objects.Passengers);
        if (parent != null)
            lastSpawned.transform.parent = parent.transform;
        Immigrant passenger = (Immigrant)lastSpawned.GetComponent(typeof(Immigrant));
        if (passenger != null && passenger.indicator != null)
            passenger.indicator.enabled = true;
        Rigidbody body = lastSpawned.rigidbody;
        if (body != null)
        {
            Vector3 carried = trackedBody != null ? trackedBody.velocity : Vector3.zero;
            body.velocity = new Vector3(0f, carried.y + Random.Range(upSpeedMin, upSpeedMax),
                                        carried.z + Random.Range(forwardSpeedMin, forwardSpeedMax));
            body.AddTorque(new Vector3(Random.Range(spinMin, spinMax), 0f, 0f), 0);
            body.drag = SpawnDrag;
        }
        SpawnedHandler handlers = spawned;
        if (handlers != null)
            handlers(passenger);
    }
}

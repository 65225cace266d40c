using System.Collections;
using MirelEngine;

// Flies over the level and drops a passenger on a parachute ahead of the truck.
public class PassengerDropCarrier : MonoBehaviour
{
    const float FlightSpeed = 3f;     // m/s towards -z
    const float FlightEndZ = -15f;
    const float DropDrag = 0.3f;

    public GameObject[] dropPrefabs;
    public GameObject parachutePrefab;
    public Rigidbody trackedBody;
    public GameObject parachute;
    public Rigidbody droppedBody;
    public bool dropped;
    public float forwardSpeedMin;
    public float forwardSpeedMax;
    public float savedDrag;

    void Start()
    {
        if (GameUtil.IsEditorScene())
        {
            Destroy(gameObject);
            return;
        }
        StartCoroutine(Flight());
        GameObject truck = GameObject.Find(GameNames.Objects.Truck);
        if (truck != null)
            trackedBody = truck.rigidbody;
    }

    public IEnumerator Flight()
    {
        while (true)
        {
            Vector3 position = transform.position;
            if (position.z > FlightEndZ)
                transform.position = new Vector3(position.x, position.y, (float)(position.z - FlightSpeed * (double)Time.deltaTime));
            if (!dropped && transform.position.z < 0f)
            {
                dropped = true;
                Drop();
            }
            yield return null;
        }
    }

    public void Drop()
    {
        Camera main = Camera.main;
        if (main == null || dropPrefabs == null || dropPrefabs.Length == 0)
        {
            Debug.LogWarning("PassengerDropCarrier.Drop: no camera or nothing to drop on " + name);
            return;
        }
        Vector3 p = main.ViewportToWorldPoint(new Vector3(0.5f, 1.0f, main.transform.position.x));
        p.x -= 3f;
        GameObject instance = (GameObject)Instantiate(dropPrefabs[Random.Range(0, dropPrefabs.Length)], p, Quaternion.identity);
        droppedBody = instance.rigidbody;
        if (droppedBody != null)
        {
            float carried = trackedBody != null ? trackedBody.velocity.z : 0f;
            droppedBody.velocity = new Vector3(0f, 0f, carried + Random.Range(forwardSpeedMin, forwardSpeedMax));
            savedDrag = droppedBody.drag;
            droppedBody.drag = DropDrag;
        }
        if (parachutePrefab != null)
        {
            parachute = (GameObject)Instantiate(parachutePrefab, p, Quaternion.Euler(270f, 270f, 0f));
            parachute.transform.parent = instance.transform;
        }
        Immigrant passenger = (Immigrant)instance.GetComponent(typeof(Immigrant));
        if (passenger != null)
        {
            GameObject parent = GameObject.Find(GameNames.Objects.Passengers);
            if (parent != null)
                instance.transform.parent = parent.transform;
            if (droppedBody != null)
                droppedBody.AddTorque(new Vector3(Random.Range(-5, 5), 0f, 0f), 0);
        }
        // A sinking platform dropped from the air sinks twice as fast as one placed in the level.
        SinkingPlatform sinking = (SinkingPlatform)instance.GetComponent(typeof(SinkingPlatform));
        if (sinking != null)
            sinking.sinkRate *= 2f;
    }

    void OnTriggerEnter(Collider other)
    {
        if (other == null)
            return;
        Debug.Log(other.name);
        if (other.name == GameNames.Objects.ParachuteRelease)
        {
            if (parachute != null)
                Destroy(parachute);
            if (droppedBody != null)
                droppedBody.drag = savedDrag;
        }
    }
}

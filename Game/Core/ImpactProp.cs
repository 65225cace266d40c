using MirelEngine;

// A prop that shatters when the truck or a passenger hits it hard enough: a burst of particles, a
// sound, a push on what hit it, and the prop turns into a hidden trigger.
public class ImpactProp : MonoBehaviour
{
    const float TruckSlowdown = 0.3f;        // of the truck's speed along the track
    const float PassengerForceShare = 0.03f;
    const float UpwardsModifier = 3.0f;

    public GameObject effectPrefab;
    public AudioClip impactClip;
    public Rigidbody body;
    public float threshold;                  // relative speed, metres per second
    public float force;
    public float radius;
    public Vector3 savedEuler;

    bool subscribedToEditor;

    void Start()
    {
        savedEuler = transform.localEulerAngles;
        body = rigidbody;
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    void OnCollisionEnter(Collision collision)
    {
        if (collision == null || collision.gameObject == null)
            return;
        int layer = collision.gameObject.layer;
        bool passenger = layer == Layers.Passenger;
        if (layer != Layers.Truck && !passenger)
            return;
        ContactPoint[] contacts = collision.contacts;
        if (!(collision.relativeVelocity.magnitude > threshold) || contacts == null || contacts.Length == 0)
            return;
        if (effectPrefab != null)
        {
            GameObject burst = (GameObject)Object.Instantiate(effectPrefab, transform.position, Quaternion.identity);
            ParticleEmitter emitter = burst.particleEmitter;
            if (emitter != null)
                emitter.Emit();
        }
        if (collider != null)
            collider.isTrigger = true;
        if (renderer != null)
            renderer.enabled = false;
        Rigidbody other = collision.rigidbody;
        if (other != null && !passenger)
        {
            Vector3 velocity = other.velocity;
            velocity.z = (float)((double)velocity.z * TruckSlowdown);
            other.velocity = velocity;
        }
        SoundManager sounds = SoundManager.Instance;
        if (sounds != null && impactClip != null)
            sounds.Play(impactClip, Random.Range(0.5f, 0.75f), Random.Range(0.5f, 1.5f));
        if (other != null)
            other.AddExplosionForce(passenger ? (float)((double)PassengerForceShare * force) : force, contacts[0].point, radius,
                                    UpwardsModifier);
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (body == null)
            body = rigidbody;
        if (editing)
        {
            if (collider != null)
                collider.isTrigger = false;
            if (renderer != null)
                renderer.enabled = true;
            if (body != null)
            {
                body.velocity = Vector3.zero;
                body.angularVelocity = Vector3.zero;
            }
            transform.localPosition = Vector3.zero;
            transform.localEulerAngles = savedEuler;
            if (body != null)
                body.isKinematic = true;
            return;
        }
        if (body != null)
        {
            body.isKinematic = false;
            body.WakeUp();
        }
    }
}

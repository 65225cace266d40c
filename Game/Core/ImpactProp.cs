using MirelEngine;

// A prop that shatters when the truck or a passenger hits it hard enough.
public class ImpactProp : MonoBehaviour
{
    public GameObject effectPrefab;
    public AudioClip impactClip;
    public Rigidbody body;
    public float threshold;
    public float force;
    public float radius;
    public Vector3 savedEuler;

    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("ImpactProp", "OnPlayModeChanged"); }
}

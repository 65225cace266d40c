using MirelEngine;

// A passenger: a loose body pressed onto the truck's bed and kept upright while aboard, lost when
// it falls, lies still, hits the ground or touches a lost passenger off the truck.
public class Immigrant : MonoBehaviour
{
    public static float AboardForce = 8.0f;
    public static float UprightSpring = 0.4f;
    public static float UprightDamper = 0.1f;

    public Renderer indicator;        // shown while off the truck; may be null
    public Transform cachedTransform;
    public Rigidbody cachedBody;
    public bool inPlay = true;
    public bool aboard = true;
    public int variant;               // index into the level progress's loss voices
    public Vector3 startPosition;
    public Quaternion startRotation;
    public float stillTime;
    public float checkInterval = 0.1f;
    public float lastCheckTime;
    public float lossSoundInterval;   // seconds
    public float leftBedTime = float.MaxValue;

    public virtual void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("Immigrant", "OnPlayModeChanged"); }
    public void SetAboard(bool aboard) { throw Unbuilt.Member("Immigrant", "SetAboard"); }
    public void Lose() { throw Unbuilt.Member("Immigrant", "Lose"); }
}

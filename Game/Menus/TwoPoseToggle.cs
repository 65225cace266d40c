using MirelEngine;

// Switches its object between two poses (local position and scale); the 3D level list uses it
// to give a row element its selected and plain looks.
public class TwoPoseToggle : MonoBehaviour
{
    public Transform cachedTransform;
    public bool state;            // false until switched on once: the scene pose stays until then
    public Vector3 positionA;     // local position while on
    public Vector3 scaleA;        // local scale while on
    public Vector3 positionB;     // local position while off
    public Vector3 scaleB;        // local scale while off

    void Awake()
    {
        cachedTransform = transform;
    }

    // Returns whether the pose changed; asking for the current state changes nothing.
    public bool SetState(bool on)
    {
        if (on == state)
            return false;
        state = on;
        // A toggle switched before its Awake ran (an inactive prefab copy) still finds itself.
        if (cachedTransform == null)
            cachedTransform = transform;
        cachedTransform.localPosition = on ? positionA : positionB;
        cachedTransform.localScale = on ? scaleA : scaleB;
        return true;
    }
}

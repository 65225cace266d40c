using MirelEngine;

// Removes itself off iOS devices.
public class IOSOnlyComponent : MonoBehaviour
{
    public Object referenceA;
    public Object referenceB;
}

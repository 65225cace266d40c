using MirelEngine;

// Removes itself off iOS devices.
public class IOSOnlyComponent : MonoBehaviour
{
    public Object referenceA;
    public Object referenceB;

    void Start()
    {
        if (!DeviceInfo.IsIOSDevice())
            Destroy(this);
    }
}

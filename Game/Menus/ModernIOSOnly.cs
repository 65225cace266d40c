using MirelEngine;

// Keeps its object only on newer iOS devices.
public class ModernIOSOnly : MonoBehaviour
{
    void Start()
    {
        if (DeviceInfo.IsOldDevice() || !DeviceInfo.IsIOSDevice())
            Destroy(gameObject);
    }
}

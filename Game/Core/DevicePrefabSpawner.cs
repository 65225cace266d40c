using MirelEngine;

// Places the small-phone prefab or the default one at its position on start.
public class DevicePrefabSpawner : MonoBehaviour
{
    public GameObject prefabDefault;
    public GameObject prefabSmallPhone;

    void Start()
    {
        GameObject prefab = DeviceInfo.GetDeviceType() == 1 ? prefabSmallPhone : prefabDefault;
        Instantiate(prefab, transform.position, Quaternion.identity);
    }
}

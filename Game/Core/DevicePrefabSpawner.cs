using MirelEngine;

// Places the small-phone prefab or the default one at its position on start.
public class DevicePrefabSpawner : MonoBehaviour
{
    public GameObject prefabDefault;
    public GameObject prefabSmallPhone;
}

using System.Collections;
using MirelEngine;

// Places two prefabs on mobile devices shortly after start, then removes itself.
public class MobileSpawner : MonoBehaviour
{
    public GameObject prefabA;
    public GameObject prefabB;

    IEnumerator Start()
    {
        int platform = Application.platform;
        if (platform == 8 || platform == 11)
        {
            Debug.Log("MobileSpawner: placing the mobile pieces");
            yield return new WaitForSeconds(0.6f);
            Instantiate(prefabA, prefabA.transform.position, prefabA.transform.rotation);
            Instantiate(prefabB, prefabB.transform.position, prefabB.transform.rotation);
        }
        Destroy(this);
    }
}

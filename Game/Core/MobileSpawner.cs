using System.Collections;
using MirelEngine;

// Places two prefabs on mobile devices shortly after start, then removes itself.
public class MobileSpawner : MonoBehaviour
{
    public GameObject prefabA;
    public GameObject prefabB;
}

using MirelEngine;

namespace MirelGameTests
{
    // Two behaviours whose scripts carry execution orders (the late one +50, the early one -50,
    // and the late one first in the scene's file): each logs its Awake, its Start and its first two
    // Updates, so that a test sees in which order the engine calls them.
    public class LateOrderProbe : MonoBehaviour
    {
        int updates;

        void Awake() { Debug.Log("ExecutionOrder Late Awake"); }
        void Start() { Debug.Log("ExecutionOrder Late Start"); }
        void Update()
        {
            if (updates++ < 2)
                Debug.Log("ExecutionOrder Late Update");
        }
    }

    public class EarlyOrderProbe : MonoBehaviour
    {
        int updates;

        void Awake() { Debug.Log("ExecutionOrder Early Awake"); }
        void Start() { Debug.Log("ExecutionOrder Early Start"); }
        void Update()
        {
            if (updates++ < 2)
                Debug.Log("ExecutionOrder Early Update");
        }
    }
}

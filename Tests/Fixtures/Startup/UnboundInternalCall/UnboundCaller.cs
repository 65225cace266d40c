using MirelEngine;

namespace MirelStartupTests
{
    // Calls the unbound internal call as soon as it runs; a start-up that checks its bindings never
    // gets this far.
    public class UnboundCaller : MonoBehaviour
    {
        void Start()
        {
            Debug.Log("UnboundCaller got " + StartupProbe.UnboundProbe());
        }
    }
}

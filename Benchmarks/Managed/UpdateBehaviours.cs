using MirelEngine;

namespace MirelBench
{
    // The cheapest possible script: what remains is the cost of the call itself.
    public class EmptyUpdate : MonoBehaviour
    {
        public void Update() { }
    }
}

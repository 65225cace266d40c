using System.Collections;
using MirelEngine;

namespace MirelBench
{
    // The cheapest possible script: what remains is the cost of the call itself.
    public class EmptyUpdate : MonoBehaviour
    {
        public void Update() { }
    }

    // A coroutine that resumes every frame and does nothing else.
    public class EveryFrameCoroutine : MonoBehaviour
    {
        public IEnumerator Loop()
        {
            while (true)
                yield return null;
        }
    }
}

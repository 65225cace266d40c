using System.Collections;
using MirelEngine;

namespace MirelBench
{
    // The cheapest possible script: what remains is the cost of the call itself.
    public class EmptyUpdate : MonoBehaviour
    {
        public void Update() { }
    }

    // The three per-frame slots, each empty, reachable both through the engine's method cache and
    // through an interface from managed code.
    public interface IFrameSlots
    {
        void Update();
        void LateUpdate();
        void FixedUpdate();
    }

    public class EmptySlots : MonoBehaviour, IFrameSlots
    {
        public void Update() { }
        public void LateUpdate() { }
        public void FixedUpdate() { }
    }

    // The managed baseline: a plain loop calling the same methods through the interface.
    public static class InterfaceLoop
    {
        public static void RunUpdate(IFrameSlots[] targets)
        {
            for (int i = 0; i < targets.Length; i++)
                targets[i].Update();
        }

        public static void RunLateUpdate(IFrameSlots[] targets)
        {
            for (int i = 0; i < targets.Length; i++)
                targets[i].LateUpdate();
        }

        public static void RunFixedUpdate(IFrameSlots[] targets)
        {
            for (int i = 0; i < targets.Length; i++)
                targets[i].FixedUpdate();
        }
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

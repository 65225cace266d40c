using System.Collections;
using MirelEngine;

namespace MirelTests
{
    // Script classes whose message methods the per-script cache must accept or refuse.
    public class PlainStart : MonoBehaviour
    {
        void Start() { }
        void Update() { }
        void OnEnable() { }
    }

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start() { yield return null; }
    }

    public class WrongSignatures : MonoBehaviour
    {
        void Update(int frame) { }
        IEnumerator OnGUI() { yield return null; }
        void OnCollisionEnter(int collision) { }
        void OnLevelWasLoaded(int level, int again) { }
        void OnAudioFilterRead(float[] data) { }
    }

    public class MessageHandlersShapes : MonoBehaviour
    {
        void OnJointBreak(float force) { }
        void OnLevelWasLoaded(object level) { }
        void OnTriggerEnter(object other) { }
        void OnCollisionExit() { }
        void OnAudioFilterRead(float[] data, int channels) { }
    }

    public class HiddenBase : MonoBehaviour
    {
        public void Update() { }
        public void LateUpdate() { }
    }

    public class HidingDerived : HiddenBase
    {
        public new void Update() { }
    }

    public abstract class AbstractScript : MonoBehaviour
    {
        void Update() { }
    }

    public class GenericScript<T> : MonoBehaviour
    {
        void Update() { }
    }

    public class AssetScript : ScriptableObject
    {
        void OnEnable() { }
    }

    public class NotAScript
    {
        void Update() { }
    }
}

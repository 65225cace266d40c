using MirelEngine;

// Pulses its scale up and down by a factor.
public class PulseScale : MonoBehaviour
{
    public float factor = 1.1f;

    void Start()
    {
        TweenEngine.StartTransformTweenB(gameObject, TweenEngine.MakeArgs(
            "scale", transform.localScale * factor, "time", 0.5f,
            "looptype", TweenEngine.LoopType.pingPong, "easetype", TweenEngine.EaseType.easeInCubic));
    }
}

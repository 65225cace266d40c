using MirelEngine;

// Slow motion and pause: the engine's time scale with the physics step kept proportional to it.
public class TimeScaleControl : MonoBehaviour
{
    public static float baseFixedStep = 0.025f;   // seconds at time scale 1

    public static void SetTimeScale(float scale) { throw Unbuilt.Member("TimeScaleControl", "SetTimeScale"); }
    public static void Pause() { throw Unbuilt.Member("TimeScaleControl", "Pause"); }
    public static void ResetTimeScale() { throw Unbuilt.Member("TimeScaleControl", "ResetTimeScale"); }
}

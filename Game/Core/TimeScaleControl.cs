using MirelEngine;

// Slow motion and pause: the engine's time scale with the physics step kept proportional to it.
public class TimeScaleControl : MonoBehaviour
{
    public static float baseFixedStep = 0.025f;   // seconds at time scale 1

    public static void SetTimeScale(float scale)
    {
        if (Mathf.Approximately(scale, 0f))
        {
            // The engine keeps the step at its floor of 0.0001 s.
            Time.timeScale = 0f;
            Time.fixedDeltaTime = 0f;
            return;
        }
        Time.timeScale = scale;
        Time.fixedDeltaTime = (float)((double)baseFixedStep / (1.0 / (double)Time.timeScale));
    }

    public static void Pause() { Time.timeScale = 0f; }

    public static void ResetTimeScale()
    {
        Time.timeScale = 1f;
        Time.fixedDeltaTime = 0.025f;
    }
}

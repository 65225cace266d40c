using System.Collections;
using MirelEngine;

namespace MirelTests
{
    // The demo scenes' probe: at the end of every frame, after the GUI, the frame's time scale;
    // and the engine's pause messages.
    public class DemoScreensProbe : MonoBehaviour
    {
        int frame;

        IEnumerator Start()
        {
            while (true)
            {
                yield return new WaitForEndOfFrame();
                ++frame;
                Debug.Log("DemoProbe " + frame + " timeScale " + Time.timeScale.ToString(System.Globalization.CultureInfo.InvariantCulture));
            }
        }

        void OnApplicationPause(bool paused)
        {
            Debug.Log("DemoProbe pause " + (paused ? "true" : "false"));
        }
    }
}

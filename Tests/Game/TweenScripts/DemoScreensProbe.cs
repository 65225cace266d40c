using System.Collections;
using MirelEngine;

namespace MirelTests
{
    // The demo scenes' probe: whether the detached plug-in manager was made below the kit's host
    // (by its listener, enabled before any Start); at the end of every frame, after the GUI, the
    // frame's time scale; and the engine's pause messages.
    public class DemoScreensProbe : MonoBehaviour
    {
        int frame;

        IEnumerator Start()
        {
            Transform host = PluginManagerBase.GetHostObject().transform;
            Debug.Log("DemoProbe detached " + (host.Find("DetachedPluginManager") != null ? "made" : "none"));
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

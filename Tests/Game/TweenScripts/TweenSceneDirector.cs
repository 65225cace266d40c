using System.Collections;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the TweenFades scene. At its start: a float tween 0 -> 10 (easeInOutQuad,
    // 0.5 s) whose updates it logs with the game time, a colour tween of a light to white and a
    // volume tween of its own looping tone from 0 to 1 (linear, 0.5 s). Once all three have
    // completed it adds the screen fade and fades it over 0.3 s to the tint alpha 0.25, which the
    // GUI texture shader doubles to half cover; it logs the listed tweens at every completion and
    // each frame's fade alpha.
    public class TweenSceneDirector : MonoBehaviour
    {
        int completed;
        bool fading;
        Light lamp;

        void Start()
        {
            GameObject lampObject = new GameObject("Lamp");
            lamp = (Light)lampObject.AddComponent(typeof(Light));
            lamp.color = new Color(0, 0, 0, 1);
            TweenEngine.StartValueTween(gameObject, TweenEngine.MakeArgs(
                "from", 0f, "to", 10f, "time", 0.5f, "easetype", "easeInOutQuad",
                "onstart", "FloatStarted", "onupdate", "FloatUpdated", "oncomplete", "Completed", "oncompleteparams", "float"));
            TweenEngine.StartColorToTween(lampObject, TweenEngine.MakeArgs(
                "color", new Color(1, 1, 1, 1), "time", 0.4f, "oncomplete", "Completed", "oncompletetarget", gameObject,
                "oncompleteparams", "colour"));
            TweenEngine.StartAudioToTween(gameObject, TweenEngine.MakeArgs(
                "volume", 1f, "time", 0.5f, "oncomplete", "Completed", "oncompleteparams", "audio", "onstart", "AudioStarted"));
        }

        void FloatStarted() { Log("start " + Text(Time.time)); }

        void AudioStarted() { Log("audiostart " + Text(Time.time)); }

        void FloatUpdated(object value) { Log("update " + Text((float)value) + " " + Text(Time.time)); }

        void Completed(object which)
        {
            Log("complete " + which + " listed " + TweenEngine.CountAllEverywhere().ToString(CultureInfo.InvariantCulture));
            if ((string)which == "fade")
                return;
            if ((string)which == "colour" && !lamp.color.Equals(new Color(1, 1, 1, 1)))
                Log("colour missed its end");
            if (++completed == 3)
            {
                TweenEngine.ScreenFadeAdd();
                TweenEngine.StartScreenFadeToTween(TweenEngine.MakeArgs(
                    "amount", 0.25f, "time", 0.3f, "oncomplete", "Completed", "oncompletetarget", gameObject, "oncompleteparams", "fade"));
                fading = true;
            }
        }

        void LateUpdate()
        {
            if (fading)
                Log("alpha " + Text(GameObject.Find("TweenEngine Screen Fade").guiTexture.color.a) + " listed " +
                    TweenEngine.CountAllEverywhere().ToString(CultureInfo.InvariantCulture));
        }

        static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static void Log(string line)
        {
            Debug.Log("Tween " + line);
        }
    }
}

using System.Collections;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the TweenFades scene. Its first load only leaves: it launches tweens that
    // would run for seconds (one waiting out its delay, one looping, one on an object of its own)
    // and at its third frame loads the scene again, after which it logs how many tweens are
    // still listed. In the scene loaded anew, at its fourth frame: a float tween 0 -> 10
    // (easeInOutQuad, 0.5 s) whose updates it logs with the game time, a colour tween of a light
    // to white, a volume tween of its own looping tone from 0 to 1 (linear, 0.5 s), and colour
    // tweens of a GUI text with the built-in font's material and of an object with both a GUI
    // texture and a GUI text (the texture takes the colour). Once all five have completed it
    // adds the screen fade and fades it over 0.3 s to the tint alpha 0.25, which the GUI texture
    // shader doubles to half cover; it logs the listed tweens at every completion, the text's
    // material colour each frame and each frame's fade alpha.
    public class TweenSceneDirector : MonoBehaviour
    {
        static readonly Color kTextEnd = new Color(0.2f, 0.4f, 0.6f, 0.8f);
        static bool s_Switched;   // the scene was loaded a second time

        int completed;
        int frame;
        bool leaving;
        bool fading;
        bool textDone;
        Light lamp;
        GUIText label;
        GameObject badge;

        void Start()
        {
            if (!s_Switched)
            {
                LaunchTweensThatOutliveTheScene();
                return;
            }
            Log("switched listed " + Count());
        }

        // The clock stands still for the frames right after a load, so the show waits for them
        // to pass: the float updates are checked against the game time.
        void BeginTheShow()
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

            // Neither is drawn (the shot stays the fade's alone); the tweens read and write them all
            // the same. The text takes its material from the built-in font.
            GameObject labelObject = new GameObject("Label");
            label = (GUIText)labelObject.AddComponent(typeof(GUIText));
            label.enabled = false;
            Log("textfrom " + Text(label.material.color));
            badge = new GameObject("Badge");
            GUITexture badgeTexture = (GUITexture)badge.AddComponent(typeof(GUITexture));
            GUIText badgeText = (GUIText)badge.AddComponent(typeof(GUIText));
            badgeTexture.enabled = false;
            badgeText.enabled = false;
            Log("badgefrom " + Text(badgeTexture.color) + " text " + Text(badgeText.material.color));
            TweenEngine.StartColorToTween(labelObject, TweenEngine.MakeArgs(
                "color", kTextEnd, "time", 0.4f, "easetype", "linear", "oncomplete", "Completed",
                "oncompletetarget", gameObject, "oncompleteparams", "text"));
            TweenEngine.StartColorToTween(badge, TweenEngine.MakeArgs(
                "color", kTextEnd, "time", 0.3f, "oncomplete", "Completed", "oncompletetarget", gameObject,
                "oncompleteparams", "badge"));
        }

        // Tweens of every kind of waiting: running, waiting out a delay, looping, and on an object
        // the scene made at run time.
        void LaunchTweensThatOutliveTheScene()
        {
            leaving = true;
            GameObject other = new GameObject("Leaving");
            Light light = (Light)other.AddComponent(typeof(Light));
            light.color = new Color(0, 0, 0, 1);
            TweenEngine.StartValueTween(gameObject, TweenEngine.MakeArgs(
                "from", 0f, "to", 1f, "time", 5f, "onupdate", "LeavingUpdated"));
            TweenEngine.StartAudioToTween(gameObject, TweenEngine.MakeArgs("volume", 0f, "time", 5f, "delay", 5f));
            TweenEngine.StartColorToTween(other, TweenEngine.MakeArgs(
                "color", new Color(1, 1, 1, 1), "time", 0.1f, "looptype", "pingPong"));
            TweenEngine.StartValueTween(other, TweenEngine.MakeArgs(
                "from", 0f, "to", 1f, "time", 5f, "onupdate", "LeavingUpdated", "onupdatetarget", gameObject));
        }

        void LeavingUpdated(object value) { }

        void Update()
        {
            ++frame;
            if (!leaving && frame == 4)
                BeginTheShow();
            if (!leaving || frame != 3)
                return;
            Log("switching listed " + Count());
            s_Switched = true;
            Application.LoadLevel(0);
        }

        void FloatStarted() { Log("start " + Text(Time.time)); }

        void AudioStarted() { Log("audiostart " + Text(Time.time)); }

        void FloatUpdated(object value) { Log("update " + Text((float)value) + " " + Text(Time.time)); }

        void Completed(object which)
        {
            Log("complete " + which + " listed " + Count());
            if ((string)which == "fade")
                return;
            if ((string)which == "colour" && !lamp.color.Equals(new Color(1, 1, 1, 1)))
                Log("colour missed its end");
            if ((string)which == "text")
            {
                textDone = true;
                Log("textend " + Text(label.material.color));
            }
            if ((string)which == "badge")
                Log("badgeend " + Text(badge.guiTexture.color) + " text " + Text(badge.guiText.material.color));
            if (++completed == 5)
            {
                TweenEngine.ScreenFadeAdd();
                TweenEngine.StartScreenFadeToTween(TweenEngine.MakeArgs(
                    "amount", 0.25f, "time", 0.3f, "oncomplete", "Completed", "oncompletetarget", gameObject, "oncompleteparams", "fade"));
                fading = true;
            }
        }

        void LateUpdate()
        {
            if (label && !textDone)
                Log("text " + Text(label.material.color) + " at " + Text(Time.time));
            if (fading)
                Log("alpha " + Text(GameObject.Find("TweenEngine Screen Fade").guiTexture.color.a) + " listed " +
                    Count());
        }

        static string Count() { return TweenEngine.CountAllEverywhere().ToString(CultureInfo.InvariantCulture); }

        static string Text(Color c) { return Text(c.r) + " " + Text(c.g) + " " + Text(c.b) + " " + Text(c.a); }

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

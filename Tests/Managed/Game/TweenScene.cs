using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Whole player-loop frames on the host's manual clock, the log as the engine writes it, and
    // the native objects scripts cannot make themselves.
    internal static class Frames
    {
        // The cursor changes scripts asked for since the last take: "1" shown, "0" hidden.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string TakeCursorSteps();
        // A joint's angular X drive as "mode spring damper", "none" without a joint.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string AngularXDriveOf(ConfigurableJoint joint);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ForceOf(ConstantForce push, out Vector3 force);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Run(int count, double seconds);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WatchLog();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnwatchLog();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int WatchedErrors();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int WatchedWarnings();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string WatchedMessages();
        // A renderer whose `count` materials each have _Color and _SpecColor set to the colour.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject MakeRendererObject(int count, float r, float g, float b, float a);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetScreen(int width, int height);
        // The primary pointer (mouse button 0, the first touch) held or not at a screen point; a
        // change of `held` is the next frame's down or up.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetPointer(bool held, float x, float y);
        // A key (its KeyCode number) held or not; a change is the next frame's key down or up.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetKey(int key, bool held);
        // The platform code Application.platform answers and the model iPhone.generation reads.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetDevice(int platformCode, string model);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RegisterLayer(int index, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RegisterTag(int tag, string name);
        // The layer table back to the built-in layers (tags kept), and back as it was before the
        // first clear.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearLayers();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RestoreLayers();
        // Application.loadedLevelName answers the name from now on.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLoadedLevelName(string name);
        // The shared random sequence continues from the state start-up seeding gives `seed`.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetRandomSeed(int seed);
        // The gizmo colours and lines drawn since the last reset: "color r g b a", "line x y z x y z".
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetGizmos();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string RecordedGizmos();
        // How a texture is stored: "format F levels L readable R" ("none" for no texture).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string TextureLayout(Texture2D texture);
        // One stored pixel of the top level; false where there is none to read.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TexturePixel(Texture2D texture, int x, int y, out Color color);
        // The texture a GUI texture draws.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Texture2D TextureOf(GUITexture element);
        // The shell's one on-screen keyboard.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardType(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardReset();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool KeyboardActive();
        // A GUI pass of the event around the test's own code (a stand-in script's OnGUI).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GUIBeginPass(int type, float x, float y, int keyCode, int character);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIEndPass();
        // The one-shot sounds a source has playing.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int OneShotsOf(AudioSource source);
    }

    // The objects of one test and the state a tween test leaves behind: every object it made
    // goes, and with it every tween table; the clock runs at normal speed again.
    internal sealed class TweenScene : IDisposable
    {
        readonly List<GameObject> m_Made = new List<GameObject>();

        public TweenScene()
        {
            Time.timeScale = 1;
            TweenProbe.Reset();
            // Lets the destruction of an earlier test's objects and the clock's first frames pass.
            Frames.Run(2, 0.1);
        }

        public GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        public GameObject Adopt(GameObject made)
        {
            m_Made.Add(made);
            return made;
        }

        // An object whose probe records the callbacks it receives.
        public GameObject MakeProbed(string name)
        {
            GameObject made = Make(name);
            made.AddComponent(typeof(TweenProbe));
            return made;
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            TweenEngine.ScreenFadeDestroy();
            Time.timeScale = 1;
            Frames.Run(1, 0.1);
        }

        public static TweenEngine[] Tweens(GameObject target)
        {
            Component[] found = target.GetComponents(typeof(TweenEngine));
            TweenEngine[] tweens = new TweenEngine[found.Length];
            for (int i = 0; i < found.Length; ++i)
                tweens[i] = (TweenEngine)found[i];
            return tweens;
        }

        public static TweenEngine Tween(GameObject target)
        {
            return (TweenEngine)target.GetComponent(typeof(TweenEngine));
        }

        public static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }
    }

    // The receiver of tween callbacks: what arrived, in order, with the game time and the
    // number of listed tweens at that moment.
    public class TweenProbe : MonoBehaviour
    {
        public struct Received
        {
            public string name;
            public string receiver;
            public object value;
            public float time;
            public int listed;
        }

        public static List<Received> received = new List<Received>();

        public static void Reset()
        {
            received.Clear();
        }

        void Record(string name, object value)
        {
            Received entry;
            entry.name = name;
            entry.receiver = gameObject.name;
            entry.value = value;
            entry.time = Time.time;
            entry.listed = TweenEngine.CountAllEverywhere();
            received.Add(entry);
        }

        public void TweenStarted() { Record("start", null); }
        public void TweenUpdated(object value) { Record("update", value); }
        public void TweenCompleted() { Record("complete", null); }
        public void TweenCompletedWith(object value) { Record("complete", value); }

        public static List<Received> Named(string name)
        {
            return received.FindAll(entry => entry.name == name);
        }

        public static List<float> Updates()
        {
            List<float> values = new List<float>();
            foreach (Received entry in received)
                if (entry.name == "update")
                    values.Add((float)entry.value);
            return values;
        }

        public static string Names()
        {
            List<string> names = new List<string>();
            string last = null;
            foreach (Received entry in received)
                if (entry.name != last)
                {
                    names.Add(entry.name);
                    last = entry.name;
                }
            return string.Join(",", names.ToArray());
        }
    }
}

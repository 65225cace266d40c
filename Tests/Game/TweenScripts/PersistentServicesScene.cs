using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // The first scene of the PersistentServices data, beside a sound manager with a pool of one and
    // a notifier: at its second update it plays the blip twice through the sound manager (the pool
    // grows to two), subscribes to the notifier and remembers the manager, its pool and the
    // notifier; at its fourth it loads the second scene, whose probe checks what came across.
    public class PersistentServicesDirector : MonoBehaviour
    {
        public AudioClip blip;

        public static SoundManager sounds;
        public static List<AudioSource> pool;
        public static GlobalNotifier notifier;
        public static int notified;

        int frame;   // of this script's updates, from 1

        void Update()
        {
            ++frame;
            if (frame == 2)
            {
                sounds = SoundManager.Instance;
                sounds.Play(blip);
                sounds.Play(blip);
                pool = new List<AudioSource>(sounds.pool);
                notifier = GlobalNotifier.Instance;
                notifier.Notified += OnNotified;
                Log("first scene pool " + Text(pool.Count) + " notifier on " + notifier.gameObject.name);
            }
            else if (frame == 4)
            {
                Log("loading the second scene");
                Application.LoadLevel(1);
            }
        }

        static void OnNotified() { ++notified; }

        public static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }

        public static void Log(string line) { Debug.Log("Persistent " + line); }
    }

    // The second scene's probe, beside a later sound manager (a pool of three) and a later notifier
    // that the first ones must turn away. At its second update, when the turned-away parts are
    // gone, it logs what serves now; it stops the pool's sources, and at its third update plays
    // once more and logs which source took it; then it calls the notifier's subscribers as a
    // raise would.
    public class PersistentServicesProbe : MonoBehaviour
    {
        int frame;

        void Update()
        {
            ++frame;
            SoundManager sounds = SoundManager.Instance;
            List<AudioSource> before = PersistentServicesDirector.pool;
            if (frame == 2)
            {
                bool samePool = sounds.pool.Count == before.Count;
                for (int i = 0; samePool && i < before.Count; ++i)
                    samePool = before[i] != null && sounds.pool[i] == before[i];
                GameObject late = GameObject.Find("Late Sounds");
                Log("in " + Application.loadedLevelName + " same manager " + (sounds == PersistentServicesDirector.sounds) +
                    " managers " + Text(Object.FindObjectsOfType(typeof(SoundManager)).Length) + " same pool " + samePool +
                    " sources " + Text(Object.FindObjectsOfType(typeof(AudioSource)).Length));
                Log("late sounds object " + (late != null) + " keeps a manager " +
                    (late != null && late.GetComponent(typeof(SoundManager)) != null));
                Log("same notifier " + (GlobalNotifier.Instance == PersistentServicesDirector.notifier) + " notifiers " +
                    Text(Object.FindObjectsOfType(typeof(GlobalNotifier)).Length) + " late notifier object " +
                    (GameObject.Find("Late Notifier") != null));
                foreach (AudioSource source in sounds.pool)
                    source.Stop();
            }
            else if (frame == 3)
            {
                AudioSource played = sounds.PlayClip(before[0].clip, false, 1f, 1f);
                Log("played on the first pooled source " + (played == before[0]) + " pool " + Text(sounds.pool.Count));
                FieldInfo field = typeof(GlobalNotifier).GetField("Notified", BindingFlags.NonPublic | BindingFlags.Instance);
                GlobalNotifier.NotifiedHandler subscribers = (GlobalNotifier.NotifiedHandler)field.GetValue(GlobalNotifier.Instance);
                if (subscribers != null)
                    subscribers();
                Log("notified " + Text(PersistentServicesDirector.notified));
            }
        }

        static string Text(int value) { return PersistentServicesDirector.Text(value); }

        static void Log(string line) { PersistentServicesDirector.Log(line); }
    }
}

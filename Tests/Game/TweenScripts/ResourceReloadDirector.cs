using System;
using System.Collections;
using MirelEngine;

namespace MirelTests
{
    // The ResourceReload scene's director: the built-in first level's text, loaded by its resource
    // path, with every reference dropped, the managed heap collected and the scene loaded again (the
    // load's clean-up sweeps the unused assets), must load again by the same path, as the same
    // asset with the same text; once at once and once more after 30 s of game time. Each load logs
    // "ResourceReload <phase> id <instance id> length <characters> same <true|false>", then "done".
    public class ResourceReloadDirector : MonoBehaviour
    {
        public const string LevelPath = "Levels/Tutorial01";

        // Kept across the scene loads: the phase, and what the first load found (no asset reference).
        static int s_Phase;
        static string s_FirstText;

        IEnumerator Start()
        {
            switch (s_Phase++)
            {
            case 0:
                s_FirstText = Report("first");
                DropEverything();
                Application.LoadLevel(0);
                break;
            case 1:
                Report("after the sweep");
                DropEverything();
                yield return new WaitForSeconds(30f);
                DropEverything();
                Application.LoadLevel(0);
                break;
            default:
                Report("after 30 s");
                Debug.Log("ResourceReload done");
                break;
            }
        }

        // Loads the text in a frame of its own, so that no reference to the asset stays behind on
        // the coroutine's stack; returns its text.
        static string Report(string phase)
        {
            TextAsset asset = Resources.Load(LevelPath, typeof(TextAsset)) as TextAsset;
            if (asset == null)
            {
                Debug.Log("ResourceReload " + phase + " missing");
                return null;
            }
            string text = asset.text;
            Debug.Log("ResourceReload " + phase + " id " + asset.GetInstanceID() + " length " + text.Length + " same " +
                      (s_FirstText == null || s_FirstText == text ? "true" : "false"));
            return text;
        }

        // Every wrapper nobody holds is collected and its finaliser has run.
        static void DropEverything()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
        }
    }
}

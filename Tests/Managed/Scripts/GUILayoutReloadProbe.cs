using System.Reflection;
using MirelEngine;

namespace MirelTests
{
    // A probe of the GUILayoutReload test scene: a GUILayout label and button, and once the level
    // has drawn them the level loads itself again, 100 times; every load makes a new probe with a
    // new instance ID. It logs the number of script layout caches after the first level's repaint
    // and, some twenty frames after the last load, again ("GUILayoutReload first|last <caches>
    // <loads>").
    public class GUILayoutReloadProbe : MonoBehaviour
    {
        const int kLoads = 100;
        static int s_Loads;
        int frames;

        static int CacheCount()
        {
            return (int)typeof(GUILayout).Assembly.GetType("MirelEngine.GUILayoutUtility")
                .GetProperty("scriptCacheCount", BindingFlags.Static | BindingFlags.NonPublic).GetValue(null, null);
        }

        void Update()
        {
            ++frames;
            if (frames < 3)
                return; // this level's GUI is laid out and drawn first
            if (frames == 3 && s_Loads == 0)
                Debug.Log("GUILayoutReload first " + CacheCount() + " " + s_Loads);
            if (s_Loads < kLoads && frames == 3)
            {
                ++s_Loads;
                Application.LoadLevel(0);
            }
            else if (s_Loads == kLoads && frames == 20)
                Debug.Log("GUILayoutReload last " + CacheCount() + " " + s_Loads);
        }

        void OnGUI()
        {
            GUILayout.Label("Level " + s_Loads);
            GUILayout.Button("Again");
        }
    }
}

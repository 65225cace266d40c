using System;
using System.Collections;
using MirelEngine;

namespace MirelTests
{
    // The OnlineArchive scene's director: the menu from its prefab (with the scene's silent level
    // list), the popup layer and the online manager with the service address from the settings
    // file; then the game's online level archiver, given the identifiers of MIREL_ARCHIVE_IDS
    // (comma separated), runs its whole loop. Its fixed waits are game time, so each frame here is
    // held to at least 10 ms of real time for the service's replies to keep up. When the archiver
    // is done (its index is written) the director logs "OnlineArchive done" and the run ends.
    public class OnlineArchiveDirector : MonoBehaviour
    {
        const float Limit = 120;   // real seconds the whole loop may take

        void Awake()
        {
            MenuSystem menu = MenuSystem.Instance;
            PopupGUI popup = PopupGUI.Instance;
            OnlineManager online = OnlineManager.Instance;
            Debug.Log("OnlineArchive menu " + (menu != null) + " popup " + (popup != null) + " manager " + (online != null));
        }

        void Update()
        {
            System.Threading.Thread.Sleep(10);
        }

        IEnumerator Start()
        {
            OnlineManager online = OnlineManager.Instance;
            float end = Time.realtimeSinceStartup + Limit;
            while (!online.ServiceAvailable && Time.realtimeSinceStartup < end)
                yield return null;
            Debug.Log("OnlineArchive service " + online.ServiceAvailable);
            string ids = Environment.GetEnvironmentVariable("MIREL_ARCHIVE_IDS") ?? "";
            GameObject holder = new GameObject("Archiver");
            OnlineLevelArchiver archiver = (OnlineLevelArchiver)holder.AddComponent(typeof(OnlineLevelArchiver));
            archiver.identifiers = ids.Split(',');
            string index = System.IO.Path.Combine(Application.dataPath, OnlineLevelArchiver.IndexFileName);
            while (!System.IO.File.Exists(index) && Time.realtimeSinceStartup < end)
                yield return null;
            Debug.Log("OnlineArchive done " + System.IO.File.Exists(index));
            yield return null;
            Application.Quit();
        }
    }
}

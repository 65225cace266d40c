using System;
using System.Collections;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The OnlineLevels scene's director: it works the game's online manager (made from its
    // prefab, with the service address from the settings file) through the steps of
    // MIREL_TEST_STEPS, logging "OnlineLevels <what>" for each outcome:
    //   upload  a new level from the first template, uploaded; the sign-in it needs comes first
    //   vote    the first level of the newest list, downloaded and given a 4
    //   mine    the player signed in again and the player's levels listed
    //   retry   the level of the upload step uploaded again, and what the store holds of it
    //   hold    the last message stays up and the run goes on to its frame count, each frame
    //           at least 10 ms long, so that the run's last shot shows it
    // then "done", and the run ends (after "hold", when its frames are up).
    public class OnlineLevelsDirector : MonoBehaviour
    {
        const float Limit = 30;   // real seconds any step may take

        bool m_Hold;
        LevelInfo m_Made;
        string m_MadeText;

        void Update()
        {
            if (m_Hold)
                System.Threading.Thread.Sleep(10);
        }

        static void Log(string line)
        {
            Debug.Log("OnlineLevels " + line);
        }

        static bool Message(string text)
        {
            PopupGUI popup = PopupGUI.instance;
            return popup != null && popup.IsMessageVisible() && popup.messageText == text;
        }

        static string Describe(LevelInfo level)
        {
            return level.id + "|" + level.source + "|" + level.author + "|" + level.name + "|" + level.ownership;
        }

        // Frames until the condition holds, or the step's time is up. The limit is kept on the
        // wall clock: under a fixed frame time the engine's clocks follow the frames, and a fast
        // machine runs through 30 of their seconds before the service's stalled request reaches
        // its own timeout, which runs on the wall clock.
        static IEnumerator Until(Func<bool> done)
        {
            System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
            while (!done() && clock.Elapsed.TotalSeconds < Limit)
                yield return null;
        }

        IEnumerator Start()
        {
            PopupGUI popup = PopupGUI.Instance;
            OnlineManager online = OnlineManager.Instance;
            Log("popup " + (popup != null) + " manager " + (online != null));
            yield return StartCoroutine(Until(() => online.ServiceAvailable));
            Log("service " + online.ServiceAvailable);
            string steps = Environment.GetEnvironmentVariable("MIREL_TEST_STEPS") ?? "";
            m_Hold = steps.EndsWith(",hold", StringComparison.Ordinal);
            foreach (string step in steps.Split(','))
            {
                if (step == "upload")
                {
                    online.AddNewLevel(GameNames.Resources.Theme0Template);
                    LevelInfo level = online.currentLevel;
                    m_Made = level;
                    m_MadeText = level.levelText;
                    Log("made " + level.id + " " + level.ownership);
                    online.UploadLevel();
                    yield return StartCoroutine(Until(() => Message(GameNames.Online.UploadSucceeded) || (popup.IsMessageVisible() && !popup.IsBusyVisible())));
                    Log("message " + popup.messageText);
                    Log("uploaded " + Describe(level) + " as " + online.User.Name);
                    if (!m_Hold)
                        popup.SetMessageVisible(false);
                }
                else if (step == "vote")
                {
                    online.DownloadListA(0);
                    yield return StartCoroutine(Until(() => online.receivedLevels != online.myLevels && online.receivedLevels.Count > 0));
                    LevelInfo level = online.receivedLevels.Find(l => l.source != online.User.Id);
                    online.RequestLevel(level);
                    yield return StartCoroutine(Until(() => online.downloadedLevels.Contains(level)));
                    Log("downloaded " + level.id + " " + (level.levelText ?? "").Length);
                    online.SubmitLevelAction(level, 4);
                    yield return StartCoroutine(Until(() => level.GetPrefInt() == 4 || popup.IsMessageVisible()));
                    Log("voted " + level.id + " " + level.GetPrefInt() + " rating " + level.rating);
                }
                else if (step == "retry")
                {
                    online.currentLevel = m_Made;
                    online.UploadLevel();
                    Log("busy " + popup.IsBusyVisible() + " '" + popup.busyText + "'");
                    yield return StartCoroutine(Until(() => popup.IsMessageVisible() && !popup.IsBusyVisible()));
                    Log("message " + popup.messageText);
                    LevelInfo stored = LevelStore.Instance.LoadLevel(m_Made.id);
                    Log("stored " + m_Made.id + " " + (stored != null ? stored.ownership.ToString() : "none") +
                        " text kept " + (stored != null && stored.levelText == m_MadeText));
                }
                else if (step == "mine")
                {
                    online.EnsureSession();
                    yield return StartCoroutine(Until(() => online.IsSignedIn && online.serverMyLevels.Count > 0));
                    Log("signed in " + online.IsSignedIn + " as " + online.User.Name);
                    foreach (LevelInfo level in online.myLevels)
                        Log("mine " + Describe(level));
                }
            }
            Log("done busy " + popup.IsBusyVisible());
            if (m_Hold)
                yield break;
            // Frames on for the last shot, then the run ends.
            yield return null;
            yield return null;
            Application.Quit();
        }
    }
}

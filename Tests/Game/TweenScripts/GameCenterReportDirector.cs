using System.Globalization;
using System.Runtime.InteropServices;
using MirelEngine;

namespace MirelTests
{
    // The GameCenterReport scene's director: on frame 2 it reports three achievements through
    // the Game Center controller; once they are reported it shows the best-time leaderboard, and
    // when a sign-in fails it asks for the leaderboard on the next frame (which signs in again).
    // On frame 3 it posts the manager a score list the records cannot be read from (a
    // fractional rank) through the native message queue, as a faulty native half would.
    // It logs "GameCenterReport frame <n> <what>" for every confirmation, sign-in end and report,
    // and after each frame's updates the popup's busy and message state. Frames are counted as
    // the PopupRun controller counts them: LateUpdates so far, plus one.
    public class GameCenterReportDirector : MonoBehaviour
    {
        static readonly string[] Achievements = { "first_drive", "full_load", "secret" };
        int m_Frame = 1;

        [DllImport("__Internal")]
        static extern void PluginSendMessage(string objectName, string methodName, string message);
        int m_LeaderboardFrame = -1;

        void Start()
        {
            // The popup layer the controller's busy text and messages show in.
            PopupGUI popup = PopupGUI.Instance;
            Log("popup " + (popup != null));
            GameCenterController.Instance.AchievementsReported += Reported;
            GameCenterController.Authenticated += SignedIn;
            GameCenterManager.reportAchievementDidFinishEvent += Confirmed;
            GameCenterManager.retrieveScoresDidLoadEvent += ScoresLoaded;
        }

        void ScoresLoaded(System.Collections.Generic.List<GameCenterScore> scores) { Log("scores " + scores.Count); }

        void OnDestroy()
        {
            GameCenterController.Authenticated -= SignedIn;
            GameCenterManager.reportAchievementDidFinishEvent -= Confirmed;
            GameCenterManager.retrieveScoresDidLoadEvent -= ScoresLoaded;
        }

        void Log(string what)
        {
            Debug.Log("GameCenterReport frame " + m_Frame.ToString(CultureInfo.InvariantCulture) + " " + what);
        }

        void Confirmed(string id) { Log("confirmed " + id); }

        void SignedIn(bool success)
        {
            Log("authenticated " + success);
            if (!success && m_LeaderboardFrame < 0)
                m_LeaderboardFrame = m_Frame + 1;
        }

        void Reported(bool all)
        {
            Log("AchievementsReported(" + all.ToString().ToLowerInvariant() + ")");
            GameCenterController.Instance.ShowLeaderboard("best_time");
        }

        void Update()
        {
            if (m_Frame == 2)
            {
                Log("report " + string.Join(",", Achievements));
                GameCenterController.Instance.ReportAchievement(Achievements);
            }
            if (m_Frame == 3)
                PluginSendMessage(GameCenterBinding.ManagerName, "retrieveScoresDidLoad", "[{\"rank\": 1.5}]");
            if (m_Frame == m_LeaderboardFrame)
            {
                Log("show leaderboard");
                GameCenterController.Instance.ShowLeaderboard("best_time");
            }
        }

        void LateUpdate()
        {
            PopupGUI popup = PopupGUI.instance;
            if (popup != null)
                Log("busy " + popup.busyVisible + " message " + popup.messageVisible + " '" + popup.messageText + "'");
            ++m_Frame;
        }
    }
}

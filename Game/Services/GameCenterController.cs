using MirelEngine;

// Shows the leaderboards and achievements and reports scores and achievements, authenticating
// first. Game Center is not available on this machine, so every authentication fails: requests
// are recorded and logged, and no report is ever confirmed (AchievementsReported is not raised,
// so the level flow keeps its achievements pending).
public class GameCenterController : MonoBehaviour
{
    public delegate void ReportedHandler(bool allConfirmed);

    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static GameCenterController instance;

    public string PendingLeaderboard = "";
    public string[] PendingAchievements;
    public int PendingScore;
    public bool ReportPending;
    public int ReportedCount;
    public bool Authenticating;
#pragma warning disable 0067 // raised only when Game Center confirms every achievement of a report
    public event ReportedHandler AchievementsReported;
#pragma warning restore 0067

    public static GameCenterController Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<GameCenterController>(GameNames.Objects.GameCenterController);
            return instance;
        }
    }

    void Awake()
    {
        if (instance != null && instance != this)
        {
            Destroy(this);
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject);
    }

    public void ShowLeaderboard(string leaderboardId)
    {
        Calls.Add("ShowLeaderboard", leaderboardId);
        PendingLeaderboard = leaderboardId;
        if (!Authenticate())
        {
            Debug.Log("GameCenterController.ShowLeaderboard: " + leaderboardId + ": Game Center is not available");
            PendingLeaderboard = "";
        }
    }

    public void ShowAchievements()
    {
        Calls.Add("ShowAchievements");
        if (!Authenticate())
            Debug.Log("GameCenterController.ShowAchievements: Game Center is not available");
    }

    public void ReportScore(int score, string leaderboardId)
    {
        Calls.Add("ReportScore", score, leaderboardId);
        if (string.IsNullOrEmpty(leaderboardId))
        {
            Debug.Log("GameCenterController.ReportScore: no leaderboard for the score " + score);
            return;
        }
        PendingScore = score;
        PendingLeaderboard = leaderboardId;
        if (!Authenticate())
            Debug.Log("GameCenterController.ReportScore: " + score + " for " + leaderboardId + " not reported: Game Center is not available");
    }

    public void ReportAchievement(string[] achievementIds)
    {
        // One argument, the list: passed bare, the array would stand for the argument list itself.
        Calls.Add("ReportAchievement", (object)achievementIds);
        PendingAchievements = achievementIds;
        ReportPending = true;
        if (!Authenticate())
        {
            Debug.Log("GameCenterController.ReportAchievement: not reported: Game Center is not available");
            ResetQueue();
        }
    }

    public void SetPendingLeaderboard(string leaderboardId) { PendingLeaderboard = leaderboardId; }

    public void SetPendingScore(int score, string leaderboardId)
    {
        PendingScore = score;
        PendingLeaderboard = leaderboardId;
    }

    // An authentication asked of a device without Game Center fails at once.
    bool Authenticate()
    {
        Authenticating = false;
        return false;
    }

    void ResetQueue()
    {
        ReportPending = false;
        ReportedCount = 0;
        PendingAchievements = null;
    }
}

using System;
using System.Globalization;
using MirelEngine;

// Shows the leaderboards and achievements and reports scores and achievements. Every request
// authenticates the local player first when Game Center has not: the request is remembered,
// Game Center is asked, and the request runs (or fails) when the answer arrives. An answer that
// never arrives fails the authentication after AuthenticationTimeout seconds of real time, so a
// lost answer cannot drop every later request of the run.
public class GameCenterController : MonoBehaviour
{
    public delegate void ReportedHandler(bool allConfirmed);

    // The sign-in busy text and the failure message, the same as the online level manager's.
    public const string SignInBusyText = GameNames.Online.SignInBusy;
    public const string FailedTitle = GameNames.Online.OnlineTitle;
    public const string FailedText = GameNames.Online.GameCenterFailed;
    public const float AuthenticationTimeout = 30f;
    public const int LeaderboardTimeScope = 1;
    public const float AchievementPercent = 100f;
    const string TimeoutError = "no answer from Game Center";

    // What the game asked of the controller, in order (the callers' tests read it).
    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    // Raised when an authentication this controller started ends: true on success.
    public static event Action<bool> Authenticated;

    static GameCenterController instance;

    public string PendingLeaderboard = "";
    public string[] PendingAchievements;
    public event ReportedHandler AchievementsReported;
    public int PendingScore;
    public bool ReportPending;
    public int ReportedCount;
    public bool Authenticating;

    // The running authentication's two handlers and when it started (real time).
    Action authenticatedHandler;
    Action<string> failedHandler;
    float authenticationStart;
    bool authenticatingForReport;   // the running authentication is the achievement queue's
    bool reportHandlersAdded;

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

    void OnDestroy()
    {
        UnsubscribeAuthentication();
        UnsubscribeReports();
        if (instance == this)
            instance = null;
    }

    public void ShowLeaderboard(string leaderboardId)
    {
        Calls.Add("ShowLeaderboard", leaderboardId);
        AuthenticateThen(() => ShowLeaderboardNow(leaderboardId), error =>
        {
            Debug.Log("GameCenterController: the leaderboard " + leaderboardId + " is not shown: " + error);
            HideBusy();
            ShowAuthenticationFailure();
            PendingLeaderboard = "";
        }, () =>
        {
            PendingLeaderboard = leaderboardId;
            ShowBusy();
        });
    }

    void ShowLeaderboardNow(string leaderboardId)
    {
        HideBusy();
        GameCenterBinding.showLeaderboardWithTimeScopeAndLeaderboardId(LeaderboardTimeScope, leaderboardId);
    }

    public void ShowAchievements()
    {
        Calls.Add("ShowAchievements");
        AuthenticateThen(() =>
        {
            HideBusy();
            GameCenterBinding.showAchievements();
        }, error =>
        {
            Debug.Log("GameCenterController: the achievements are not shown: " + error);
            HideBusy();
            ShowAuthenticationFailure();
        }, ShowBusy);
    }

    public void ReportScore(int score, string leaderboardId)
    {
        Calls.Add("ReportScore", score, leaderboardId);
        AuthenticateThen(() => ReportScoreNow(score, leaderboardId), error =>
        {
            Debug.Log("GameCenterController: the score " + Text(score) + " for " + leaderboardId + " is not reported: " + error);
        }, () =>
        {
            PendingScore = score;
            PendingLeaderboard = leaderboardId;
        });
    }

    void ReportScoreNow(int score, string leaderboardId)
    {
        if (string.IsNullOrEmpty(leaderboardId))
        {
            Debug.Log("GameCenterController: the score " + Text(score) + " has no leaderboard; not reported");
            return;
        }
        PendingScore = score;
        PendingLeaderboard = leaderboardId;
        GameCenterBinding.reportScore(score, leaderboardId);
    }

    // Replaces the queue even while an authentication runs; the ids are reported once signed in.
    public void ReportAchievement(string[] achievementIds)
    {
        // One argument, the list: passed bare, the array would stand for the argument list itself.
        Calls.Add("ReportAchievement", (object)achievementIds);
        PendingAchievements = achievementIds;
        ReportPending = true;
        AuthenticateThen(ReportAchievementsNow, error =>
        {
            Debug.Log("GameCenterController: the achievements are not reported: " + error);
            ResetQueue();
        }, null, true);
    }

    void ReportAchievementsNow()
    {
        Authenticating = false;
        UnsubscribeAuthentication();
        UnsubscribeReports();
        GameCenterManager.reportAchievementDidFinishEvent += OnAchievementReported;
        GameCenterManager.reportAchievementDidFailEvent += OnAchievementFailed;
        reportHandlersAdded = true;
        string[] ids = PendingAchievements ?? new string[0];
        foreach (string id in ids)
            GameCenterBinding.reportAchievement(id, AchievementPercent);
    }

    void OnAchievementReported(string ignored)
    {
        ReportedCount += 1;
    }

    void OnAchievementFailed(string error)
    {
        Debug.Log("GameCenterController: an achievement report failed: " + error);
        ResetQueue();
    }

    void Update()
    {
        if (Authenticating && Time.realtimeSinceStartup - authenticationStart >= AuthenticationTimeout)
        {
            if (failedHandler != null)
                failedHandler(TimeoutError);
            else
                Authenticating = false;
        }
        if (ReportPending && ReportedCount == (PendingAchievements == null ? 0 : PendingAchievements.Length) && !Authenticating)
        {
            ReportedHandler handlers = AchievementsReported;
            ResetQueue();
            if (handlers != null)
                handlers(true);
        }
    }

    public void SetPendingLeaderboard(string leaderboardId) { PendingLeaderboard = leaderboardId; }

    public void SetPendingScore(int score, string leaderboardId)
    {
        PendingScore = score;
        PendingLeaderboard = leaderboardId;
    }

    // Acts at once when the player is signed in; otherwise remembers (remember), asks Game Center
    // and acts or fails on its answer. Dropped while an authentication is running.
    void AuthenticateThen(Action act, Action<string> fail, Action remember, bool forReport = false)
    {
        if (Authenticating)
        {
            Debug.Log("GameCenterController: a Game Center sign-in is running; the request is dropped");
            return;
        }
        if (GameCenterBinding.isPlayerAuthenticated())
        {
            act();
            return;
        }
        if (remember != null)
            remember();
        UnsubscribeAuthentication();
        authenticatedHandler = () =>
        {
            EndAuthentication();
            RaiseAuthenticated(true);
            act();
        };
        failedHandler = error =>
        {
            EndAuthentication();
            RaiseAuthenticated(false);
            fail(error);
        };
        GameCenterManager.playerDidAuthenticateEvent += authenticatedHandler;
        GameCenterManager.playerAuthenticationFailedEvent += failedHandler;
        Authenticating = true;
        authenticatingForReport = forReport;
        authenticationStart = Time.realtimeSinceStartup;
        GameCenterBinding.authenticateLocalPlayer();
    }

    void EndAuthentication()
    {
        Authenticating = false;
        authenticatingForReport = false;
        UnsubscribeAuthentication();
    }

    static void RaiseAuthenticated(bool success)
    {
        Action<bool> handlers = Authenticated;
        if (handlers != null)
            handlers(success);
    }

    void UnsubscribeAuthentication()
    {
        if (authenticatedHandler != null)
            GameCenterManager.playerDidAuthenticateEvent -= authenticatedHandler;
        if (failedHandler != null)
            GameCenterManager.playerAuthenticationFailedEvent -= failedHandler;
        authenticatedHandler = null;
        failedHandler = null;
    }

    void UnsubscribeReports()
    {
        if (!reportHandlersAdded)
            return;
        GameCenterManager.reportAchievementDidFinishEvent -= OnAchievementReported;
        GameCenterManager.reportAchievementDidFailEvent -= OnAchievementFailed;
        reportHandlersAdded = false;
    }

    // Ends the queue's own authentication with it, never another request's: that one would
    // otherwise wait for an answer nobody listens to.
    void ResetQueue()
    {
        ReportPending = false;
        ReportedCount = 0;
        PendingAchievements = null;
        if (authenticatingForReport)
            EndAuthentication();
        UnsubscribeReports();
    }

    // The scene's popup layer (or the game's popup prefab).
    static void ShowBusy()
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.ShowBusyText(SignInBusyText);
    }

    static void HideBusy()
    {
        if (PopupGUI.instance != null)
            PopupGUI.instance.SetBusyVisible(false);
    }

    // Native alert 2 (open Game Center) once the online level manager has seen more than two
    // failed sign-ins in this run; the failure message before that.
    static void ShowAuthenticationFailure()
    {
        if (OnlineAuthFailures() > 2)
            iPhoneUtilities.Instance.ShowAlert(iPhoneUtilities.GameCenterAlert);
        else if (PopupGUI.Instance != null)
            PopupGUI.Instance.ShowMessage(FailedTitle, FailedText);
    }

    // The online level manager's count of failed sign-ins in this run, 0 while there is no manager.
    // The manager hears the same failure event and counts it first (it subscribes in the launch
    // scene, before any controller exists), so the count includes the failure being handled.
    static int OnlineAuthFailures()
    {
        OnlineManager manager = OnlineManager.instance;
        return manager != null ? manager.AuthFailures : 0;
    }

    static string Text(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}

using MirelEngine;

// The desktop store client's bridge. No bridge library exists on this machine, so the hook is
// never initialised: every guarded request is recorded and logged as not initialised, and the
// bridge's events are never raised.
public class KilnLinkHook : MonoBehaviour
{
    public delegate void LeaderboardFoundHandler(string name, bool found);
    public delegate void EntriesDownloadedHandler(string first, string entries);
    public delegate void MessageHandler(bool overlayOpen);

    public static ulong CurrentLobby;
    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static KilnLinkHook instance;

#pragma warning disable 0067 // raised by the bridge's callbacks
    public event LeaderboardFoundHandler LeaderboardFound;
    public event EntriesDownloadedHandler EntriesDownloaded;
    public event MessageHandler MessageEvent;
#pragma warning restore 0067
    public bool Initialised;

    public static KilnLinkHook Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<KilnLinkHook>(GameNames.Objects.KilnLinkHook);
            return instance;
        }
    }

    void Awake()
    {
        if (instance != null && instance != this)
        {
            Destroy(gameObject);
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject);
    }

    bool Guard(string member, params object[] arguments)
    {
        Calls.Add(member, arguments);
        if (Initialised)
            return true;
        LogNotInitialised("KilnLinkHook." + member + ": the store client's bridge is not initialised");
        return false;
    }

    public void LogNotInitialised(string text)
    {
        if (!Application.isEditor)
            Debug.Log(text);
    }

    public void FindLeaderboard(string name) { Guard("FindLeaderboard", name); }
    public void FindOrCreateLeaderboard(string name) { Guard("FindOrCreateLeaderboard", name); }
    public void SetLeaderboardScore(string name, int score) { Guard("SetLeaderboardScore", name, score); }
    public void DownloadLeaderboardEntries(string name, int start, int end) { Guard("DownloadLeaderboardEntries", name, start, end); }
    public ulong GetLeaderboardID(string name) { Guard("GetLeaderboardID", name); return 0; }
    public void StoreAchievement(string name) { Guard("StoreAchievement", name); }
    public void ClearAchievement(string name) { Guard("ClearAchievement", name); }
    public bool GetAchievement(string name) { Guard("GetAchievement", name); return false; }
    public void RequestCurrentStats() { Guard("RequestCurrentStats"); }
    public void ActivateOverlayToWebPage(string url) { Guard("ActivateOverlayToWebPage", url); }

    // Without a bridge there is no store user.
    public string GetPersonaName() { Calls.Add("GetPersonaName"); return ""; }
    public ulong GetLocalUserKilnID() { Calls.Add("GetLocalUserKilnID"); return 0; }
}

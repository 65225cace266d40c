using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

// The desktop store's leaderboards in pages of ten entries, over the store client's bridge; with
// no bridge here the requests go no further than the hook, and scores stay queued.
public class KilnLeaderboards : MonoBehaviour
{
    const int PageSize = 10;
    const string ProfileUrlFormat = "https://kiln.invalid/profiles/{0}/{1}";
    const string ProfileSection = "stats";

    public static readonly ServiceCallLog Calls = new ServiceCallLog();

    static KilnLeaderboards instance;

    public string CurrentLeaderboard = "";
    public List<PendingKilnScore> PendingScores = new List<PendingKilnScore>();
    public bool ShowWhenFound;
    public bool Waiting;
    public int RangeStart;
    public int RangeEnd = PageSize;

    public static KilnLeaderboards Instance
    {
        get
        {
            if (instance == null)
                instance = ServiceObject.FindOrCreate<KilnLeaderboards>(GameNames.Objects.KilnLeaderboards);
            return instance;
        }
    }

    void Awake()
    {
        instance = this;
        DontDestroyOnLoad(gameObject);
    }

    public void ShowLeaderboard(string name)
    {
        Calls.Add("ShowLeaderboard", name);
        CurrentLeaderboard = name;
        RangeStart = 0;
        RangeEnd = PageSize;
        ShowWhenFound = true;
        KilnLinkHook.Instance.FindOrCreateLeaderboard(name);
    }

    public void NextPage()
    {
        Calls.Add("NextPage");
        RangeStart += PageSize;
        RangeEnd += PageSize;
        Download();
    }

    public void PreviousPage()
    {
        Calls.Add("PreviousPage");
        if (RangeStart < PageSize)
            return;
        RangeStart -= PageSize;
        RangeEnd -= PageSize;
        Download();
    }

    // One entry more than the page shows, so that a next page can be told.
    void Download()
    {
        KilnLinkHook.Instance.DownloadLeaderboardEntries(CurrentLeaderboard, RangeStart, RangeEnd + 1);
    }

    public void StartRefresh()
    {
        Calls.Add("StartRefresh");
    }

    public void OpenOverlayWebPage()
    {
        Calls.Add("OpenOverlayWebPage");
        KilnLinkHook.Instance.ActivateOverlayToWebPage(BuildProfileUrl());
    }

    public string BuildProfileUrl()
    {
        return string.Format(CultureInfo.InvariantCulture, ProfileUrlFormat, KilnLinkHook.Instance.GetLocalUserKilnID(), ProfileSection);
    }

    // Queued while the bridge knows no id for the leaderboard.
    public void SubmitScore(int score, string name)
    {
        Calls.Add("SubmitScore", score, name);
        if (string.IsNullOrEmpty(name))
        {
            Debug.LogError("KilnLeaderboards.SubmitScore: the score " + score + " names no leaderboard");
            return;
        }
        if (KilnLinkHook.Instance.GetLeaderboardID(name) != 0)
        {
            KilnLinkHook.Instance.SetLeaderboardScore(name, score);
            return;
        }
        PendingScores.Add(new PendingKilnScore { LeaderboardName = name, Score = score });
        KilnLinkHook.Instance.FindOrCreateLeaderboard(name);
    }

    public void OnLeaderboardFound(string name, bool found)
    {
        Calls.Add("OnLeaderboardFound", name, found);
        Waiting = false;
    }

    public void OnEntriesDownloaded(string first, string entries)
    {
        Calls.Add("OnEntriesDownloaded", first, entries);
    }
}

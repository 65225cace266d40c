using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

// The desktop store's leaderboards, a page of ten entries at a time, in the game's leaderboard
// panel. A board the bridge has no id for is found (or made) first; scores for such a board wait
// until it is found. Each board is named after its level.
public class KilnLeaderboards : MonoBehaviour
{
    public const int PageSize = 10;
    // Kiln's codes: ascending order, scores shown as times.
    public const int SortAscending = 1;
    public const int DisplayTime = 3;
    public const float FindTimeout = 4.0f;

    public const string BusyTextOpening = "Loading the leaderboard...";
    public const string BusyTextFinding = "Finding the leaderboard...";
    public const string ErrorTitle = "Leaderboard";
    public const string ErrorText = "The leaderboard could not be loaded. Please try again later.";
    public const string ProfileUrlFormat = "https://kiln.invalid/profiles/{0}/{1}";
    public const string ProfileSection = "stats";
    public const string NoNameText = "KilnLeaderboards: no leaderboard name";
    public const string FirstPageText = "KilnLeaderboards: already on the first page";
    public const string NotFoundFormat = "KilnLeaderboards: leaderboard '{0}' was not found";
    public const string FoundPrefix = "KilnLeaderboards: leaderboard found, id ";
    public const string FoundNoNameText = "KilnLeaderboards: a leaderboard was found without a name";
    public const string FoundOtherText = "KilnLeaderboards: another leaderboard was found than the one being opened";
    public const string NoPanelText = "KilnLeaderboards: there is no leaderboard panel to show the entries in";
    public const string NoScoreBoardText = "KilnLeaderboards: a score names no leaderboard";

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
                instance = (KilnLeaderboards)FindObjectOfType(typeof(KilnLeaderboards));
            if (instance == null)
            {
                var holder = new GameObject(GameNames.Objects.KilnLeaderboards);
                instance = (KilnLeaderboards)holder.AddComponent(typeof(KilnLeaderboards));
            }
            return instance;
        }
    }

    void Awake()
    {
        if (instance == null)
        {
            instance = this;
            DontDestroyOnLoad(gameObject);
        }
        else if (instance != this)
        {
            Destroy(gameObject);
            return;
        }
        PendingScores = new List<PendingKilnScore>();
        KilnLinkHook hook = KilnLinkHook.Instance;
        if (hook != null)
        {
            hook.LeaderboardFound += OnLeaderboardFound;
            hook.EntriesDownloaded += OnEntriesDownloaded;
        }
    }

    void OnDestroy()
    {
        if (instance != this)
            return;
        instance = null;
        KilnLinkHook hook = KilnLinkHook.Current;
        if (hook != null)
        {
            hook.LeaderboardFound -= OnLeaderboardFound;
            hook.EntriesDownloaded -= OnEntriesDownloaded;
        }
    }

    public void ShowLeaderboard(string name)
    {
        if (string.IsNullOrEmpty(name))
        {
            Debug.LogError(NoNameText);
            return;
        }
        CurrentLeaderboard = name;
        RangeStart = 0;
        RangeEnd = PageSize;
        KilnLinkHook hook = KilnLinkHook.Instance;
        if (hook != null && hook.GetLeaderboardID(name) != 0)
        {
            ShowBusy(BusyTextOpening);
            hook.DownloadLeaderboardEntries(name, RangeStart, RangeEnd + 1);
            ShowWhenFound = false;
            Waiting = false;
        }
        else
        {
            ShowBusy(BusyTextFinding);
            if (hook != null)
                hook.FindOrCreateLeaderboardSpecific(name, SortAscending, DisplayTime);
            ShowWhenFound = true;
        }
        StartCoroutine(WaitForLeaderboard(name));
    }

    // Without an answer in time the board counts as not found.
    public IEnumerator WaitForLeaderboard(string name)
    {
        float start = Time.time;
        Waiting = true;
        while (Time.time - start <= FindTimeout)
            yield return null;
        if (Waiting)
            OnLeaderboardFound(name, false);
    }

    public void NextPage()
    {
        RangeStart += PageSize;
        RangeEnd += PageSize;
        DownloadPage();
    }

    public void PreviousPage()
    {
        if (RangeStart <= 0)
        {
            Debug.LogError(FirstPageText);
            return;
        }
        RangeStart -= PageSize;
        RangeEnd -= PageSize;
        DownloadPage();
    }

    // One entry more than the page shows, so the panel can tell whether a next page exists.
    void DownloadPage()
    {
        ShowBusy(BusyTextFinding);
        KilnLinkHook hook = KilnLinkHook.Instance;
        if (hook != null)
            hook.DownloadLeaderboardEntries(CurrentLeaderboard, RangeStart, RangeEnd + 1);
    }

    // Replays the panel's refresh animation; the panel must exist.
    public void StartRefresh()
    {
        LeaderboardPanel panel = LeaderboardPanel.Instance;
        if (panel == null)
        {
            Debug.LogError(NoPanelText);
            return;
        }
        StartCoroutine(panel.RefreshRoutine());
    }

    public void OpenOverlayWebPage()
    {
        KilnLinkHook hook = KilnLinkHook.Instance;
        if (hook != null)
            hook.ActivateOverlayToWebPage(BuildProfileUrl());
    }

    public string BuildProfileUrl()
    {
        KilnLinkHook hook = KilnLinkHook.Instance;
        ulong id = hook != null ? hook.GetLocalUserKilnID() : 0;
        return string.Format(CultureInfo.InvariantCulture, ProfileUrlFormat, id, ProfileSection);
    }

    public void SubmitScore(int score, string name)
    {
        if (string.IsNullOrEmpty(name))
        {
            Debug.LogError(NoScoreBoardText);
            return;
        }
        KilnLinkHook hook = KilnLinkHook.Instance;
        if (hook != null && hook.GetLeaderboardID(name) != 0)
        {
            hook.SetLeaderboardScore(name, score);
            return;
        }
        PendingScores.Add(new PendingKilnScore { LeaderboardName = name, Score = score });
        if (hook != null)
            hook.FindOrCreateLeaderboardSpecific(name, SortAscending, DisplayTime);
    }

    public void OnLeaderboardFound(string name, bool found)
    {
        Waiting = false;
        KilnLinkHook hook = KilnLinkHook.Instance;
        if (!found)
        {
            Debug.Log(string.Format(CultureInfo.InvariantCulture, NotFoundFormat, name));
            PopupGUI popup = PopupGUI.instance;
            if (popup != null && popup.IsBusyVisible() && !string.IsNullOrEmpty(CurrentLeaderboard) && ShowWhenFound)
                ShowError();
            return;
        }
        Debug.Log(FoundPrefix + (hook != null ? hook.GetLeaderboardID(name) : 0).ToString(CultureInfo.InvariantCulture));
        if (!string.IsNullOrEmpty(CurrentLeaderboard) && ShowWhenFound)
        {
            if (string.IsNullOrEmpty(name))
            {
                Debug.LogError(FoundNoNameText);
                ShowError();
            }
            else if (name == CurrentLeaderboard)
            {
                ShowLeaderboard(CurrentLeaderboard);
                ShowWhenFound = false;
            }
            else
            {
                Debug.LogError(FoundOtherText);
                ShowError();
            }
        }
        for (int i = PendingScores.Count - 1; i >= 0; --i)
        {
            PendingKilnScore pending = PendingScores[i];
            if (pending.LeaderboardName != name)
                continue;
            if (hook != null)
                hook.SetLeaderboardScore(pending.LeaderboardName, pending.Score);
            PendingScores.RemoveAt(i);
        }
    }

    public void OnEntriesDownloaded(string first, string entries)
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.SetBusyVisible(false);
        LeaderboardPanel panel = LeaderboardPanel.Instance;
        if (panel == null)
        {
            MenuSystem menu = MenuSystem.Instance;
            if (menu != null && menu.LeaderboardPanelPrefab != null)
            {
                Instantiate(menu.LeaderboardPanelPrefab);
                panel = LeaderboardPanel.Instance;
            }
        }
        if (panel == null)
        {
            Debug.LogError(NoPanelText);
            return;
        }
        string[] lines = (entries ?? "").Split('\n');
        if (!panel.Shown)
            StartCoroutine(panel.ShowRoutine());
        panel.Display(RangeStart, RangeEnd, lines);
    }

    void ShowBusy(string text)
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.ShowBusyText(text);
    }

    void ShowError()
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup == null)
            return;
        popup.SetBusyVisible(false);
        popup.ShowMessage(ErrorTitle, ErrorText);
    }
}

using System;
using System.Collections.Generic;
using MirelEngine;
using Texts = GameNames.Online;

// The game's client of the online level service. It keeps the player's identity on the service
// (from Game Center on handhelds, a typed name elsewhere) and signs them in; keeps the lists the
// menus show (the player's own levels merged with the service's record of them, downloaded
// levels, pages of the public lists); downloads, uploads and votes; and turns the first edit of a
// level as the service has it into an edit of a stored copy. Every step the player waits for
// shows the popup layer's busy text, and every failure hides it and shows a message box.
public partial class OnlineManager : MonoBehaviour
{
    // Kept for the menus, which show it when no online manager can answer at all.
    public const string NotAvailableTitle = Texts.OnlineTitle;
    public const string NotAvailableText = Texts.ServiceUnavailable;
    // What an empty goal entry stands for; it is no number, so an empty entry changes nothing.
    public const string ValueDefaultText = LevelInfo.SourcePlaceholder;
    // Levels of a public list carry this as their author identifier.
    public const string ListMarker = LevelInfo.OnlineSourceTag;

    public static OnlineManager instance;   // may be null

    public LevelStore store;                // the prefab's store; the scene's when not set
    public LevelInfo currentLevel;
    public List<LevelInfo> myLevels;
    public List<LevelInfo> downloadedLevels;
    public List<LevelInfo> storedLevels;
    public List<LevelInfo> serverMyLevels;
    public List<LevelInfo> spareList;
    // The list the level select shows; a public list's pages are gathered here.
    public List<LevelInfo> receivedLevels;
    public Action pendingAction;
    public LevelInfo pendingRateLevel;
    public int pendingVote;
    public bool suffixUsed;
    public int suffixCounter;
    public int listPage;
    public int AuthFailures;

    OnlineUser m_User = OnlineUser.SignedOut();
    bool m_ServiceAvailable;
    OnlineManagerPlatform m_Platform = new OnlineManagerPlatform();

    public OnlineUser User { get { return m_User; } }
    public bool ServiceAvailable { get { return m_ServiceAvailable; } }
    public bool IsSignedIn { get { return m_User != null && !m_User.IsPlaceholder && m_User.LoggedIn; } }
    public bool IsOnlineEnabled { get { return true; } }

    public OnlineManagerPlatform Platform
    {
        get { return m_Platform; }
        set { m_Platform = value ?? new OnlineManagerPlatform(); }
    }

    public static OnlineManager Instance
    {
        get
        {
            if (instance != null)
                return instance;
            instance = (OnlineManager)FindObjectOfType(typeof(OnlineManager));
            if (instance != null)
                return instance;
            GameObject prefab = Resources.Load(GameNames.Resources.OnlineManager, typeof(GameObject)) as GameObject;
            if (prefab != null)
            {
                GameObject made = (GameObject)Instantiate(prefab);
                instance = (OnlineManager)made.GetComponent(typeof(OnlineManager));
            }
            if (instance == null)
            {
                Debug.Log("OnlineManager: no '" + GameNames.Resources.OnlineManager + "' prefab among the resources; made on an object of its own");
                instance = ServiceObject.FindOrCreate<OnlineManager>(GameNames.Resources.OnlineManager);
            }
            return instance;
        }
    }

    LevelStore Store
    {
        get
        {
            if (store == null)
                store = LevelStore.Instance;
            return store;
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
        if (string.IsNullOrEmpty(URLBuilder.Base))
            URLBuilder.LoadBase();
        ResetUserRecord();
        LaunchScreen launch = (LaunchScreen)FindObjectOfType(typeof(LaunchScreen));
        if (launch != null)
            launch.Skipped += AutoAuthenticate;
        InitLists();
        AddChannels();
        CheckStatus();
    }

    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    void OnEnable()
    {
        GameCenterManager.playerDidAuthenticateEvent += OnPlayerAuthenticated;
        GameCenterManager.playerAuthenticationFailedEvent += OnAuthenticationFailed;
        GameCenterManager.playerDidLogOutEvent += OnPlayerLoggedOut;
    }

    void OnDisable()
    {
        GameCenterManager.playerDidAuthenticateEvent -= OnPlayerAuthenticated;
        GameCenterManager.playerAuthenticationFailedEvent -= OnAuthenticationFailed;
        GameCenterManager.playerDidLogOutEvent -= OnPlayerLoggedOut;
    }

    public void OnApplicationPause(bool paused)
    {
        bool authenticated = m_Platform.IsPlayerAuthenticated();
        Debug.Log("OnlineManager: paused " + (paused ? "yes" : "no") + ", Game Center player authenticated " + (authenticated ? "yes" : "no"));
        if (!paused && !authenticated && m_Platform.IsHandheld())
        {
            Debug.Log("OnlineManager: resumed without a Game Center player; signed out");
            ResetUserRecord();
        }
    }

    public void ResetUserRecord()
    {
        m_User = OnlineUser.SignedOut();
    }

    // ---- the lists ----

    // The lists afresh, filled from the store: levels that came from the service's public lists
    // are downloaded levels, every other stored level is the player's own.
    public void InitLists()
    {
        myLevels = Cleared(myLevels);
        storedLevels = Cleared(storedLevels);
        serverMyLevels = Cleared(serverMyLevels);
        spareList = Cleared(spareList);
        downloadedLevels = Cleared(downloadedLevels);
        receivedLevels = myLevels;
        currentLevel = null;
        LoadLocalLevels();
    }

    static List<LevelInfo> Cleared(List<LevelInfo> list)
    {
        if (list == null)
            return new List<LevelInfo>();
        list.Clear();
        return list;
    }

    public void LoadLocalLevels()
    {
        if (Store == null)
        {
            Debug.LogWarning("OnlineManager: no level store in the scene; the player's levels are not loaded");
            return;
        }
        storedLevels = Store.LoadRecords();
        foreach (LevelInfo level in storedLevels)
        {
            int mine = IndexOfId(myLevels, level.id);
            if (mine >= 0)
            {
                myLevels[mine] = level;
                downloadedLevels.Add(level);
            }
            else if (level.source != ListMarker)
                myLevels.Add(level);
            else
                downloadedLevels.Add(level);
        }
    }

    // The list the level select shows becomes the downloaded levels.
    public void ShowDownloadedList()
    {
        receivedLevels = downloadedLevels;
    }

    static int IndexOfId(List<LevelInfo> list, string id)
    {
        if (list == null)
            return -1;
        for (int i = 0; i < list.Count; ++i)
            if (list[i] != null && list[i].id == id)
                return i;
        return -1;
    }

    bool HasStore(string what)
    {
        if (Store != null)
            return true;
        Debug.LogError("OnlineManager." + what + ": no level store in the scene; nothing stored");
        return false;
    }

    // ---- local levels ----

    // A new stored level from the template, made for the current player and made current.
    public void AddNewLevel(string templateName)
    {
        if (!HasStore("AddNewLevel"))
            return;
        LevelInfo level = Store.CreateLevel(m_User.Id, templateName);
        storedLevels.Add(level);
        myLevels.Add(level);
        receivedLevels = myLevels;
        currentLevel = level;
    }

    public void RemoveLevel(LevelInfo level)
    {
        if (level == null || !HasStore("RemoveLevel"))
            return;
        Store.DeleteLevel(level.id);
        storedLevels.Remove(level);
        myLevels.Remove(level);
        downloadedLevels.Remove(level);
        if (currentLevel == level)
            currentLevel = myLevels.Count > 0 ? myLevels[0] : null;
    }

    // Drops the player's changes: the service's record of the level takes its place again, or,
    // for a level the service does not have, the level goes.
    public void RevertLevel(LevelInfo level)
    {
        if (level == null || !HasStore("RevertLevel"))
            return;
        int a = myLevels.IndexOf(level);
        int b = IndexOfId(serverMyLevels, level.id);
        Store.DeleteLevel(level.id);
        storedLevels.Remove(level);
        if (a >= 0 && b >= 0)
        {
            myLevels[a] = serverMyLevels[b];
            if (currentLevel == level)
                currentLevel = myLevels[a];
            return;
        }
        myLevels.Remove(level);
        currentLevel = myLevels.Count == 0 ? null : myLevels[0];
    }

    public void SaveLevel(LevelInfo level)
    {
        if (level != null && HasStore("SaveLevel"))
            Store.SaveLevel(level);
    }

    // True when one of the player's levels has the name, letter case aside in any culture.
    public bool NameExists(string name)
    {
        if (myLevels == null || name == null)
            return false;
        foreach (LevelInfo level in myLevels)
            if (level != null && string.Equals(level.name, name, StringComparison.InvariantCultureIgnoreCase))
                return true;
        return false;
    }

    public bool LevelNameExists(string name) { return NameExists(name); }

    // Copy on write: a level as the service has it, which the store does not hold, is replaced in
    // the lists by a stored copy marked changed; any other level is edited as it is.
    public LevelInfo MakeEditable(LevelInfo level)
    {
        if (level == null || level.ownership != Ownership.Online || !HasStore("MakeEditable") || Store.ReadSplitString(level.id))
            return level;
        LevelInfo copy = CopyOf(level);
        copy.ownership = Ownership.Changed;
        storedLevels.Add(copy);
        bool placed = Replace(myLevels, level, copy);
        placed |= Replace(downloadedLevels, level, copy);
        if (!placed)
            myLevels.Add(copy);
        if (currentLevel == level)
            currentLevel = copy;
        Store.SaveLevel(copy);
        return copy;
    }

    static bool Replace(List<LevelInfo> list, LevelInfo level, LevelInfo copy)
    {
        int at = list.IndexOf(level);
        if (at < 0)
            return false;
        list[at] = copy;
        return true;
    }

    // The record's fields and goals as new objects, its level text read again so that the copy
    // has layout and header lists of its own and edits of the copy never reach the original.
    static LevelInfo CopyOf(LevelInfo level)
    {
        LevelInfo copy = level.Clone();
        if (!string.IsNullOrEmpty(level.levelText))
            copy.SetLevelText(level.levelText);
        copy.note = level.note;
        copy.headerTextA = level.headerTextA;
        copy.leaderboardId = level.leaderboardId;
        copy.theme = level.theme;
        copy.category = level.category;
        return copy;
    }

    bool HasCurrentLevel(string what)
    {
        if (currentLevel != null)
            return true;
        Debug.LogWarning("OnlineManager." + what + ": no current level to edit");
        return false;
    }

    public void SetCurrentFieldA(string text)
    {
        if (!HasCurrentLevel("SetCurrentFieldA") || currentLevel.name == text || !HasStore("SetCurrentFieldA"))
            return;
        currentLevel = MakeEditable(currentLevel);
        currentLevel.name = text;
        Store.SaveFieldA(currentLevel);
    }

    public void SetCurrentFieldB(string text)
    {
        if (!HasCurrentLevel("SetCurrentFieldB") || currentLevel.description == text || !HasStore("SetCurrentFieldB"))
            return;
        currentLevel = MakeEditable(currentLevel);
        currentLevel.description = text;
        Store.SaveFieldB(currentLevel);
    }

    public void SetCurrentFieldC(string text)
    {
        if (!HasCurrentLevel("SetCurrentFieldC") || currentLevel.levelText == text || !HasStore("SetCurrentFieldC"))
            return;
        currentLevel = MakeEditable(currentLevel);
        currentLevel.levelText = text;
        Store.SaveFieldC(currentLevel);
    }

    public void SetGoalTime(string text, int k) { SetGoal(text, k, true); }
    public void SetGoalMin(string text, int k) { SetGoal(text, k, false); }

    public void SetSubRecordValue(string text, int k) { SetGoalTime(text, k); }

    public void SetGoalTime0(string text) { SetGoalTime(text, 0); }
    public void SetGoalTime1(string text) { SetGoalTime(text, 1); }
    public void SetGoalTime2(string text) { SetGoalTime(text, 2); }
    public void SetGoalTime3(string text) { SetGoalTime(text, 3); }
    public void SetGoalTime4(string text) { SetGoalTime(text, 4); }
    public void SetGoalMin0(string text) { SetGoalMin(text, 0); }
    public void SetGoalMin1(string text) { SetGoalMin(text, 1); }
    public void SetGoalMin2(string text) { SetGoalMin(text, 2); }
    public void SetGoalMin3(string text) { SetGoalMin(text, 3); }
    public void SetGoalMin4(string text) { SetGoalMin(text, 4); }

    // The time limit or least count of the goal at list position k, from a new integer only. The
    // goals are set as a new list, so that a level the service has is marked changed by the edit.
    void SetGoal(string text, int k, bool time)
    {
        string what = time ? "SetGoalTime" : "SetGoalMin";
        int value;
        if (!InvariantText.TryParseInt(string.IsNullOrEmpty(text) ? ValueDefaultText : text, out value))
            return;
        if (!HasCurrentLevel(what))
            return;
        List<LevelSubRecord> goals = currentLevel.goals;
        if (goals == null || k < 0 || k >= goals.Count || goals[k] == null)
        {
            Debug.LogWarning("OnlineManager." + what + ": level '" + currentLevel.name + "' has no goal at position " + k);
            return;
        }
        if ((time ? goals[k].second : goals[k].first) == value || !HasStore(what))
            return;
        currentLevel = MakeEditable(currentLevel);
        List<LevelSubRecord> changed = new List<LevelSubRecord>(currentLevel.goals.Count);
        foreach (LevelSubRecord goal in currentLevel.goals)
            changed.Add(goal != null ? goal.Clone() : null);
        if (time)
            changed[k].second = value;
        else
            changed[k].first = value;
        currentLevel.SetSubRecords(changed);
        Store.SaveSubRecords(currentLevel);
    }

    // ---- the popup layer ----

    static void ShowBusy(string text)
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.ShowBusyText(text);
    }

    static void HideBusy()
    {
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.SetBusyVisible(false);
    }

    // A failure the player is told of: the busy text goes first, so that no path leaves it on.
    static void Fail(string title, string text)
    {
        HideBusy();
        ShowMessage(title, text);
    }

    static void ShowMessage(string title, string text)
    {
        Debug.Log("OnlineManager: " + title + ": " + text);
        PopupGUI popup = PopupGUI.Instance;
        if (popup != null)
            popup.ShowMessage(title, text);
    }
}

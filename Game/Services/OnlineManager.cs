using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The game's online-level front: the player's own and downloaded levels from the level store,
// the level the menus and the editor work on, and its edits, each saved to the store as it is
// made; a level the service has is replaced by an editable local copy before its first edit.
// There is no online level service on this machine yet: every request fails on the next frame
// with one fixed text, through the menu's failure callbacks or else a message box.
public class OnlineManager : MonoBehaviour
{
    public const string NotAvailableTitle = "Online levels";
    public const string NotAvailableText = "The online level service is not available.";
    // What an empty goal entry stands for; it is no number, so an empty entry changes nothing.
    public const string ValueDefaultText = LevelInfo.SourcePlaceholder;

    public static OnlineManager instance;   // may be null

    public LevelStore store;                // the store to use; the scene's when not set
    public LevelInfo currentLevel;
    public List<LevelInfo> myLevels;
    public List<LevelInfo> downloadedLevels;
    public List<LevelInfo> receivedLevels;
    public Action pendingAction;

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
        InitLists();
    }

    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    // The lists afresh, filled from the store: levels that came from the service's lists are
    // downloaded levels, every other stored level is the player's own.
    public void InitLists()
    {
        myLevels = new List<LevelInfo>();
        downloadedLevels = new List<LevelInfo>();
        receivedLevels = new List<LevelInfo>();
        currentLevel = null;
        if (Store == null)
        {
            Debug.LogWarning("OnlineManager: no level store in the scene; the player's levels are not loaded");
            return;
        }
        foreach (LevelInfo level in Store.LoadRecords())
        {
            if (level.source == LevelInfo.OnlineSourceTag)
                downloadedLevels.Add(level);
            else
                myLevels.Add(level);
        }
    }

    bool HasStore(string what)
    {
        if (Store != null)
            return true;
        Debug.LogError("OnlineManager." + what + ": no level store in the scene; nothing stored");
        return false;
    }

    // A new stored level from the template, made the current one. Until a player signs in to the
    // service, levels are made for the signed-out player, whose id is the placeholder.
    public void AddNewLevel(string templateName)
    {
        if (!HasStore("AddNewLevel"))
            return;
        LevelInfo level = Store.CreateLevel(LevelInfo.SourcePlaceholder, templateName);
        myLevels.Add(level);
        currentLevel = level;
    }

    public void RemoveLevel(LevelInfo level)
    {
        if (level == null || !HasStore("RemoveLevel"))
            return;
        Store.DeleteLevel(level.id);
        myLevels.Remove(level);
        downloadedLevels.Remove(level);
        if (currentLevel == level)
            currentLevel = myLevels.Count > 0 ? myLevels[0] : null;
    }

    public bool LevelNameExists(string name)
    {
        if (myLevels == null || name == null)
            return false;
        foreach (LevelInfo level in myLevels)
            if (level != null && string.Equals(level.name, name, StringComparison.InvariantCultureIgnoreCase))
                return true;
        return false;
    }

    // Copy on write: a level as the service has it, which the store does not hold, is replaced in
    // the lists by a stored copy marked changed; any other level is edited as it is.
    public LevelInfo MakeEditable(LevelInfo level)
    {
        if (level == null || level.ownership != Ownership.Online || !HasStore("MakeEditable") || Store.ReadSplitString(level.id))
            return level;
        LevelInfo copy = CopyOf(level);
        copy.ownership = Ownership.Changed;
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

    // The record's fields, its level text read again (layout and header lists of its own) and
    // copies of its goals, so that edits of the copy never reach the original.
    static LevelInfo CopyOf(LevelInfo level)
    {
        LevelInfo copy = new LevelInfo(level.id, level.source, level.author, level.name, level.description, level.textC,
                                       level.ownership, null, level.rating);
        if (!string.IsNullOrEmpty(level.levelText))
            copy.SetLevelText(level.levelText);
        copy.note = level.note;
        copy.headerTextA = level.headerTextA;
        copy.leaderboardId = level.leaderboardId;
        copy.theme = level.theme;
        copy.category = level.category;
        if (level.goals != null)
        {
            List<LevelSubRecord> goals = new List<LevelSubRecord>(level.goals.Count);
            foreach (LevelSubRecord goal in level.goals)
                goals.Add(goal != null ? new LevelSubRecord(goal.number, goal.first, goal.second) : null);
            copy.goals = goals;
        }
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

    // The time limit of the goal at list position k. The goals are set as a new list, so that a
    // level the service has is marked changed by the edit.
    public void SetSubRecordValue(string text, int k)
    {
        int value;
        if (!InvariantText.TryParseInt(string.IsNullOrEmpty(text) ? ValueDefaultText : text, out value))
            return;
        if (!HasCurrentLevel("SetSubRecordValue"))
            return;
        List<LevelSubRecord> goals = currentLevel.goals;
        if (goals == null || k < 0 || k >= goals.Count || goals[k] == null)
        {
            Debug.LogWarning("OnlineManager.SetSubRecordValue: level '" + currentLevel.name + "' has no goal at position " + k);
            return;
        }
        if (goals[k].second == value || !HasStore("SetSubRecordValue"))
            return;
        currentLevel = MakeEditable(currentLevel);
        List<LevelSubRecord> changed = new List<LevelSubRecord>(currentLevel.goals.Count);
        foreach (LevelSubRecord goal in currentLevel.goals)
            changed.Add(goal != null ? new LevelSubRecord(goal.number, goal.first, goal.second) : null);
        changed[k].second = value;
        currentLevel.SetSubRecords(changed);
        Store.SaveSubRecords(currentLevel);
    }

    // The service's requests. Each fails on the next frame, as a reply that did not come would.
    public void DownloadListA()
    {
        DownloadListA(0);
    }

    public void DownloadListA(int offset)
    {
        NotAvailable("DownloadListA", ListFailed);
    }

    public void DownloadListB()
    {
        DownloadListB(0);
    }

    public void DownloadListB(int offset)
    {
        NotAvailable("DownloadListB", ListFailed);
    }

    public void DownloadListC(string query)
    {
        NotAvailable("DownloadListC", ListFailed);
    }

    public void RequestLevel(LevelInfo level)
    {
        NotAvailable("RequestLevel", LevelFailed);
    }

    public void RequestUserSession(string playerName)
    {
        // Nothing waits for a sign-in that cannot happen.
        pendingAction = null;
        NotAvailable("RequestUserSession", ShowNotAvailable);
    }

    public void UploadLevel()
    {
        NotAvailable("UploadLevel", ShowNotAvailable);
    }

    public void SubmitLevelAction(LevelInfo level, int value)
    {
        NotAvailable("SubmitLevelAction", ShowNotAvailable);
    }

    void NotAvailable(string request, Action failure)
    {
        Debug.Log("OnlineManager." + request + ": " + NotAvailableText);
        StartCoroutine(FailNextFrame(failure));
    }

    static IEnumerator FailNextFrame(Action failure)
    {
        yield return null;
        failure();
    }

    static void ListFailed()
    {
        if (MenuSystem.instance != null)
            MenuSystem.instance.OnOnlineListFailed();
        else
            ShowNotAvailable();
    }

    static void LevelFailed()
    {
        if (MenuSystem.instance != null)
            MenuSystem.instance.OnLevelRequestFailed(NotAvailableText);
        else
            ShowNotAvailable();
    }

    static void ShowNotAvailable()
    {
        if (PopupGUI.instance != null)
            PopupGUI.instance.ShowMessage(NotAvailableTitle, NotAvailableText);
        else
            Debug.LogWarning("OnlineManager: " + NotAvailableText + " (no message box in the scene)");
    }
}

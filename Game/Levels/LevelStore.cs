using System;
using System.Collections.Generic;
using System.Text;
using MirelEngine;

// The player's own levels in the preferences: an index of ids, a counter of levels ever created,
// and nine keys plus two per goal under a base made of the level's id. Ids become parts of keys
// and of the index, so an id that could split the index or share keys with another is refused
// wherever it would be written; a stored level that cannot be read is logged and passed over,
// never deleted, and the levels after it still load.
public class LevelStore : MonoBehaviour
{
    public const string NewLevelIdPrefix = "Local";
    public const string NewLevelAuthor = "Me";
    public const string NewLevelNamePrefix = "My level (";
    public const string NewLevelNameSuffix = ")";

    public static LevelStore instance;   // the live store; may be null

    static readonly char[] s_IdSeparators = GameNames.Preferences.IdSeparator.ToCharArray();

    public static LevelStore Instance
    {
        get
        {
            if (instance == null)
                instance = (LevelStore)FindObjectOfType(typeof(LevelStore));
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

    public static string KeyBase(string id)
    {
        return GameNames.Preferences.LevelKeyPrefix + id;
    }

    // An id can key a level when it is not empty and holds neither a character of the index's
    // separator, nor '@' (the preferences fold it into '_', so "a@b" would share "a_b"'s keys),
    // nor a control character.
    public static bool IsStorableId(string id)
    {
        if (string.IsNullOrEmpty(id))
            return false;
        foreach (char c in id)
            if (c == '@' || char.IsControl(c) || Array.IndexOf(s_IdSeparators, c) >= 0)
                return false;
        return true;
    }

    static string GoalKey(string id, int k, string suffix)
    {
        return KeyBase(id) + GameNames.Preferences.GoalSuffix + InvariantText.Format(k) + suffix;
    }

    // Every write goes through here: a record without a storable id writes nothing, and a value
    // the preferences refuse is logged instead of thrown into the caller's edit.
    static bool CanWrite(LevelInfo level, string what)
    {
        if (level == null)
        {
            Debug.LogError("LevelStore." + what + ": no level record");
            return false;
        }
        if (!IsStorableId(level.id))
        {
            Debug.LogError("LevelStore." + what + ": level '" + level.name + "' has no id the store can key by ('" + level.id + "'); nothing written");
            return false;
        }
        return true;
    }

    static void Write(string key, string value)
    {
        try
        {
            PlayerPrefs.SetString(key, value ?? "");
        }
        catch (PlayerPrefsException e)
        {
            Debug.LogError("LevelStore: the preferences refused '" + key + "': " + e.Message);
        }
    }

    static void WriteInt(string key, int value)
    {
        try
        {
            PlayerPrefs.SetInt(key, value);
        }
        catch (PlayerPrefsException e)
        {
            Debug.LogError("LevelStore: the preferences refused '" + key + "': " + e.Message);
        }
    }

    public void SaveLevel(LevelInfo level)
    {
        if (!CanWrite(level, "SaveLevel"))
            return;
        if (!ReadSplitString(level.id))
            AddLevelId(level.id);
        SaveSource(level);
        SaveAuthor(level);
        WriteName(level);
        WriteDescription(level);
        SaveTextC(level);
        WriteLevelText(level);
        SaveOwnership(level);
        SaveFieldD(level);
        WriteSubRecords(level);
    }

    public void SaveSource(LevelInfo level)
    {
        if (CanWrite(level, "SaveSource"))
            Write(KeyBase(level.id) + GameNames.Preferences.SourceSuffix, level.source);
    }

    public void SaveAuthor(LevelInfo level)
    {
        if (CanWrite(level, "SaveAuthor"))
            Write(KeyBase(level.id) + GameNames.Preferences.AuthorSuffix, level.author);
    }

    // The edits saved one by one also record that a level of the service has changed.
    public void SaveFieldA(LevelInfo level)
    {
        if (!CanWrite(level, "SaveFieldA"))
            return;
        SaveOwnershipIfChanged(level);
        WriteName(level);
    }

    public void SaveFieldB(LevelInfo level)
    {
        if (!CanWrite(level, "SaveFieldB"))
            return;
        SaveOwnershipIfChanged(level);
        WriteDescription(level);
    }

    public void SaveTextC(LevelInfo level)
    {
        if (CanWrite(level, "SaveTextC"))
            Write(KeyBase(level.id) + GameNames.Preferences.TextCSuffix, level.textC);
    }

    public void SaveFieldC(LevelInfo level)
    {
        if (!CanWrite(level, "SaveFieldC"))
            return;
        SaveOwnershipIfChanged(level);
        WriteLevelText(level);
    }

    public void SaveOwnership(LevelInfo level)
    {
        if (CanWrite(level, "SaveOwnership"))
            Write(KeyBase(level.id) + GameNames.Preferences.OwnershipSuffix, level.ownership.ToString());
    }

    public void SaveFieldD(LevelInfo level)
    {
        if (CanWrite(level, "SaveFieldD"))
            Write(KeyBase(level.id) + GameNames.Preferences.RatingSuffix, level.rating);
    }

    public void SaveSubRecords(LevelInfo level)
    {
        if (!CanWrite(level, "SaveSubRecords"))
            return;
        SaveOwnershipIfChanged(level);
        WriteSubRecords(level);
    }

    public void SaveOwnershipIfChanged(LevelInfo level)
    {
        if (level != null && level.ownership == Ownership.Changed)
            SaveOwnership(level);
    }

    static void WriteName(LevelInfo level)
    {
        Write(KeyBase(level.id) + GameNames.Preferences.NameSuffix, level.name);
    }

    static void WriteDescription(LevelInfo level)
    {
        Write(KeyBase(level.id) + GameNames.Preferences.DescriptionSuffix, level.description);
    }

    static void WriteLevelText(LevelInfo level)
    {
        Write(KeyBase(level.id) + GameNames.Preferences.TextSuffix, level.levelText);
    }

    // The goal count, then each goal in list order as goal 1, 2, ...; entries of goals beyond the
    // count stay until the level is deleted.
    static void WriteSubRecords(LevelInfo level)
    {
        int count = level.goals != null ? level.goals.Count : 0;
        Write(KeyBase(level.id) + GameNames.Preferences.GoalCountSuffix, InvariantText.Format(count));
        for (int k = 1; k <= count; ++k)
        {
            LevelSubRecord goal = level.goals[k - 1];
            Write(GoalKey(level.id, k, GameNames.Preferences.FirstSuffix), InvariantText.Format(goal != null ? goal.first : 0));
            Write(GoalKey(level.id, k, GameNames.Preferences.SecondSuffix), InvariantText.Format(goal != null ? goal.second : 0));
        }
    }

    public string ReadOwnershipText(string id)
    {
        return PlayerPrefs.GetString(KeyBase(id) + GameNames.Preferences.OwnershipSuffix, "");
    }

    // The index's ids in order: split at either separator character, empty parts dropped.
    static List<string> IndexIds()
    {
        string index = PlayerPrefs.GetString(GameNames.Preferences.LevelIds, "");
        List<string> ids = new List<string>();
        foreach (string part in index.Split(s_IdSeparators))
            if (part.Length > 0)
                ids.Add(part);
        return ids;
    }

    public bool ReadSplitString(string id)
    {
        if (string.IsNullOrEmpty(id))
            return false;
        foreach (string listed in IndexIds())
            if (listed == id)
                return true;
        return false;
    }

    public void AddLevelId(string id)
    {
        if (!IsStorableId(id))
        {
            Debug.LogError("LevelStore.AddLevelId: '" + id + "' cannot be listed; the index is unchanged");
            return;
        }
        string index = PlayerPrefs.GetString(GameNames.Preferences.LevelIds, "");
        if (index.Length > 0)
            index += GameNames.Preferences.IdSeparator;
        Write(GameNames.Preferences.LevelIds, index + id);
    }

    // Rebuilds the index without every occurrence of the id, with single separators only.
    public void RemoveLevelId(string id)
    {
        StringBuilder index = new StringBuilder();
        foreach (string listed in IndexIds())
        {
            if (listed == id)
                continue;
            if (index.Length > 0)
                index.Append(GameNames.Preferences.IdSeparator);
            index.Append(listed);
        }
        Write(GameNames.Preferences.LevelIds, index.ToString());
    }

    // The stored level, or null when its entries cannot be read (logged with the id): a goal
    // count or goal value that is missing or no integer, or an ownership that names no constant.
    public LevelInfo LoadLevel(string id)
    {
        string keyBase = KeyBase(id);
        Ownership ownership = Ownership.Local;
        string ownershipKey = keyBase + GameNames.Preferences.OwnershipSuffix;
        if (PlayerPrefs.HasKey(ownershipKey) && !TryParseOwnership(PlayerPrefs.GetString(ownershipKey, ""), out ownership))
            return Unreadable(id, "ownership '" + PlayerPrefs.GetString(ownershipKey, "") + "' names no ownership");

        int count;
        string countText = PlayerPrefs.GetString(keyBase + GameNames.Preferences.GoalCountSuffix, "");
        if (!InvariantText.TryParseInt(countText, out count))
            return Unreadable(id, "goal count '" + countText + "' is no integer");
        List<LevelSubRecord> goals = new List<LevelSubRecord>(count > 0 && count < 16 ? count : 5);
        for (int k = 1; k <= count; ++k)
        {
            int first, second;
            string firstText = PlayerPrefs.GetString(GoalKey(id, k, GameNames.Preferences.FirstSuffix), "");
            string secondText = PlayerPrefs.GetString(GoalKey(id, k, GameNames.Preferences.SecondSuffix), "");
            if (!InvariantText.TryParseInt(firstText, out first) || !InvariantText.TryParseInt(secondText, out second))
                return Unreadable(id, "goal " + k + " ('" + firstText + "', '" + secondText + "') is not two integers");
            goals.Add(new LevelSubRecord(k - 1, first, second));
        }

        string source = PlayerPrefs.GetString(keyBase + GameNames.Preferences.SourceSuffix, "");
        string author = PlayerPrefs.GetString(keyBase + GameNames.Preferences.AuthorSuffix, "");
        string name = PlayerPrefs.GetString(keyBase + GameNames.Preferences.NameSuffix, "");
        string description = PlayerPrefs.GetString(keyBase + GameNames.Preferences.DescriptionSuffix, "");
        string textC = PlayerPrefs.GetString(keyBase + GameNames.Preferences.TextCSuffix, "");
        string rating = PlayerPrefs.GetString(keyBase + GameNames.Preferences.RatingSuffix, "");
        LevelInfo level = new LevelInfo(id, source, author, name, description, textC, ownership, goals, rating);
        // The text gives the layout, the header and the goals. A name or description saved by
        // itself is newer than the text's (an edit saves only its field), so the entries win, and
        // the record is as it was saved: reading it does not make it a changed one.
        level.SetLevelText(PlayerPrefs.GetString(keyBase + GameNames.Preferences.TextSuffix, ""));
        if (PlayerPrefs.HasKey(keyBase + GameNames.Preferences.NameSuffix))
            level.name = name;
        if (PlayerPrefs.HasKey(keyBase + GameNames.Preferences.DescriptionSuffix))
            level.description = description;
        level.ownership = ownership;
        return level;
    }

    // The constants and their names, taken once: every stored level is checked against them.
    static Ownership[] s_Ownerships;
    static string[] s_OwnershipNames;

    // Only the exact constant names: a number or another spelling is no stored ownership.
    static bool TryParseOwnership(string text, out Ownership ownership)
    {
        if (s_Ownerships == null)
        {
            Ownership[] values = (Ownership[])Enum.GetValues(typeof(Ownership));
            string[] names = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
                names[i] = values[i].ToString();
            s_OwnershipNames = names;
            s_Ownerships = values;
        }
        for (int i = 0; i < s_Ownerships.Length; ++i)
            if (string.Equals(s_OwnershipNames[i], text, StringComparison.Ordinal))
            {
                ownership = s_Ownerships[i];
                return true;
            }
        ownership = Ownership.Local;
        return false;
    }

    static LevelInfo Unreadable(string id, string reason)
    {
        Debug.LogError("LevelStore: stored level '" + id + "' cannot be read and is skipped (kept in the store): " + reason);
        return null;
    }

    public List<LevelInfo> LoadRecords()
    {
        List<LevelInfo> levels = new List<LevelInfo>();
        foreach (string id in IndexIds())
        {
            LevelInfo level = LoadLevel(id);
            if (level != null)
                levels.Add(level);
        }
        return levels;
    }

    public void DeleteLevel(string id)
    {
        // A folded or separator-bearing id would reach another level's keys or the index's parts.
        if (!IsStorableId(id))
        {
            Debug.LogError("LevelStore.DeleteLevel: '" + id + "' is no storable id; nothing deleted");
            return;
        }
        RemoveLevelId(id);
        string keyBase = KeyBase(id);
        string[] fixedSuffixes =
        {
            GameNames.Preferences.SourceSuffix, GameNames.Preferences.AuthorSuffix, GameNames.Preferences.NameSuffix,
            GameNames.Preferences.DescriptionSuffix, GameNames.Preferences.TextCSuffix, GameNames.Preferences.TextSuffix,
            GameNames.Preferences.OwnershipSuffix, GameNames.Preferences.GoalCountSuffix, GameNames.Preferences.RatingSuffix,
        };
        foreach (string suffix in fixedSuffixes)
            PlayerPrefs.DeleteKey(keyBase + suffix);
        DeleteGoalKeys(id, GameNames.Preferences.FirstSuffix);
        DeleteGoalKeys(id, GameNames.Preferences.SecondSuffix);
    }

    // Goal k's key for k = 1, 2, ... up to the first gap, so keys of goals beyond a later,
    // smaller goal count go too.
    static void DeleteGoalKeys(string id, string suffix)
    {
        for (int k = 1; ; ++k)
        {
            string key = GoalKey(id, k, suffix);
            if (!PlayerPrefs.HasKey(key))
                return;
            PlayerPrefs.DeleteKey(key);
        }
    }

    public LevelInfo CreateLevel(string source, string templateName)
    {
        string counterKey = GameNames.Preferences.LevelCounter;
        int counter = PlayerPrefs.HasKey(counterKey) ? PlayerPrefs.GetInt(counterKey, 0) + 1 : 1;
        // The counter only grows; should it ever lag behind the index, a listed id is never
        // handed out again, so no stored level is overwritten.
        while (ReadSplitString(NewLevelIdPrefix + InvariantText.Format(counter)))
            ++counter;
        WriteInt(counterKey, counter);

        LevelInfo level = LevelBuilder.LoadLevelInfoFromResources(templateName);
        string number = InvariantText.Format(counter);
        level.id = NewLevelIdPrefix + number;
        // A template's record has no origin of its own: the new level starts without one (the
        // placeholder), so the source given here, or the author id of a later upload, is taken.
        level.ResetSource();
        if (source != null)
            level.source = source;
        level.author = NewLevelAuthor;
        level.name = NewLevelNamePrefix + number + NewLevelNameSuffix;
        level.description = "";
        level.textC = "";
        level.ownership = Ownership.Local;
        level.rating = LevelInfo.DefaultRating;
        level.RefreshLevelText();
        SaveLevel(level);
        return level;
    }
}

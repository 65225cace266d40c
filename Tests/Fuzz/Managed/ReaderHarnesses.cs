using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using LitJson;
using MirelEngine;

// The managed readers of outside data as the managed fuzz host calls them: each Read takes one
// input as text, returns whether the reader accepted it past its first check, and throws when the
// reader broke its word (an exception it does not document, or a value that does not read back).
// The host traps on any exception that leaves Read.

public static class FuzzBroken
{
    public static Exception Because(string what)
    {
        return new InvalidOperationException("fuzz: " + what);
    }
}

// The cross-promotion events' JSON: one complete value or a JsonException; what was read writes
// out as text that reads back and writes out the same again.
public static class LitJsonReader
{
    public static bool Read(string text)
    {
        JsonData data;
        try
        {
            data = JsonMapper.ToObject(text);
        }
        catch (JsonException)
        {
            return false;
        }
        string written = JsonMapper.ToJson(data);
        JsonData again;
        try
        {
            again = JsonMapper.ToObject(written);
        }
        catch (JsonException e)
        {
            throw FuzzBroken.Because("the written text " + written + " does not read back: " + e.Message);
        }
        if (JsonMapper.ToJson(again) != written)
            throw FuzzBroken.Because("the text read back writes out differently: " + written);
        return true;
    }
}

// The settings file services.json beside the preferences, as the credentials reader reads it:
// whatever it holds, every credential reads as a text (empty when it is not one).
public static class ServiceSettingsReader
{
    static string s_Path;

    public static bool Read(string text)
    {
        if (s_Path == null)
            s_Path = Path.Combine(Path.GetTempPath(), "mirel-fuzz-services-" + System.Diagnostics.Process.GetCurrentProcess().Id + ".json");
        File.WriteAllText(s_Path, text);
        bool any = false;
        try
        {
            ServiceSettings.UseFile(s_Path);
            foreach (string[] name in new[] { new[] { "Clipcast", "ClientId" }, new[] { "Clipcast", "ClientSecret" },
                                             new[] { "PromoNest", "Token" }, new[] { "", "" }, new[] { "a", "b" } })
            {
                string value = ServiceSettings.Get(name[0], name[1]);
                if (value == null)
                    throw FuzzBroken.Because("a credential read as null");
                any |= value.Length > 0;
            }
        }
        finally
        {
            ServiceSettings.Forget();
            File.Delete(s_Path);
        }
        return any;
    }
}

// The Game Center native half's lists: a list of records, or the FormatException that tells the
// receiver the native half sent something else.
public static class GameCenterRecordsReader
{
    static bool Try<T>(Func<string, List<T>> read, string text)
    {
        List<T> records;
        try
        {
            records = read(text);
        }
        catch (FormatException)
        {
            return false;
        }
        if (records == null)
            throw FuzzBroken.Because("a list read as null");
        foreach (T record in records)
            if (record == null || record.ToString() == null)
                throw FuzzBroken.Because("a record read as null");
        return true;
    }

    public static bool Read(string text)
    {
        bool any = Try(GameCenterPlayer.fromJSON, text);
        any |= Try(GameCenterScore.fromJSON, text);
        any |= Try(GameCenterAchievement.fromJSON, text);
        any |= Try(GameCenterAchievementMetadata.fromJSON, text);
        any |= Try(GameCenterLeaderboard.fromJSON, text);
        return any;
    }
}

// The menu's pack list (XML): whatever it holds, page A is a list of packs whose level lists
// hold a record for each level named, and the reader logs its faults instead of raising them.
public static class PackListReader
{
    public static bool Read(string text)
    {
        int named = 0;
        // A text without a pack list element leaves page A as it was: start each input from none.
        MenuSystem.BuiltInPacks = null;
        MenuSystem.ReadPackList(text, "fuzz", name =>
        {
            ++named;
            return new LevelInfo();
        });
        List<Bucket> packs = MenuSystem.BuiltInPacks;
        if (packs == null)
            throw FuzzBroken.Because("the pack list read as no list");
        int held = 0;
        foreach (Bucket pack in packs)
        {
            if (pack == null || pack.levels == null)
                throw FuzzBroken.Because("a pack without a level list");
            held += pack.levels.Count;
        }
        if (held > named)
            throw FuzzBroken.Because("more levels than the list named");
        return packs.Count > 0;
    }
}

// The level store's records in the preferences, which the player can edit: the first line is the
// index of level ids; the next lines are the first listed level's entries in this order
// (ownership, goal count, the five goals' first and second values, source, author, name,
// description, third text, rating), a line of one U+0001 leaving that entry out; the rest is its
// level text. Whatever they hold, every record read is a level of an id the index lists, and a
// record that cannot be read is skipped (logged), never raised.
public static class LevelStoreReader
{
    static readonly string[] s_Suffixes =
    {
        GameNames.Preferences.OwnershipSuffix, GameNames.Preferences.GoalCountSuffix,
        null, null, null, null, null, null, null, null, null, null, // the goals, by GoalKey
        GameNames.Preferences.SourceSuffix, GameNames.Preferences.AuthorSuffix, GameNames.Preferences.NameSuffix,
        GameNames.Preferences.DescriptionSuffix, GameNames.Preferences.TextCSuffix, GameNames.Preferences.RatingSuffix,
    };

    // The keys this harness wrote: every input starts from preferences without them.
    static readonly List<string> s_Written = new List<string>();

    static void Set(string key, string value)
    {
        s_Written.Add(key);
        PlayerPrefs.SetString(key, value);
    }

    static void Forget()
    {
        foreach (string key in s_Written)
            PlayerPrefs.DeleteKey(key);
        s_Written.Clear();
    }

    static string Key(string id, int entry)
    {
        if (s_Suffixes[entry] != null)
            return LevelStore.KeyBase(id) + s_Suffixes[entry];
        int goal = (entry - 2) / 2 + 1;
        string suffix = (entry - 2) % 2 == 0 ? GameNames.Preferences.FirstSuffix : GameNames.Preferences.SecondSuffix;
        return LevelStore.KeyBase(id) + GameNames.Preferences.GoalSuffix + InvariantText.Format(goal) + suffix;
    }

    public static bool Read(string text)
    {
        Forget();
        string[] lines = text.Split(new[] { '\n' }, s_Suffixes.Length + 2);
        Set(GameNames.Preferences.LevelIds, lines[0]);
        string id = null;
        foreach (string part in lines[0].Split(GameNames.Preferences.IdSeparator.ToCharArray()))
            if (part.Length > 0)
            {
                id = part;
                break;
            }
        if (id != null)
        {
            for (int entry = 0; entry < s_Suffixes.Length && entry + 1 < lines.Length; ++entry)
                if (lines[entry + 1] != "\u0001")
                    Set(Key(id, entry), lines[entry + 1]);
            if (lines.Length == s_Suffixes.Length + 2)
                Set(LevelStore.KeyBase(id) + GameNames.Preferences.TextSuffix, lines[s_Suffixes.Length + 1]);
        }
        var store = (LevelStore)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(LevelStore));
        List<LevelInfo> levels = store.LoadRecords();
        if (levels == null)
            throw FuzzBroken.Because("the records read as no list");
        foreach (LevelInfo level in levels)
        {
            if (level == null)
                throw FuzzBroken.Because("a null record");
            if (!store.ReadSplitString(level.id))
                throw FuzzBroken.Because("a record of an id the index does not list: " + level.id);
        }
        Forget();
        return levels.Count > 0;
    }
}

// A web reply's header text as WWW splits it, and the text encoding its Content-Type names: the
// split keeps only lines with ": " under their upper-cased names, and the encoding is always one
// that decodes any bytes.
public static class ResponseHeadersReader
{
    static readonly System.Reflection.MethodInfo s_Split =
        typeof(WWW).GetMethod("ParseResponseHeaders", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
    static readonly System.Reflection.MethodInfo s_Encoding =
        typeof(WWW).GetMethod("TextEncodingOf", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
    static readonly byte[] s_AnyBytes = { 0x00, 0x41, 0xC3, 0xA9, 0xFF, 0xFE, 0x80, 0xE2, 0x82 };

    public static bool Read(string text)
    {
        if (s_Split == null || s_Encoding == null)
            throw FuzzBroken.Because("WWW has no header split or encoding lookup");
        Dictionary<string, string> headers;
        try
        {
            headers = (Dictionary<string, string>)s_Split.Invoke(null, new object[] { text });
        }
        catch (System.Reflection.TargetInvocationException e)
        {
            throw FuzzBroken.Because("the header split threw " + e.InnerException);
        }
        foreach (KeyValuePair<string, string> header in headers)
        {
            if (header.Value == null)
                throw FuzzBroken.Because("header " + header.Key + " has no value");
            if (header.Key == "STATUS")
                continue;
            if (header.Key != header.Key.ToUpperInvariant() || header.Key.IndexOf(": ", StringComparison.Ordinal) >= 0 ||
                header.Key.IndexOf('\n') >= 0)
                throw FuzzBroken.Because("header name '" + header.Key + "' is not a line's upper-cased name");
        }
        System.Text.Encoding encoding;
        try
        {
            encoding = (System.Text.Encoding)s_Encoding.Invoke(null, new object[] { headers });
        }
        catch (System.Reflection.TargetInvocationException e)
        {
            throw FuzzBroken.Because("the encoding lookup threw " + e.InnerException);
        }
        if (encoding == null)
            throw FuzzBroken.Because("no encoding");
        try
        {
            encoding.GetString(s_AnyBytes, 0, s_AnyBytes.Length);
        }
        catch (Exception e)
        {
            throw FuzzBroken.Because("the encoding " + encoding.WebName + " cannot decode bytes: " + e.Message);
        }
        return headers.Count > 0;
    }
}

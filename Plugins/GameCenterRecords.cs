using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// The records Game Center's native half sends as JSON: each field's name is also its key. A key
// that is absent leaves its field at the default; a key whose value cannot be the field's type is
// an error of the native half (FormatException), which stops the message's receiver.
internal static class GameCenterFields
{
    static readonly DateTime Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);

    public static Hashtable Element(object element, string record)
    {
        var table = element as Hashtable;
        if (table == null)
            throw new FormatException(record + ": a list element is not a JSON object");
        return table;
    }

    public static ArrayList List(string json, string record)
    {
        ArrayList list = json.ToArrayList();
        if (list == null)
            throw new FormatException(record + ": the message is not a JSON array");
        return list;
    }

    public static string Text(Hashtable table, string key, string fallback)
    {
        return table.ContainsKey(key) ? table[key] as string : fallback;
    }

    public static bool Bool(Hashtable table, string key)
    {
        if (!table.ContainsKey(key))
            return false;
        object value = table[key];
        if (!(value is bool))
            throw new FormatException("\"" + key + "\" is not a bool");
        return (bool)value;
    }

    // The reader keeps numbers as doubles: a whole one is written out in full (never "1E+15"),
    // any other keeps its fraction, so that it fails the integer parse.
    static string DecimalText(object value)
    {
        if (value is double)
        {
            double number = (double)value;
            return number == Math.Floor(number) && !double.IsInfinity(number)
                ? number.ToString("F0", CultureInfo.InvariantCulture)
                : number.ToString("R", CultureInfo.InvariantCulture);
        }
        return Convert.ToString(value, CultureInfo.InvariantCulture) ?? "";
    }

    public static int Int32(Hashtable table, string key)
    {
        if (!table.ContainsKey(key))
            return 0;
        int parsed;
        if (!int.TryParse(DecimalText(table[key]), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out parsed))
            throw new FormatException("\"" + key + "\" is not a 32-bit integer: " + DecimalText(table[key]));
        return parsed;
    }

    public static long Int64(Hashtable table, string key)
    {
        if (!table.ContainsKey(key))
            return 0;
        long parsed;
        if (!long.TryParse(DecimalText(table[key]), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out parsed))
            throw new FormatException("\"" + key + "\" is not a 64-bit integer: " + DecimalText(table[key]));
        return parsed;
    }

    static double Number(Hashtable table, string key)
    {
        try
        {
            return Convert.ToDouble(table[key], CultureInfo.InvariantCulture);
        }
        catch (Exception e)
        {
            if (e is FormatException || e is InvalidCastException || e is OverflowException)
                throw new FormatException("\"" + key + "\" is not a number");
            throw;
        }
    }

    public static float Float(Hashtable table, string key)
    {
        return table.ContainsKey(key) ? (float)Number(table, key) : 0f;
    }

    // Seconds since 1970-01-01 00:00:00 UTC.
    public static DateTime Date(Hashtable table, string key)
    {
        if (!table.ContainsKey(key))
            return default(DateTime);
        double seconds = Number(table, key);
        if (double.IsNaN(seconds) || seconds < -62135596800.0 || seconds > 253402300799.0)
            throw new FormatException("\"" + key + "\" is not a date: " + DecimalText(table[key]));
        return Epoch.AddSeconds(seconds);
    }

    public static string Show(object value)
    {
        if (value == null)
            return "(none)";
        if (value is DateTime)
            return ((DateTime)value).ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
        if (value is bool)
            return (bool)value ? "true" : "false";
        return Convert.ToString(value, CultureInfo.InvariantCulture);
    }

    public static List<T> Read<T>(string json, string record, Func<Hashtable, T> make)
    {
        var records = new List<T>();
        foreach (object element in List(json, record))
            records.Add(make(Element(element, record)));
        return records;
    }
}

public class GameCenterPlayer
{
    public string playerId;
    public string alias;
    public bool isFriend;

    public GameCenterPlayer(Hashtable table)
    {
        playerId = GameCenterFields.Text(table, "playerId", playerId);
        alias = GameCenterFields.Text(table, "alias", alias);
        isFriend = GameCenterFields.Bool(table, "isFriend");
    }

    public static List<GameCenterPlayer> fromJSON(string json)
    {
        return GameCenterFields.Read(json, "GameCenterPlayer", t => new GameCenterPlayer(t));
    }

    public override string ToString()
    {
        return "<Player> playerId: " + GameCenterFields.Show(playerId) + ", alias: " + GameCenterFields.Show(alias) +
               ", isFriend: " + GameCenterFields.Show(isFriend);
    }
}

public class GameCenterScore
{
    // The alias of a score whose player the native half could not name (nine characters).
    public const string DefaultAlias = "Anonymous";

    public string category;
    public string formattedValue;
    public string playerId;
    public string alias = DefaultAlias;
    public long value;
    public DateTime date;
    public int rank;
    public bool isFriend;
    public int maxRange;

    public GameCenterScore(Hashtable table)
    {
        category = GameCenterFields.Text(table, "category", category);
        formattedValue = GameCenterFields.Text(table, "formattedValue", formattedValue);
        playerId = GameCenterFields.Text(table, "playerId", playerId);
        alias = GameCenterFields.Text(table, "alias", alias);
        value = GameCenterFields.Int64(table, "value");
        date = GameCenterFields.Date(table, "date");
        rank = GameCenterFields.Int32(table, "rank");
        isFriend = GameCenterFields.Bool(table, "isFriend");
        maxRange = GameCenterFields.Int32(table, "maxRange");
    }

    public static List<GameCenterScore> fromJSON(string json)
    {
        return GameCenterFields.Read(json, "GameCenterScore", t => new GameCenterScore(t));
    }

    public override string ToString()
    {
        return "<Score> category: " + GameCenterFields.Show(category) + ", formattedValue: " + GameCenterFields.Show(formattedValue) +
               ", playerId: " + GameCenterFields.Show(playerId) + ", alias: " + GameCenterFields.Show(alias) +
               ", value: " + GameCenterFields.Show(value) + ", date: " + GameCenterFields.Show(date) +
               ", rank: " + GameCenterFields.Show(rank) + ", isFriend: " + GameCenterFields.Show(isFriend) +
               ", maxRange: " + GameCenterFields.Show(maxRange);
    }
}

public class GameCenterAchievement
{
    public string identifier;
    public bool hidden;
    public bool completed;
    public DateTime lastReportedDate;
    public float percentComplete;

    public GameCenterAchievement(Hashtable table)
    {
        identifier = GameCenterFields.Text(table, "identifier", identifier);
        hidden = GameCenterFields.Bool(table, "hidden");
        completed = GameCenterFields.Bool(table, "completed");
        lastReportedDate = GameCenterFields.Date(table, "lastReportedDate");
        percentComplete = GameCenterFields.Float(table, "percentComplete");
    }

    public static List<GameCenterAchievement> fromJSON(string json)
    {
        return GameCenterFields.Read(json, "GameCenterAchievement", t => new GameCenterAchievement(t));
    }

    public override string ToString()
    {
        return "<Achievement> identifier: " + GameCenterFields.Show(identifier) + ", hidden: " + GameCenterFields.Show(hidden) +
               ", completed: " + GameCenterFields.Show(completed) + ", lastReportedDate: " + GameCenterFields.Show(lastReportedDate) +
               ", percentComplete: " + GameCenterFields.Show(percentComplete);
    }
}

public class GameCenterAchievementMetadata
{
    public string identifier;
    public string achievedDescription;
    public string unachievedDescription;
    public string title;
    public bool hidden;
    public int maximumPoints;

    public GameCenterAchievementMetadata(Hashtable table)
    {
        identifier = GameCenterFields.Text(table, "identifier", identifier);
        achievedDescription = GameCenterFields.Text(table, "achievedDescription", achievedDescription);
        unachievedDescription = GameCenterFields.Text(table, "unachievedDescription", unachievedDescription);
        title = GameCenterFields.Text(table, "title", title);
        hidden = GameCenterFields.Bool(table, "hidden");
        maximumPoints = GameCenterFields.Int32(table, "maximumPoints");
    }

    public static List<GameCenterAchievementMetadata> fromJSON(string json)
    {
        return GameCenterFields.Read(json, "GameCenterAchievementMetadata", t => new GameCenterAchievementMetadata(t));
    }

    public override string ToString()
    {
        return "<AchievementMetadata> identifier: " + GameCenterFields.Show(identifier) + ", title: " + GameCenterFields.Show(title) +
               ", achievedDescription: " + GameCenterFields.Show(achievedDescription) +
               ", unachievedDescription: " + GameCenterFields.Show(unachievedDescription) +
               ", hidden: " + GameCenterFields.Show(hidden) + ", maximumPoints: " + GameCenterFields.Show(maximumPoints);
    }
}

public class GameCenterLeaderboard
{
    public string title;
    public string leaderboardId;

    public GameCenterLeaderboard(string title, string leaderboardId)
    {
        this.title = title;
        this.leaderboardId = leaderboardId;
    }

    // One leaderboard per member of the object: its name is the identifier, its value the title.
    public static List<GameCenterLeaderboard> fromJSON(string json)
    {
        Hashtable members = json.ToHashtable();
        if (members == null)
            throw new FormatException("GameCenterLeaderboard: the message is not a JSON object");
        var boards = new List<GameCenterLeaderboard>();
        foreach (DictionaryEntry member in members)
            boards.Add(new GameCenterLeaderboard(Convert.ToString(member.Value, CultureInfo.InvariantCulture), (string)member.Key));
        return boards;
    }

    public override string ToString()
    {
        return "<Leaderboard> title: " + GameCenterFields.Show(title) + ", leaderboardId: " + GameCenterFields.Show(leaderboardId);
    }
}

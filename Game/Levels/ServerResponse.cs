using System.Collections.Generic;
using MirelEngine;

// Parses the online level service's replies into level records and values. Replies come from the
// network, so nothing here throws: a malformed reply gives what could be read of it, a record or
// a category result that fails its checks is logged and left out, and the scan goes on.
public static class ServerResponse
{
    // The tags the service speaks, from the names table that the test service reads too. The level
    // tag and the name tag are the level text's own names.
    public const string StatusTag = GameNames.LevelService.SuccessTag;
    public const string StatusOk = GameNames.LevelService.SuccessValue;
    public const string ValueBTag = GameNames.LevelService.NewRatingTag;
    public const string GroupCTag = GameNames.LevelService.ErrorOuterTag;
    public const string ValueCTag = GameNames.LevelService.ErrorTag;
    public const string ValueDTag = GameNames.LevelService.NewIdTag;
    public const string SecretTag = GameNames.LevelService.SecretTag;
    public const string LevelTag = GameNames.LevelService.LevelTag;
    public const string IdTag = GameNames.LevelService.IdTag;
    public const string TextATag = GameNames.LevelService.AuthorTag;
    public const string NameTag = GameNames.LevelService.NameTag;
    public const string TextBTag = GameNames.LevelService.DescriptionTag;
    public const string TextCTag = GameNames.LevelService.ServerTextTag;
    public const string RatingTag = GameNames.LevelService.RatingTag;
    public const string CategoryTag = GameNames.LevelService.GoalTag;
    public const string CategoryNumberTag = GameNames.LevelService.GoalIndexTag;
    public const string FirstTag = GameNames.LevelService.GoalMinTag;
    public const string SecondTag = GameNames.LevelService.GoalTimeTag;

    public const string CategoryRejected = "ServerResponse: category result rejected";
    public const string LevelRejected = "ServerResponse: level record rejected";
    public const string ReplyUnfinished = "ServerResponse: the reply ends inside a tag or its content; what follows the last complete tag is lost";

    const int CategoryCount = 5;
    const int QuotedLength = 40;

    // A cut reply (a transfer that broke off, a service that stopped mid-write) is said once; the
    // record it cut through is then left out without a line of its own.
    public static List<LevelInfo> ParseA(string reply, string source)
    {
        List<LevelInfo> levels = new List<LevelInfo>();
        bool unfinished = IsUnfinished(reply);
        if (unfinished)
            Debug.LogWarning(ReplyUnfinished);
        TagReader reader = new TagReader(reply);
        while (reader.ReadNext())
        {
            if (!reader.isOpening || reader.tagName != LevelTag)
                continue;
            LevelInfo level = ParseLevel(reader, source, !unfinished);
            if (level != null)
                levels.Add(level);
        }
        return levels;
    }

    public static LevelInfo ParseSingleLevel(string reply, string source)
    {
        LevelInfo last = null;
        TagReader reader = new TagReader(reply);
        while (reader.ReadNext())
        {
            if (!reader.isOpening || reader.tagName != LevelTag)
                continue;
            LevelInfo level = ParseLevel(reader, source);
            if (level != null)
                last = level;
        }
        return last;
    }

    public static bool IsSuccess(string reply)
    {
        TagReader reader = new TagReader(reply);
        while (reader.ReadNext())
            if (reader.isOpening && reader.tagName == StatusTag && reader.content == StatusOk)
                return true;
        return false;
    }

    public static string ParseB(string reply)
    {
        return LastContent(reply, ValueBTag);
    }

    public static string ParseD(string reply)
    {
        return LastContent(reply, ValueDTag);
    }

    // The secret a registration reply hands the player; the empty text when there is none.
    public static string ParseSecret(string reply)
    {
        return LastContent(reply, SecretTag);
    }

    // An error reply: its second tag opens the error group and its third holds the message.
    public static string ParseC(string reply)
    {
        TagReader reader = new TagReader(reply);
        if (!reader.ReadNext() || !reader.ReadNext() || reader.tagName != GroupCTag)
            return "";
        if (!reader.ReadNext() || reader.tagName != ValueCTag)
            return "";
        return reader.content;
    }

    static string LastContent(string reply, string tag)
    {
        string value = "";
        TagReader reader = new TagReader(reply);
        while (reader.ReadNext())
            if (reader.isOpening && reader.tagName == tag)
                value = reader.content;
        return value;
    }

    // One record from the reader's current tag, an opening level tag, to its closing tag.
    public static LevelInfo ParseLevel(TagReader reader, string source)
    {
        return ParseLevel(reader, source, true);
    }

    // True for a reply with text whose last character is no tag end.
    // True for a reply that ends inside a tag or its content: a transfer cut short.
    public static bool IsUnfinished(string reply)
    {
        if (reply == null)
            return false;
        string trimmed = reply.TrimEnd();
        return trimmed.Length > 0 && trimmed[trimmed.Length - 1] != TagReader.TagClose;
    }

    static LevelInfo ParseLevel(TagReader reader, string source, bool report)
    {
        if (reader == null || !reader.isOpening || reader.tagName != LevelTag)
            return null;
        List<LevelSubRecord> results = new List<LevelSubRecord>(CategoryCount);
        for (int number = 0; number < CategoryCount; ++number)
            results.Add(new LevelSubRecord(number, 0, 0));
        string id = "", textA = "", name = "", textB = "", textC = "";
        string rating = LevelInfo.DefaultRating;
        while (reader.ReadWithin(LevelTag))
        {
            string tag = reader.tagName;
            if (tag == IdTag)
                id = reader.content;
            else if (tag == TextATag)
                textA = reader.content;
            else if (tag == NameTag)
                name = reader.content;
            else if (tag == TextBTag)
                textB = reader.content;
            else if (tag == TextCTag)
                textC = reader.content;
            else if (tag == RatingTag)
                rating = reader.content;
            else if (tag == CategoryTag && reader.isOpening)
                ReadCategory(reader, results, id);
        }
        if (id.Length == 0 || name.Length == 0 || textB.Length == 0 || textC.Length == 0)
        {
            if (report)
                Debug.LogWarning(LevelRejected + " (id '" + Quoted(id) + "', name '" + Quoted(name) + "'): a required text is missing");
            return null;
        }
        // The id becomes the base of the level's preference keys and an entry of the stored index.
        if (!LevelStore.IsStorableId(id))
        {
            Debug.LogWarning(LevelRejected + " (id '" + Quoted(id) + "'): the id holds a character the level store cannot key by");
            return null;
        }
        return new LevelInfo(id, source, textA, name, textB, textC, Ownership.Online, results, rating);
    }

    // Every group starts with no values of its own, so a value it lacks is not taken from the
    // group before it; a value that is no integer rejects the group alone.
    static void ReadCategory(TagReader reader, List<LevelSubRecord> results, string levelId)
    {
        int category = -1, first = -1, second = -1;
        string fault = null;
        while (reader.ReadWithin(CategoryTag))
        {
            string tag = reader.tagName;
            if (tag != CategoryNumberTag && tag != FirstTag && tag != SecondTag)
                continue;
            int value;
            if (!InvariantText.TryParseInt(reader.content, out value))
            {
                fault = tag + " '" + Quoted(reader.content) + "' is no integer";
                continue;
            }
            if (tag == CategoryNumberTag)
                category = value;
            else if (tag == FirstTag)
                first = value;
            else
                second = value;
        }
        if (fault == null && (category < 0 || first < 0 || second < 0))
            fault = "a value is missing or negative";
        if (fault == null && (category < 1 || category > CategoryCount))
            fault = "category " + category + " is not 1 to " + CategoryCount;
        if (fault != null)
        {
            Debug.LogWarning(CategoryRejected + " (level '" + Quoted(levelId) + "'): " + fault);
            return;
        }
        results[category - 1].first = first;
        results[category - 1].second = second;
    }

    // Log lines quote reply texts briefly, with control characters shown as '?'.
    static string Quoted(string text)
    {
        if (text == null)
            return "";
        int length = text.Length < QuotedLength ? text.Length : QuotedLength;
        char[] shown = new char[length];
        for (int i = 0; i < length; ++i)
            shown[i] = char.IsControl(text[i]) ? '?' : text[i];
        return new string(shown) + (text.Length > QuotedLength ? "..." : "");
    }
}

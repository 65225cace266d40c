using System;
using System.Collections.Generic;
using System.IO;
using System.Xml;
using MirelEngine;

// The level texts' readers: a record from a built-in level resource or from a text, and the XML
// reader that fills a record from its level text. Level texts come from the player's store and
// from the online service, so the reader resolves nothing outside the text (no DTD, no external
// entity) and treats every fault as a result: the record keeps what was read before it.
public partial class LevelBuilder
{
    static Dictionary<string, int> s_GoalNumbers;

    static Dictionary<string, int> GoalNumbers
    {
        get
        {
            if (s_GoalNumbers == null)
            {
                Dictionary<string, int> numbers = new Dictionary<string, int>(5, StringComparer.Ordinal);
                numbers[GameNames.Xml.Bronze] = 0;
                numbers[GameNames.Xml.Silver] = 1;
                numbers[GameNames.Xml.Gold] = 2;
                numbers[GameNames.Xml.CountGoal] = 3;
                numbers[GameNames.Xml.BonusGoal] = 4;
                s_GoalNumbers = numbers;
            }
            return s_GoalNumbers;
        }
    }

    static XmlReaderSettings ReaderSettings()
    {
        XmlReaderSettings settings = new XmlReaderSettings();
        settings.DtdProcessing = DtdProcessing.Prohibit;
        settings.XmlResolver = null;
        // Characters XML cannot hold are refused also as character references (&#0;, &#xD800;,
        // &#xFFFE;), with the line and position of the fault; the writer never puts them out.
        settings.CheckCharacters = true;
        return settings;
    }

    // Reads the record's level text into it. False when the text is empty or could not be read
    // to its end; the fault is logged once, naming the level.
    public static bool ParseLevelXml(LevelInfo level)
    {
        if (level == null)
        {
            Debug.Log("LevelBuilder.ParseLevelXml: no level record to read into");
            return false;
        }
        string text = level.levelText;
        if (string.IsNullOrEmpty(text))
        {
            Debug.Log("Level '" + level.name + "' has no level text to read");
            return false;
        }
        XmlReader reader = XmlReader.Create(new StringReader(text), ReaderSettings());
        try
        {
            while (reader.Read())
            {
                if (reader.NodeType != XmlNodeType.Element || reader.IsEmptyElement)
                    continue;
                string element = reader.Name;
                if (element == GameNames.Xml.Level)
                    ReadHeader(reader, level);
                else if (element == GameNames.Xml.Goals)
                    ReadGoals(reader, level);
                else if (element == GameNames.Xml.Points)
                    level.groundPoints = ReadPoints(reader);
                else if (element == GameNames.Xml.Tiles)
                    level.groundTiles = ReadTiles(reader, element);
                else if (element == GameNames.Xml.CeilingTiles)
                    level.ceilingTiles = ReadTiles(reader, element);
                else if (element == GameNames.Xml.Decorations)
                    level.decorations = ReadPieces(reader, element, GameNames.Xml.Decoration);
                else if (element == GameNames.Xml.Obstacles)
                    level.obstacles = ReadPieces(reader, element, GameNames.Xml.Obstacle);
                else if (element == GameNames.Xml.Specials)
                    level.specials = ReadSpecials(reader);
            }
            return true;
        }
        catch (XmlException e)
        {
            Debug.Log("Level '" + level.name + "': level text unreadable, read up to the fault: " + Printable(e.Message));
        }
        catch (FormatException e)
        {
            LogValueFault(level, reader, e.Message);
        }
        catch (OverflowException e)
        {
            LogValueFault(level, reader, e.Message);
        }
        finally
        {
            reader.Close();
        }
        return false;
    }

    // The reader's message quotes the character it refused; a lone half of a surrogate pair has no
    // form in the log's UTF-8 and would blank the whole line, so it is shown as its code.
    static string Printable(string message)
    {
        if (message == null)
            return "";
        System.Text.StringBuilder shown = new System.Text.StringBuilder(message.Length);
        for (int i = 0; i < message.Length; ++i)
        {
            char c = message[i];
            if (char.IsHighSurrogate(c) && i + 1 < message.Length && char.IsLowSurrogate(message[i + 1]))
            {
                shown.Append(c).Append(message[++i]);
                continue;
            }
            if (char.IsSurrogate(c))
                shown.Append("U+").Append(((int)c).ToString("X4"));
            else
                shown.Append(c);
        }
        return shown.ToString();
    }

    static void LogValueFault(LevelInfo level, XmlReader reader, string message)
    {
        IXmlLineInfo where = reader as IXmlLineInfo;
        string at = where != null && where.HasLineInfo() ? " (line " + where.LineNumber + ", position " + where.LinePosition + ")" : "";
        Debug.Log("Level '" + level.name + "': level text unreadable" + at + ", read up to the fault: " + Printable(message));
    }

    static void ReadHeader(XmlReader reader, LevelInfo level)
    {
        string value = reader.GetAttribute(GameNames.Xml.Name);
        if (value != null)
            level.name = value;
        value = reader.GetAttribute(GameNames.Xml.Description);
        if (value != null)
            level.description = value;
        value = reader.GetAttribute(GameNames.Xml.Note);
        if (value != null)
            level.note = value;
        value = reader.GetAttribute(GameNames.Xml.TextA);
        if (value != null)
            level.headerTextA = value;
        value = reader.GetAttribute(GameNames.Xml.Leaderboard);
        if (value != null)
            level.leaderboardId = value;
        value = reader.GetAttribute(GameNames.Xml.Type);
        if (value != null)
            level.theme = ParseTheme(value);
    }

    // A theme by constant name or decimal value; only the three level themes are accepted.
    static LevelTheme ParseTheme(string text)
    {
        if (text == GameNames.Xml.Theme0)
            return LevelTheme.Theme0;
        if (text == GameNames.Xml.Theme1)
            return LevelTheme.Theme1;
        if (text == GameNames.Xml.Theme2)
            return LevelTheme.Theme2;
        int value;
        if (InvariantText.TryParseInt(text, out value) && value >= 0 && value <= 2)
            return (LevelTheme)value;
        throw new FormatException("'" + text + "' names no level theme");
    }

    static void ReadGoals(XmlReader reader, LevelInfo level)
    {
        List<LevelSubRecord> goals = new List<LevelSubRecord>(5);
        while (reader.Read())
        {
            if (reader.NodeType == XmlNodeType.EndElement && reader.Name == GameNames.Xml.Goals)
                break;
            if (reader.NodeType != XmlNodeType.Element)
                continue;
            int number;
            if (!GoalNumbers.TryGetValue(reader.Name, out number))
                continue;
            int first = ReadInt(reader, GameNames.Xml.First);
            int second = ReadInt(reader, GameNames.Xml.Second);
            if (number == 3)
                second = int.MaxValue;   // the count goal has no time
            goals.Add(new LevelSubRecord(number, first, second));
        }
        level.SetSubRecords(goals);
    }

    static List<Vector3> ReadPoints(XmlReader reader)
    {
        List<Vector3> points = new List<Vector3>(3);
        while (reader.Read())
        {
            if (reader.NodeType == XmlNodeType.EndElement && reader.Name == GameNames.Xml.Points)
                break;
            if (reader.NodeType == XmlNodeType.Element && reader.Name == GameNames.Xml.Point)
                points.Add(ReadVector(reader, GameNames.Xml.Pos));
        }
        return points;
    }

    static List<TileInfo> ReadTiles(XmlReader reader, string container)
    {
        List<TileInfo> tiles = new List<TileInfo>(10);
        while (reader.Read())
        {
            if (reader.NodeType == XmlNodeType.EndElement && reader.Name == container)
                break;
            if (reader.NodeType == XmlNodeType.Element && reader.Name == GameNames.Xml.Tile)
                tiles.Add(new TileInfo(reader.GetAttribute(GameNames.Xml.Type) ?? "", ReadVector(reader, GameNames.Xml.Pos),
                                       ReadFloat(reader, GameNames.Xml.Length)));
        }
        return tiles;
    }

    static List<ObstacleDecoInfo> ReadPieces(XmlReader reader, string container, string item)
    {
        List<ObstacleDecoInfo> pieces = new List<ObstacleDecoInfo>(10);
        while (reader.Read())
        {
            if (reader.NodeType == XmlNodeType.EndElement && reader.Name == container)
                break;
            if (reader.NodeType == XmlNodeType.Element && reader.Name == item)
            {
                string name = reader.GetAttribute(GameNames.Xml.Type) ?? "";
                Vector3 position = ReadVector(reader, GameNames.Xml.Pos);
                Vector3 rotation = ReadVector(reader, GameNames.Xml.Rot);
                pieces.Add(new ObstacleDecoInfo(name, position, rotation, ReadVector(reader, GameNames.Xml.Scale)));
            }
        }
        return pieces;
    }

    static List<SpecialInfo> ReadSpecials(XmlReader reader)
    {
        List<SpecialInfo> specials = new List<SpecialInfo>(10);
        while (reader.Read())
        {
            if (reader.NodeType == XmlNodeType.EndElement && reader.Name == GameNames.Xml.Specials)
                break;
            if (reader.NodeType == XmlNodeType.Element && reader.Name == GameNames.Xml.Special)
                specials.Add(new SpecialInfo(reader.GetAttribute(GameNames.Xml.Type) ?? "", ReadVector(reader, GameNames.Xml.Pos)));
        }
        return specials;
    }

    static int ReadInt(XmlReader reader, string attribute)
    {
        string text = reader.GetAttribute(attribute);
        if (text == null)
            return 0;
        int value;
        if (!InvariantText.TryParseInt(text, out value))
            throw new FormatException(attribute + " '" + Shorten(text) + "' is no integer");
        return value;
    }

    static float ReadFloat(XmlReader reader, string attribute)
    {
        string text = reader.GetAttribute(attribute);
        if (text == null)
            return 0f;
        float value;
        if (!InvariantText.TryParseFloat(text, out value) || !IsFinite(value))
            throw new FormatException(attribute + " '" + Shorten(text) + "' is no finite number");
        return value;
    }

    // Three numbers split at commas; a text of another count is logged and reads as (0,0,0).
    static Vector3 ReadVector(XmlReader reader, string attribute)
    {
        string text = reader.GetAttribute(attribute);
        if (text == null)
            return Vector3.zero;
        int commas = 0;
        for (int i = 0; i < text.Length && commas < 3; ++i)
            if (text[i] == ',')
                ++commas;
        if (commas != 2)
        {
            // Said here, briefly: the shared parser would quote a hostile attribute whole.
            Debug.Log("Level text: " + attribute + " '" + Shorten(text) + "' is not three numbers; read as (0,0,0)");
            return Vector3.zero;
        }
        Vector3 vector = GameUtil.ParseVector3(text);
        if (!IsFinite(vector.x) || !IsFinite(vector.y) || !IsFinite(vector.z))
            throw new FormatException(attribute + " '" + Shorten(text) + "' holds a number that is not finite");
        return vector;
    }

    static bool IsFinite(float value)
    {
        return !float.IsNaN(value) && !float.IsInfinity(value);
    }

    // Faults quote the offending text, but never a whole hostile attribute.
    static string Shorten(string text)
    {
        return text.Length <= 64 ? text : text.Substring(0, 64) + "...";
    }

    public static LevelInfo LevelInfoFromText(string text)
    {
        LevelInfo level = new LevelInfo();
        level.levelText = text ?? "";
        ParseLevelXml(level);
        level.ComputeState();
        return level;
    }

    public static LevelInfo LoadLevelInfoFromResources(string name)
    {
        TextAsset asset = Resources.Load(GameNames.Resources.LevelFolder + name, typeof(TextAsset)) as TextAsset;
        if (asset == null)
        {
            Debug.Log("Level '" + name + "' is not among the built-in level resources");
            return new LevelInfo();
        }
        return LevelInfoFromText(asset.text);
    }
}

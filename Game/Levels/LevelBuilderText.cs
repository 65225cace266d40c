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
            // Nothing to read is no fault: the record stays as it is.
            Debug.Log("Level '" + level.name + "' has no level text to read");
            return true;
        }
        return ReadPlainText(level, text) || ReadWithXmlReader(level, text);
    }

    // The full XML reader's reading of a text, with its messages on every fault.
    internal static bool ReadWithXmlReader(LevelInfo level, string text)
    {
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

    // The plain texts the game writes are read by a forward scan that makes strings only of the
    // values it keeps. It reads exactly what the XML reader below would, element by element, and
    // gives up (false) on anything it leaves to that reader: a text outside the scan's form, or a
    // value the reader would log or refuse. The reader then reads the text from its start, so the
    // record ends as that reader leaves it, with its messages.
    static LevelTextScanner s_Scanner;
    static readonly List<string> s_PieceNames = new List<string>(16);
    static string[] s_GoalNames;

    internal static bool ReadPlainText(LevelInfo level, string text)
    {
        LevelTextScanner scan = s_Scanner ?? (s_Scanner = new LevelTextScanner());
        if (!scan.Scan(text))
            return false;
        if (s_GoalNames == null)
            s_GoalNames = new[] { GameNames.Xml.Bronze, GameNames.Xml.Silver, GameNames.Xml.Gold, GameNames.Xml.CountGoal, GameNames.Xml.BonusGoal };
        s_PieceNames.Clear();
        int count = scan.TagCount;
        for (int t = 0; t < count; ++t)
        {
            if (!scan.IsStart(t) || scan.IsEmpty(t))
                continue;
            bool read = true;
            if (scan.NameIs(t, GameNames.Xml.Level))
                read = ScanHeader(scan, t, level);
            else if (scan.NameIs(t, GameNames.Xml.Goals))
                read = ScanGoals(scan, ref t, level);
            else if (scan.NameIs(t, GameNames.Xml.Points))
            {
                List<Vector3> points = ScanPoints(scan, ref t);
                read = points != null;
                if (read)
                    level.groundPoints = points;
            }
            else if (scan.NameIs(t, GameNames.Xml.Tiles) || scan.NameIs(t, GameNames.Xml.CeilingTiles))
            {
                bool ground = scan.NameIs(t, GameNames.Xml.Tiles);
                List<TileInfo> tiles = ScanTiles(scan, ref t, ground ? GameNames.Xml.Tiles : GameNames.Xml.CeilingTiles);
                read = tiles != null;
                if (read && ground)
                    level.groundTiles = tiles;
                else if (read)
                    level.ceilingTiles = tiles;
            }
            else if (scan.NameIs(t, GameNames.Xml.Decorations) || scan.NameIs(t, GameNames.Xml.Obstacles))
            {
                bool decorations = scan.NameIs(t, GameNames.Xml.Decorations);
                List<ObstacleDecoInfo> pieces = decorations ? ScanPieces(scan, ref t, GameNames.Xml.Decorations, GameNames.Xml.Decoration)
                                                            : ScanPieces(scan, ref t, GameNames.Xml.Obstacles, GameNames.Xml.Obstacle);
                read = pieces != null;
                if (read && decorations)
                    level.decorations = pieces;
                else if (read)
                    level.obstacles = pieces;
            }
            else if (scan.NameIs(t, GameNames.Xml.Specials))
            {
                List<SpecialInfo> specials = ScanSpecials(scan, ref t);
                read = specials != null;
                if (read)
                    level.specials = specials;
            }
            if (!read)
                return false;
        }
        return true;
    }

    static bool ScanHeader(LevelTextScanner scan, int tag, LevelInfo level)
    {
        // An attribute the header leaves out keeps the level's value.
        level.name = scan.GetAttribute(tag, GameNames.Xml.Name) ?? level.name;
        level.description = scan.GetAttribute(tag, GameNames.Xml.Description) ?? level.description;
        level.note = scan.GetAttribute(tag, GameNames.Xml.Note) ?? level.note;
        level.headerTextA = scan.GetAttribute(tag, GameNames.Xml.TextA) ?? level.headerTextA;
        level.leaderboardId = scan.GetAttribute(tag, GameNames.Xml.Leaderboard) ?? level.leaderboardId;
        string value = scan.GetAttribute(tag, GameNames.Xml.Type);
        if (value == null)
            return true;
        if (value == GameNames.Xml.Theme0)
            level.theme = LevelTheme.Theme0;
        else if (value == GameNames.Xml.Theme1)
            level.theme = LevelTheme.Theme1;
        else if (value == GameNames.Xml.Theme2)
            level.theme = LevelTheme.Theme2;
        else
        {
            int number;
            if (!InvariantText.TryParseInt(value, out number) || number < 0 || number > 2)
                return false;
            level.theme = (LevelTheme)number;
        }
        return true;
    }

    static bool ScanGoals(LevelTextScanner scan, ref int t, LevelInfo level)
    {
        List<LevelSubRecord> goals = new List<LevelSubRecord>(5);
        while (scan.NextItem(ref t, GameNames.Xml.Goals, null))
        {
            int number = scan.NameIndex(t, s_GoalNames);
            if (number < 0)
                continue;
            int first, second;
            if (!ScanInt(scan, t, GameNames.Xml.First, out first) || !ScanInt(scan, t, GameNames.Xml.Second, out second))
                return false;
            if (number == 3)
                second = int.MaxValue;   // the count goal has no time
            goals.Add(new LevelSubRecord(number, first, second));
        }
        level.SetSubRecords(goals);
        return true;
    }

    static List<Vector3> ScanPoints(LevelTextScanner scan, ref int t)
    {
        List<Vector3> points = new List<Vector3>(3);
        while (scan.NextItem(ref t, GameNames.Xml.Points, GameNames.Xml.Point))
        {
            Vector3 point;
            if (!ScanVector(scan, t, GameNames.Xml.Pos, out point))
                return null;
            points.Add(point);
        }
        return points;
    }

    static List<TileInfo> ScanTiles(LevelTextScanner scan, ref int t, string container)
    {
        List<TileInfo> tiles = new List<TileInfo>(10);
        while (scan.NextItem(ref t, container, GameNames.Xml.Tile))
        {
            string name = scan.GetAttribute(t, GameNames.Xml.Type, s_PieceNames) ?? "";
            Vector3 position;
            float length;
            if (!ScanVector(scan, t, GameNames.Xml.Pos, out position) || !ScanFloat(scan, t, GameNames.Xml.Length, out length))
                return null;
            tiles.Add(new TileInfo(name, position, length));
        }
        return tiles;
    }

    static List<ObstacleDecoInfo> ScanPieces(LevelTextScanner scan, ref int t, string container, string item)
    {
        List<ObstacleDecoInfo> pieces = new List<ObstacleDecoInfo>(10);
        while (scan.NextItem(ref t, container, item))
        {
            string name = scan.GetAttribute(t, GameNames.Xml.Type, s_PieceNames) ?? "";
            Vector3 position, rotation, scale;
            if (!ScanVector(scan, t, GameNames.Xml.Pos, out position) || !ScanVector(scan, t, GameNames.Xml.Rot, out rotation) ||
                !ScanVector(scan, t, GameNames.Xml.Scale, out scale))
                return null;
            pieces.Add(new ObstacleDecoInfo(name, position, rotation, scale));
        }
        return pieces;
    }

    static List<SpecialInfo> ScanSpecials(LevelTextScanner scan, ref int t)
    {
        List<SpecialInfo> specials = new List<SpecialInfo>(10);
        while (scan.NextItem(ref t, GameNames.Xml.Specials, GameNames.Xml.Special))
        {
            string name = scan.GetAttribute(t, GameNames.Xml.Type, s_PieceNames) ?? "";
            Vector3 position;
            if (!ScanVector(scan, t, GameNames.Xml.Pos, out position))
                return null;
            specials.Add(new SpecialInfo(name, position));
        }
        return specials;
    }

    // As ReadInt, false where it would throw.
    static bool ScanInt(LevelTextScanner scan, int tag, string attribute, out int value)
    {
        value = 0;
        int start, length;
        return !scan.GetAttributeSpan(tag, attribute, out start, out length) ||
               LevelTextNumbers.TryParseInt(scan.Text, start, length, out value);
    }

    // As ReadFloat, false where it would throw.
    static bool ScanFloat(LevelTextScanner scan, int tag, string attribute, out float value)
    {
        value = 0f;
        int start, length;
        if (!scan.GetAttributeSpan(tag, attribute, out start, out length))
            return true;
        return LevelTextNumbers.TryParseFloat(scan.Text, start, length, out value) && IsFinite(value);
    }

    // As ReadVector, false where it would log or throw: two commas, three finite numbers.
    static bool ScanVector(LevelTextScanner scan, int tag, string attribute, out Vector3 vector)
    {
        vector = Vector3.zero;
        int start, length;
        if (!scan.GetAttributeSpan(tag, attribute, out start, out length))
            return true;
        string text = scan.Text;
        int at = start, end = start + length;
        float x, y, z;
        if (!LevelTextNumbers.TryParseVectorPart(text, ref at, end, false, out x) ||
            !LevelTextNumbers.TryParseVectorPart(text, ref at, end, false, out y) ||
            !LevelTextNumbers.TryParseVectorPart(text, ref at, end, true, out z))
            return false;
        if (!IsFinite(x) || !IsFinite(y) || !IsFinite(z))
            return false;
        vector = new Vector3(x, y, z);
        return true;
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

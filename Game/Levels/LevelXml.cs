using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Xml;
using MirelEngine;

// Writes a level record as its XML text, to a file and to the preferences. The text is 7-bit
// ASCII: other characters go out as character references, so a name reads back unchanged.
public class LevelXml : MonoBehaviour
{
    public const string CopySuffix = "(Clone)";
    // Lines holding this are left out of a saved file. The writer never writes it (a declaration
    // is omitted and '<' is escaped in values), so only a text built elsewhere can carry one.
    public const string FileSkipMarker = "<?xml";
    // Fixed point with three decimals: millimetres in the level's units.
    public const string VectorNumberFormat = "F3";

    static readonly string[] s_GoalElements =
        { GameNames.Xml.Bronze, GameNames.Xml.Silver, GameNames.Xml.Gold, GameNames.Xml.CountGoal, GameNames.Xml.BonusGoal };

    public static string BuildXml(LevelInfo level)
    {
        if (level == null)
        {
            Debug.Log("LevelXml.BuildXml: no level record to write");
            return "";
        }
        MemoryStream stream = new MemoryStream();
        XmlWriterSettings settings = new XmlWriterSettings();
        settings.Encoding = new ASCIIEncoding();
        settings.Indent = true;
        settings.IndentChars = "  ";
        settings.NewLineChars = "\n";
        settings.OmitXmlDeclaration = true;
        XmlWriter writer = XmlWriter.Create(stream, settings);
        try
        {
            writer.WriteStartDocument();
            writer.WriteStartElement(GameNames.Xml.Level);
            WriteText(writer, GameNames.Xml.Name, level.name);
            WriteText(writer, GameNames.Xml.Description, level.description);
            WriteText(writer, GameNames.Xml.Note, level.note);
            WriteText(writer, GameNames.Xml.TextA, level.headerTextA);
            writer.WriteAttributeString(GameNames.Xml.Type, level.theme.ToString());
            writer.WriteAttributeString(GameNames.Xml.FormatTag, GameNames.Xml.FormatTagValue);
            WriteText(writer, GameNames.Xml.Leaderboard, level.leaderboardId);

            WriteGoals(writer, level);
            if (level.groundPoints != null)
            {
                writer.WriteStartElement(GameNames.Xml.Points);
                foreach (Vector3 point in level.groundPoints)
                {
                    writer.WriteStartElement(GameNames.Xml.Point);
                    writer.WriteAttributeString(GameNames.Xml.Pos, FormatVector3(point));
                    writer.WriteEndElement();
                }
                writer.WriteEndElement();
            }
            if (level.groundTiles != null)
                WriteTiles(writer, GameNames.Xml.Tiles, level.groundTiles);
            if (level.theme == LevelTheme.Theme1 && level.ceilingTiles != null)
                WriteTiles(writer, GameNames.Xml.CeilingTiles, level.ceilingTiles);
            if (level.decorations != null)
                WritePieces(writer, GameNames.Xml.Decorations, GameNames.Xml.Decoration, level.decorations);
            if (level.obstacles != null)
                WritePieces(writer, GameNames.Xml.Obstacles, GameNames.Xml.Obstacle, level.obstacles);
            if (level.specials != null)
            {
                writer.WriteStartElement(GameNames.Xml.Specials);
                foreach (SpecialInfo special in level.specials)
                {
                    writer.WriteStartElement(GameNames.Xml.Special);
                    writer.WriteAttributeString(GameNames.Xml.Type, SafeText(CleanName(special.name)));
                    writer.WriteAttributeString(GameNames.Xml.Pos, FormatVector3(special.position));
                    writer.WriteEndElement();
                }
                writer.WriteEndElement();
            }
            writer.WriteEndElement();
            writer.WriteEndDocument();
            writer.Flush();
            stream.Position = 0;
            return new StreamReader(stream, Encoding.UTF8, true).ReadToEnd();
        }
        finally
        {
            writer.Close();
        }
    }

    static void WriteText(XmlWriter writer, string attribute, string value)
    {
        writer.WriteAttributeString(attribute, SafeText(value));
    }

    static void WriteGoals(XmlWriter writer, LevelInfo level)
    {
        writer.WriteStartElement(GameNames.Xml.Goals);
        string missing = null;
        for (int number = 0; number < s_GoalElements.Length; ++number)
        {
            LevelSubRecord goal = level.FindSubRecord(number);
            if (goal == null)
                missing = missing == null ? s_GoalElements[number] : missing + ", " + s_GoalElements[number];
            // A missing goal is written as no requirement at all, so that every written text
            // holds the five goals and no caller fails half way through (a level made from a
            // missing template has none).
            int first = goal != null ? goal.first : 0;
            int second = goal != null ? goal.second : 0;
            writer.WriteStartElement(s_GoalElements[number]);
            if (number != 3)
                writer.WriteAttributeString(GameNames.Xml.Second, InvariantText.Format(second));
            writer.WriteAttributeString(GameNames.Xml.First, InvariantText.Format(first));
            writer.WriteEndElement();
        }
        writer.WriteEndElement();
        if (missing != null)
            Debug.Log("LevelXml.BuildXml: level '" + level.name + "' has no goal " + missing + "; written as 0");
    }

    static void WriteTiles(XmlWriter writer, string container, List<TileInfo> tiles)
    {
        writer.WriteStartElement(container);
        foreach (TileInfo tile in tiles)
        {
            writer.WriteStartElement(GameNames.Xml.Tile);
            writer.WriteAttributeString(GameNames.Xml.Type, SafeText(CleanName(tile.name)));
            writer.WriteAttributeString(GameNames.Xml.Pos, FormatVector3(tile.position));
            writer.WriteAttributeString(GameNames.Xml.Length, Finite(tile.length).ToString(CultureInfo.InvariantCulture));
            writer.WriteEndElement();
        }
        writer.WriteEndElement();
    }

    static void WritePieces(XmlWriter writer, string container, string element, List<ObstacleDecoInfo> pieces)
    {
        writer.WriteStartElement(container);
        foreach (ObstacleDecoInfo piece in pieces)
        {
            writer.WriteStartElement(element);
            writer.WriteAttributeString(GameNames.Xml.Type, SafeText(CleanName(piece.name)));
            writer.WriteAttributeString(GameNames.Xml.Pos, FormatVector3(piece.position));
            writer.WriteAttributeString(GameNames.Xml.Rot, FormatVector3(piece.rotation));
            writer.WriteAttributeString(GameNames.Xml.Scale, FormatVector3(piece.scale));
            writer.WriteEndElement();
        }
        writer.WriteEndElement();
    }

    // The reader refuses numbers that are not finite, so the writer never writes one: such a
    // value (a scale divided by zero) is written as 0 rather than leave an unreadable level.
    static float Finite(float value)
    {
        if (float.IsNaN(value) || float.IsInfinity(value))
        {
            Debug.Log("LevelXml: a value that is not a finite number is written as 0");
            return 0f;
        }
        return value;
    }

    // Null is written as empty. What XML cannot hold, not even as a character reference, becomes
    // the replacement character: a control character other than tab, line feed and carriage
    // return, U+FFFE and U+FFFF, and a lone half of a surrogate pair (no character at all).
    static string SafeText(string value)
    {
        if (value == null)
            return "";
        StringBuilder clean = null;
        for (int i = 0; i < value.Length; ++i)
        {
            char c = value[i];
            bool lone = char.IsHighSurrogate(c) ? i + 1 >= value.Length || !char.IsLowSurrogate(value[i + 1])
                                                : char.IsLowSurrogate(c) && (i == 0 || !char.IsHighSurrogate(value[i - 1]));
            bool refused = lone || (c < ' ' && c != '\t' && c != '\n' && c != '\r') || c == '\uFFFE' || c == '\uFFFF';
            if (refused && clean == null)
                clean = new StringBuilder(value, 0, i, value.Length);
            if (clean != null)
                clean.Append(refused ? '\uFFFD' : c);
        }
        return clean != null ? clean.ToString() : value;
    }

    // The file of the editor's save: the level text line by line, UTF-8 without byte-order mark,
    // each line ended, lines holding the skip marker left out.
    public static void WriteXmlFile(string path, LevelInfo level)
    {
        WriteTextFile(path, BuildXml(level));
    }

    internal static void WriteTextFile(string path, string text)
    {
        using (StreamWriter file = new StreamWriter(path, false, new UTF8Encoding(false)))
        {
            file.NewLine = "\n";
            foreach (string line in text.Split('\n'))
            {
                if (line.Length == 0 && text.Length == 0)
                    continue;
                if (line.Contains(FileSkipMarker))
                    continue;
                file.WriteLine(line.TrimEnd('\r'));
            }
        }
    }

    public static void SaveToPrefs(LevelInfo level)
    {
        if (level == null)
        {
            Debug.Log("LevelXml.SaveToPrefs: no level record to store");
            return;
        }
        PlayerPrefs.SetString(GameNames.Preferences.LevelXmlPrefix + level.name, BuildXml(level));
    }

    public static string CleanName(string name)
    {
        return name == null ? "" : name.Replace(CopySuffix, "");
    }

    public static string FormatVector3(Vector3 vector)
    {
        return FormatNumber(vector.x) + "," + FormatNumber(vector.y) + "," + FormatNumber(vector.z);
    }

    public static string FormatVector2(Vector2 vector)
    {
        return FormatNumber(vector.x) + "," + FormatNumber(vector.y);
    }

    static string FormatNumber(float value)
    {
        return Finite(value).ToString(VectorNumberFormat, CultureInfo.InvariantCulture);
    }
}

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

    // The text is made in one buffer, kept between writes (the editor writes the level after
    // every edit): elements indented by two spaces a level, attributes in double quotes, an
    // element without children closed as " />", no declaration and no line end after the root.
    // A buffer grown for a large level is kept for the next write up to this many characters.
    const int KeptTextLength = 1 << 20;
    static readonly LevelTextWriter s_Text = new LevelTextWriter(1 << 15);

    public static string BuildXml(LevelInfo level)
    {
        if (level == null)
        {
            Debug.Log("LevelXml.BuildXml: no level record to write");
            return "";
        }
        LevelTextWriter text = s_Text;
        text.Clear(KeptTextLength);
        text.Append('<').Append(GameNames.Xml.Level);
        WriteText(text, GameNames.Xml.Name, level.name);
        WriteText(text, GameNames.Xml.Description, level.description);
        WriteText(text, GameNames.Xml.Note, level.note);
        WriteText(text, GameNames.Xml.TextA, level.headerTextA);
        WriteText(text, GameNames.Xml.Type, level.theme.ToString());
        WriteText(text, GameNames.Xml.FormatTag, GameNames.Xml.FormatTagValue);
        WriteText(text, GameNames.Xml.Leaderboard, level.leaderboardId);
        text.Append('>');

        WriteGoals(text, level);
        if (level.groundPoints != null)
        {
            List<Vector3> points = level.groundPoints;
            OpenContainer(text, GameNames.Xml.Points, points.Count);
            for (int i = 0; i < points.Count; ++i)
            {
                OpenItem(text, GameNames.Xml.Point);
                WriteVector(text, GameNames.Xml.Pos, points[i]);
                CloseItem(text);
            }
            CloseContainer(text, GameNames.Xml.Points, points.Count);
        }
        if (level.groundTiles != null)
            WriteTiles(text, GameNames.Xml.Tiles, level.groundTiles);
        if (level.theme == LevelTheme.Theme1 && level.ceilingTiles != null)
            WriteTiles(text, GameNames.Xml.CeilingTiles, level.ceilingTiles);
        if (level.decorations != null)
            WritePieces(text, GameNames.Xml.Decorations, GameNames.Xml.Decoration, level.decorations);
        if (level.obstacles != null)
            WritePieces(text, GameNames.Xml.Obstacles, GameNames.Xml.Obstacle, level.obstacles);
        if (level.specials != null)
        {
            List<SpecialInfo> specials = level.specials;
            OpenContainer(text, GameNames.Xml.Specials, specials.Count);
            for (int i = 0; i < specials.Count; ++i)
            {
                OpenItem(text, GameNames.Xml.Special);
                WriteText(text, GameNames.Xml.Type, CleanName(specials[i].name));
                WriteVector(text, GameNames.Xml.Pos, specials[i].position);
                CloseItem(text);
            }
            CloseContainer(text, GameNames.Xml.Specials, specials.Count);
        }
        text.Append("\n</").Append(GameNames.Xml.Level).Append('>');
        return text.ToString();
    }

    // Children of the root start on a line of their own at two spaces, their children at four.
    static void OpenContainer(LevelTextWriter text, string container, int count)
    {
        text.Append("\n  <").Append(container);
        text.Append(count > 0 ? ">" : " />");
    }

    static void CloseContainer(LevelTextWriter text, string container, int count)
    {
        if (count > 0)
            text.Append("\n  </").Append(container).Append('>');
    }

    static void OpenItem(LevelTextWriter text, string item)
    {
        text.Append("\n    <").Append(item);
    }

    static void CloseItem(LevelTextWriter text)
    {
        text.Append(" />");
    }

    static void WriteNumber(LevelTextWriter text, string attribute, int value)
    {
        text.Append(' ').Append(attribute).Append("=\"");
        LevelTextNumbers.AppendInt(text, value);
        text.Append('"');
    }

    static void WriteVector(LevelTextWriter text, string attribute, Vector3 vector)
    {
        text.Append(' ').Append(attribute).Append("=\"");
        AppendVector3(text, vector);
        text.Append('"');
    }

    static void AppendVector3(LevelTextWriter text, Vector3 vector)
    {
        LevelTextNumbers.AppendFixed3(text, Finite(vector.x));
        text.Append(',');
        LevelTextNumbers.AppendFixed3(text, Finite(vector.y));
        text.Append(',');
        LevelTextNumbers.AppendFixed3(text, Finite(vector.z));
    }

    static void WriteGoals(LevelTextWriter text, LevelInfo level)
    {
        text.Append("\n  <").Append(GameNames.Xml.Goals).Append('>');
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
            OpenItem(text, s_GoalElements[number]);
            if (number != 3)
                WriteNumber(text, GameNames.Xml.Second, second);
            WriteNumber(text, GameNames.Xml.First, first);
            CloseItem(text);
        }
        text.Append("\n  </").Append(GameNames.Xml.Goals).Append('>');
        if (missing != null)
            Debug.Log("LevelXml.BuildXml: level '" + level.name + "' has no goal " + missing + "; written as 0");
    }

    static void WriteTiles(LevelTextWriter text, string container, List<TileInfo> tiles)
    {
        OpenContainer(text, container, tiles.Count);
        for (int i = 0; i < tiles.Count; ++i)
        {
            TileInfo tile = tiles[i];
            OpenItem(text, GameNames.Xml.Tile);
            WriteText(text, GameNames.Xml.Type, CleanName(tile.name));
            WriteVector(text, GameNames.Xml.Pos, tile.position);
            text.Append(' ').Append(GameNames.Xml.Length).Append("=\"");
            LevelTextNumbers.AppendGeneral(text, Finite(tile.length));
            text.Append('"');
            CloseItem(text);
        }
        CloseContainer(text, container, tiles.Count);
    }

    static void WritePieces(LevelTextWriter text, string container, string element, List<ObstacleDecoInfo> pieces)
    {
        OpenContainer(text, container, pieces.Count);
        for (int i = 0; i < pieces.Count; ++i)
        {
            ObstacleDecoInfo piece = pieces[i];
            OpenItem(text, element);
            WriteText(text, GameNames.Xml.Type, CleanName(piece.name));
            WriteVector(text, GameNames.Xml.Pos, piece.position);
            WriteVector(text, GameNames.Xml.Rot, piece.rotation);
            WriteVector(text, GameNames.Xml.Scale, piece.scale);
            CloseItem(text);
        }
        CloseContainer(text, container, pieces.Count);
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

    // An attribute as the XML writer of the text's 7-bit form writes it: '&', '<', '>' and '"'
    // as entities, tab, line feed and carriage return as character references (so they read
    // back as themselves, not as spaces), every character beyond ASCII as a reference to its
    // code point, a surrogate pair as one. Null is written as empty. What XML cannot hold, not
    // even as a character reference, becomes the replacement character: a control character
    // other than tab, line feed and carriage return, U+FFFE and U+FFFF, and a lone half of a
    // surrogate pair (no character at all).
    static void WriteText(LevelTextWriter text, string attribute, string value)
    {
        text.Append(' ').Append(attribute).Append("=\"");
        if (value != null)
            AppendEscaped(text, value);
        text.Append('"');
    }

    static void AppendEscaped(LevelTextWriter text, string value)
    {
        int plain = 0;   // start of the run of characters written as they are
        for (int i = 0; i < value.Length; ++i)
        {
            char c = value[i];
            if (c >= ' ' && c <= '~' && c != '&' && c != '<' && c != '>' && c != '"')
                continue;
            if (c == '\u007F')
                continue;
            text.Append(value, plain, i - plain);
            plain = i + 1;
            switch (c)
            {
                case '&': text.Append("&amp;"); continue;
                case '<': text.Append("&lt;"); continue;
                case '>': text.Append("&gt;"); continue;
                case '"': text.Append("&quot;"); continue;
            }
            int code = c;
            if (char.IsHighSurrogate(c) && i + 1 < value.Length && char.IsLowSurrogate(value[i + 1]))
            {
                code = char.ConvertToUtf32(c, value[i + 1]);
                plain = ++i + 1;
            }
            else if (char.IsSurrogate(c) || (c < ' ' && c != '\t' && c != '\n' && c != '\r') || c == '\uFFFE' || c == '\uFFFF')
                code = 0xFFFD;
            AppendReference(text, code);
        }
        text.Append(value, plain, value.Length - plain);
    }

    static void AppendReference(LevelTextWriter text, int code)
    {
        text.Append("&#x");
        int shift = 20;
        while (shift > 0 && (code >> shift) == 0)
            shift -= 4;
        for (; shift >= 0; shift -= 4)
            text.Append("0123456789ABCDEF"[(code >> shift) & 0xF]);
        text.Append(';');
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
        if (name == null)
            return "";
        // Most names hold no '(' at all, which the character search tells quickest.
        return name.IndexOf('(') < 0 || name.IndexOf(CopySuffix, System.StringComparison.Ordinal) < 0 ? name : name.Replace(CopySuffix, "");
    }

    public static string FormatVector3(Vector3 vector)
    {
        LevelTextWriter text = new LevelTextWriter(32);
        AppendVector3(text, vector);
        return text.ToString();
    }

    public static string FormatVector2(Vector2 vector)
    {
        LevelTextWriter text = new LevelTextWriter(24);
        LevelTextNumbers.AppendFixed3(text, Finite(vector.x));
        text.Append(',');
        LevelTextNumbers.AppendFixed3(text, Finite(vector.y));
        return text.ToString();
    }
}

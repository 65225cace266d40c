using System.Collections.Generic;
using System.Globalization;
using System.Text;
using MirelEngine;

namespace MirelGameTests
{
    // Texts the level writer makes of a few records, each with the values its elements must carry,
    // listed from the record itself (not from the text): one line per attribute in writing order,
    // "<element number> <element> <attribute>\t<kind>\t<value>", kinds s (text), i (integer),
    // f (float), v (three floats). The test host reads each text with pugixml and compares.
    public static class LevelTextCases
    {
        static string Number(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
        static string Number(Vector3 v) { return Number(v.x) + "," + Number(v.y) + "," + Number(v.z); }

        sealed class Expected
        {
            readonly StringBuilder m_Lines = new StringBuilder();
            int m_Element = -1;
            string m_Name;

            public void Element(string name) { ++m_Element; m_Name = name; }
            public void Add(string attribute, char kind, string value)
            {
                m_Lines.Append(m_Element).Append(' ').Append(m_Name).Append(' ').Append(attribute).Append('\t')
                       .Append(kind).Append('\t').Append(value).Append('\n');
            }
            public override string ToString() { return m_Lines.ToString(); }
        }

        static string Clean(string name) { return (name ?? "").Replace("(Clone)", ""); }

        static string Expect(LevelInfo level)
        {
            Expected e = new Expected();
            e.Element("Level");
            e.Add("Name", 's', level.name ?? "");
            e.Add("Description", 's', level.description ?? "");
            e.Add("Note", 's', level.note ?? "");
            e.Add("TextA", 's', level.headerTextA ?? "");
            e.Add("Type", 's', level.theme.ToString());
            e.Add("FormatTag", 's', "v01");
            e.Add("Leaderboard", 's', level.leaderboardId ?? "");
            e.Element("Goals");
            string[] goals = { "Bronze", "Silver", "Gold", "CountGoal", "BonusGoal" };
            for (int number = 0; number < 5; ++number)
            {
                LevelSubRecord goal = level.FindSubRecord(number);
                e.Element(goals[number]);
                if (number != 3)
                    e.Add("Second", 'i', (goal != null ? goal.second : 0).ToString(CultureInfo.InvariantCulture));
                e.Add("First", 'i', (goal != null ? goal.first : 0).ToString(CultureInfo.InvariantCulture));
            }
            if (level.groundPoints != null)
            {
                e.Element("Points");
                foreach (Vector3 point in level.groundPoints)
                {
                    e.Element("Point");
                    e.Add("Pos", 'v', Number(point));
                }
            }
            AddTiles(e, "Tiles", level.groundTiles);
            if (level.theme == LevelTheme.Theme1)
                AddTiles(e, "CeilingTiles", level.ceilingTiles);
            AddPieces(e, "Decorations", "Decoration", level.decorations);
            AddPieces(e, "Obstacles", "Obstacle", level.obstacles);
            if (level.specials != null)
            {
                e.Element("Specials");
                foreach (SpecialInfo special in level.specials)
                {
                    e.Element("Special");
                    e.Add("Type", 's', Clean(special.name));
                    e.Add("Pos", 'v', Number(special.position));
                }
            }
            return e.ToString();
        }

        static void AddTiles(Expected e, string container, List<TileInfo> tiles)
        {
            if (tiles == null)
                return;
            e.Element(container);
            foreach (TileInfo tile in tiles)
            {
                e.Element("Tile");
                e.Add("Type", 's', Clean(tile.name));
                e.Add("Pos", 'v', Number(tile.position));
                e.Add("Length", 'f', Number(tile.length));
            }
        }

        static void AddPieces(Expected e, string container, string item, List<ObstacleDecoInfo> pieces)
        {
            if (pieces == null)
                return;
            e.Element(container);
            foreach (ObstacleDecoInfo piece in pieces)
            {
                e.Element(item);
                e.Add("Type", 's', Clean(piece.name));
                e.Add("Pos", 'v', Number(piece.position));
                e.Add("Rot", 'v', Number(piece.rotation));
                e.Add("Scale", 'v', Number(piece.scale));
            }
        }

        // Text, expected lines, text, expected lines, ...
        public static string[] Written()
        {
            LevelInfo full = Levels.Full();
            full.name = "Caf\u00e9 & <friends> \"quoted\" \u2603 \U0001F600 tab\there";
            LevelInfo bare = new LevelInfo();
            LevelInfo empty = Levels.Named("empty");
            empty.groundTiles = new List<TileInfo>();
            empty.specials = new List<SpecialInfo>();
            LevelInfo theme0 = Levels.Full();
            theme0.theme = LevelTheme.Theme0;
            LevelInfo[] levels = { full, bare, empty, theme0 };
            List<string> cases = new List<string>();
            foreach (LevelInfo level in levels)
            {
                cases.Add(LevelXml.BuildXml(level));
                cases.Add(Expect(level));
            }
            return cases.ToArray();
        }
    }
}

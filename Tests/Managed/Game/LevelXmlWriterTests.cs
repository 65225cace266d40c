using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Xml;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The level writer makes its text by hand. The platform's XML writer, set as level texts are
    // written (7-bit ASCII, two spaces a level, no declaration) and given the values in the
    // runtime's invariant formats, is the measure: every record, whatever its names and numbers,
    // must come out byte for byte as that writer writes it, or the stored and shipped texts would
    // change under the player.
    [TestFixture]
    public class LevelXmlWriterTests
    {
        static readonly CultureInfo Invariant = CultureInfo.InvariantCulture;

        // What XML cannot hold even as a reference becomes the replacement character first: the
        // platform's writer refuses it.
        static string Writable(string value)
        {
            if (value == null)
                return "";
            StringBuilder clean = new StringBuilder(value.Length);
            for (int i = 0; i < value.Length; ++i)
            {
                char c = value[i];
                if (char.IsHighSurrogate(c) && i + 1 < value.Length && char.IsLowSurrogate(value[i + 1]))
                {
                    clean.Append(c).Append(value[++i]);
                    continue;
                }
                bool refused = char.IsSurrogate(c) || (c < ' ' && c != '\t' && c != '\n' && c != '\r') || c == '\uFFFE' || c == '\uFFFF';
                clean.Append(refused ? '\uFFFD' : c);
            }
            return clean.ToString();
        }

        static string Number(float value)
        {
            return (float.IsNaN(value) || float.IsInfinity(value) ? 0f : value).ToString("F3", Invariant);
        }

        static string Vector(Vector3 v) { return Number(v.x) + "," + Number(v.y) + "," + Number(v.z); }
        static string Piece(string name) { return Writable((name ?? "").Replace("(Clone)", "")); }

        static string ByXmlWriter(LevelInfo level)
        {
            MemoryStream stream = new MemoryStream();
            XmlWriterSettings settings = new XmlWriterSettings();
            settings.Encoding = new ASCIIEncoding();
            settings.Indent = true;
            settings.IndentChars = "  ";
            settings.NewLineChars = "\n";
            settings.OmitXmlDeclaration = true;
            XmlWriter w = XmlWriter.Create(stream, settings);
            w.WriteStartDocument();
            w.WriteStartElement("Level");
            w.WriteAttributeString("Name", Writable(level.name));
            w.WriteAttributeString("Description", Writable(level.description));
            w.WriteAttributeString("Note", Writable(level.note));
            w.WriteAttributeString("TextA", Writable(level.headerTextA));
            w.WriteAttributeString("Type", level.theme.ToString());
            w.WriteAttributeString("FormatTag", "v01");
            w.WriteAttributeString("Leaderboard", Writable(level.leaderboardId));
            w.WriteStartElement("Goals");
            string[] goals = { "Bronze", "Silver", "Gold", "CountGoal", "BonusGoal" };
            for (int number = 0; number < 5; ++number)
            {
                LevelSubRecord goal = level.FindSubRecord(number);
                w.WriteStartElement(goals[number]);
                if (number != 3)
                    w.WriteAttributeString("Second", (goal != null ? goal.second : 0).ToString(Invariant));
                w.WriteAttributeString("First", (goal != null ? goal.first : 0).ToString(Invariant));
                w.WriteEndElement();
            }
            w.WriteEndElement();
            if (level.groundPoints != null)
            {
                w.WriteStartElement("Points");
                foreach (Vector3 point in level.groundPoints)
                {
                    w.WriteStartElement("Point");
                    w.WriteAttributeString("Pos", Vector(point));
                    w.WriteEndElement();
                }
                w.WriteEndElement();
            }
            foreach (List<TileInfo> tiles in new[] { level.groundTiles, level.theme == LevelTheme.Theme1 ? level.ceilingTiles : null })
            {
                if (tiles == null)
                    continue;
                w.WriteStartElement(tiles == level.groundTiles ? "Tiles" : "CeilingTiles");
                foreach (TileInfo tile in tiles)
                {
                    w.WriteStartElement("Tile");
                    w.WriteAttributeString("Type", Piece(tile.name));
                    w.WriteAttributeString("Pos", Vector(tile.position));
                    float length = float.IsNaN(tile.length) || float.IsInfinity(tile.length) ? 0f : tile.length;
                    w.WriteAttributeString("Length", length.ToString(Invariant));
                    w.WriteEndElement();
                }
                w.WriteEndElement();
            }
            string[] containers = { "Decorations", "Obstacles" }, items = { "Decoration", "Obstacle" };
            List<ObstacleDecoInfo>[] lists = { level.decorations, level.obstacles };
            for (int k = 0; k < 2; ++k)
            {
                if (lists[k] == null)
                    continue;
                w.WriteStartElement(containers[k]);
                foreach (ObstacleDecoInfo piece in lists[k])
                {
                    w.WriteStartElement(items[k]);
                    w.WriteAttributeString("Type", Piece(piece.name));
                    w.WriteAttributeString("Pos", Vector(piece.position));
                    w.WriteAttributeString("Rot", Vector(piece.rotation));
                    w.WriteAttributeString("Scale", Vector(piece.scale));
                    w.WriteEndElement();
                }
                w.WriteEndElement();
            }
            if (level.specials != null)
            {
                w.WriteStartElement("Specials");
                foreach (SpecialInfo special in level.specials)
                {
                    w.WriteStartElement("Special");
                    w.WriteAttributeString("Type", Piece(special.name));
                    w.WriteAttributeString("Pos", Vector(special.position));
                    w.WriteEndElement();
                }
                w.WriteEndElement();
            }
            w.WriteEndElement();
            w.WriteEndDocument();
            w.Flush();
            stream.Position = 0;
            string text = new StreamReader(stream, Encoding.UTF8, true).ReadToEnd();
            w.Close();
            return text;
        }

        // Every character of the basic plane (surrogate halves alone and in pairs included) in
        // names of about a thousand characters, so each element is short enough to compare.
        static IEnumerable<string> EveryCharacter()
        {
            StringBuilder name = new StringBuilder();
            for (int c = 0; c < 0x10000; ++c)
            {
                name.Append((char)c);
                if (name.Length >= 1000 || c == 0xFFFF)
                {
                    yield return name.ToString();
                    name.Length = 0;
                }
            }
            yield return "\uD83D\uDE00 \uD800\uDC00 \uDBFF\uDFFF \uD83D \uDE00 \uDE00\uD83D \uD83D\uD83D\uDE00 a\uD800";
        }

        static float Wild(System.Random random)
        {
            switch (random.Next(6))
            {
                case 0: return BitConverter.ToSingle(BitConverter.GetBytes(random.Next()), 0) * (random.Next(2) == 0 ? 1 : -1);
                case 1: return (float)(random.NextDouble() * 2e6 - 1e6);
                case 2: return random.Next(-400000, 400000) / 1000f;
                case 3: return random.Next(-8, 8) * 0.0005f;
                case 4: return (float)(random.NextDouble() - 0.5) * 1e-3f;
                default: return random.Next(0, 360);
            }
        }

        static Vector3 WildVector(System.Random random) { return new Vector3(Wild(random), Wild(random), Wild(random)); }

        // A level of many pieces with numbers of every kind and names that share and repeat.
        static LevelInfo Random(int seed, int pieces)
        {
            System.Random random = new System.Random(seed);
            LevelInfo level = Levels.EmptyLists("Random " + seed);
            level.theme = (LevelTheme)(seed % 3);
            level.goals = Levels.Goals(random.Next(), -random.Next(), 0, int.MaxValue, int.MinValue, 1, 2, 3, 4);
            string[] names = { "T1_Flat", "T1_Flat(Clone)", "Obs & <Crate>", "Deco\"Tree\"", "Spec\u00e9ial", "" };
            for (int i = 0; i < pieces; ++i)
            {
                string name = names[random.Next(names.Length)];
                switch (random.Next(6))
                {
                    case 0: level.groundPoints.Add(WildVector(random)); break;
                    case 1: level.groundTiles.Add(new TileInfo(name, WildVector(random), Wild(random))); break;
                    case 2: level.ceilingTiles.Add(new TileInfo(name, WildVector(random), Wild(random))); break;
                    case 3: level.decorations.Add(new ObstacleDecoInfo(name, WildVector(random), WildVector(random), WildVector(random))); break;
                    case 4: level.obstacles.Add(new ObstacleDecoInfo(name, WildVector(random), WildVector(random), WildVector(random))); break;
                    default: level.specials.Add(new SpecialInfo(name, WildVector(random))); break;
                }
            }
            return level;
        }

        static IEnumerable<LevelInfo> Records()
        {
            yield return Levels.Full();
            yield return new LevelInfo();
            yield return Levels.EmptyLists("empty lists");
            LevelInfo theme0 = Levels.Full();
            theme0.theme = LevelTheme.Theme0;
            yield return theme0;
            LevelInfo unnamedTheme = Levels.Full();
            unnamedTheme.theme = (LevelTheme)7;
            yield return unnamedTheme;
            LevelInfo someGoals = Levels.Named("three goals");
            someGoals.goals.RemoveAt(3);
            someGoals.goals.RemoveAt(0);
            yield return someGoals;
            LevelInfo notFinite = Levels.Full();
            notFinite.groundPoints[0] = new Vector3(float.NaN, float.PositiveInfinity, float.NegativeInfinity);
            notFinite.groundTiles[0] = new TileInfo("T1_Flat", Vector3.one, float.NaN);
            yield return notFinite;
            LevelInfo suffixes = Levels.Full();
            suffixes.groundTiles[0] = new TileInfo("A(Clone)(Clone)", Vector3.zero, 1);
            suffixes.groundTiles[1] = new TileInfo("((Clone)Clone)", Vector3.zero, 1);
            suffixes.specials[0] = new SpecialInfo("\uD83D(Clone)\uDE00", Vector3.zero);
            suffixes.obstacles[0] = new ObstacleDecoInfo("(Clone)", Vector3.zero, Vector3.zero, Vector3.zero);
            yield return suffixes;
            foreach (string characters in EveryCharacter())
            {
                LevelInfo level = Levels.Full();
                level.name = characters;
                level.description = characters + characters;
                level.leaderboardId = characters.Substring(characters.Length / 2);
                level.specials[0] = new SpecialInfo(characters, Vector3.zero);
                yield return level;
            }
            for (int seed = 1; seed <= 12; ++seed)
                yield return Random(seed, 300);
        }

        [Test]
        public void EveryRecordIsWrittenByteForByteAsThePlatformsXmlWriterWritesIt()
        {
            Frames.WatchLog();   // the records without goals or with numbers that are not finite log
            try
            {
                int count = 0;
                foreach (LevelInfo level in Records())
                {
                    string expected = ByXmlWriter(level);
                    string written = LevelXml.BuildXml(level);
                    if (expected != written)
                    {
                        int at = 0;
                        while (at < expected.Length && at < written.Length && expected[at] == written[at])
                            ++at;
                        int from = Math.Max(0, at - 40);
                        Assert.Fail("record " + count + " ('" + level.name.Substring(0, Math.Min(20, level.name.Length)) +
                                    "') differs at " + at + ":\n  XML writer: " +
                                    expected.Substring(from, Math.Min(expected.Length - from, 80)) + "\n  level writer: " +
                                    written.Substring(from, Math.Min(written.Length - from, 80)));
                    }
                    ++count;
                }
                Assert.Greater(count, 70);
            }
            finally
            {
                Frames.UnwatchLog();
            }
        }

        [Test]
        public void VectorTextsAreTheFixedFormsJoinedByCommas()
        {
            System.Random random = new System.Random(5);
            for (int i = 0; i < 2000; ++i)
            {
                Vector3 v = WildVector(random);
                Assert.AreEqual(Vector(v), LevelXml.FormatVector3(v));
                Assert.AreEqual(Number(v.x) + "," + Number(v.y), LevelXml.FormatVector2(new Vector2(v.x, v.y)));
            }
        }
    }
}

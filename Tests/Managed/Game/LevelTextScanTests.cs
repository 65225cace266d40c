using System.Collections.Generic;
using System.Globalization;
using System.Text;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The forward scan that reads the game's plain level texts must read every text it takes
    // exactly as the full XML reader does, and leave every other text to that reader (which then
    // reads it whole, with its messages), so that no text reads differently for having a scan.
    [TestFixture]
    public class LevelTextScanTests
    {
        static string N(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
        static string N(Vector3 v) { return N(v.x) + "," + N(v.y) + "," + N(v.z); }

        // Every field the readers fill, in one line per value.
        static string Describe(LevelInfo level, bool read)
        {
            StringBuilder s = new StringBuilder();
            s.Append("read ").Append(read).Append('\n');
            s.Append(level.name).Append('|').Append(level.description).Append('|').Append(level.note).Append('|')
             .Append(level.headerTextA).Append('|').Append(level.leaderboardId).Append('|').Append((int)level.theme).Append('\n');
            if (level.goals != null)
                foreach (LevelSubRecord goal in level.goals)
                    s.Append("goal ").Append(goal.number).Append(' ').Append(goal.first).Append(' ').Append(goal.second).Append('\n');
            if (level.groundPoints != null)
                foreach (Vector3 point in level.groundPoints)
                    s.Append("point ").Append(N(point)).Append('\n');
            foreach (List<TileInfo> tiles in new[] { level.groundTiles, level.ceilingTiles })
            {
                s.Append(tiles == null ? "no tiles\n" : "tiles\n");
                if (tiles != null)
                    foreach (TileInfo tile in tiles)
                        s.Append(tile.name).Append(' ').Append(N(tile.position)).Append(' ').Append(N(tile.length)).Append('\n');
            }
            foreach (List<ObstacleDecoInfo> pieces in new[] { level.decorations, level.obstacles })
            {
                s.Append(pieces == null ? "no pieces\n" : "pieces\n");
                if (pieces != null)
                    foreach (ObstacleDecoInfo piece in pieces)
                        s.Append(piece.name).Append(' ').Append(N(piece.position)).Append(' ').Append(N(piece.rotation)).Append(' ')
                         .Append(N(piece.scale)).Append('\n');
            }
            s.Append(level.specials == null ? "no specials\n" : "specials\n");
            if (level.specials != null)
                foreach (SpecialInfo special in level.specials)
                    s.Append(special.name).Append(' ').Append(N(special.position)).Append('\n');
            return s.ToString();
        }

        static string ByReader(string text, out string log)
        {
            LevelInfo level = new LevelInfo();
            Frames.WatchLog();
            bool read = LevelBuilder.ReadWithXmlReader(level, text);
            Frames.UnwatchLog();
            log = Frames.WatchedMessages();
            return Describe(level, read);
        }

        static string ByGameReader(string text, out string log)
        {
            LevelInfo level = new LevelInfo();
            level.levelText = text;
            Frames.WatchLog();
            bool read = LevelBuilder.ParseLevelXml(level);
            Frames.UnwatchLog();
            log = Frames.WatchedMessages();
            return Describe(level, read);
        }

        const string Head = "<Level Name=\"n\" Type=\"Theme1\">";

        // Texts in the scan's form: what the writer makes, and hand-made variations of it that the
        // XML reader reads without a message.
        static IEnumerable<string> PlainTexts()
        {
            foreach (LevelInfo level in new[] { Levels.Full(), Levels.Named("bare"), new LevelInfo() })
            {
                level.name = "plain name";
                level.description = "plain description";
                yield return LevelXml.BuildXml(level);
            }
            // Every built-in level.
            string levels = System.IO.Path.Combine(System.Environment.GetEnvironmentVariable("MIREL_SOURCE_DIR"), "Content/Resources/Levels");
            string[] files = System.IO.Directory.GetFiles(levels, "*.xml", System.IO.SearchOption.AllDirectories);
            Assert.Greater(files.Length, 20);
            foreach (string file in files)
                yield return System.IO.File.ReadAllText(file);
            yield return "<Level Name='single quoted' Description=\"it's\" Type=\"2\"/>";   // empty root: no header read
            yield return "  \r\n<Level  Name = \"spaced\"\tType='0' >\n\t<Goals >\n<Bronze First=\"3\" Second=\"9\"/></Goals ></Level >\n ";
            yield return Head + "<Goals><Gold First=\"-4\"/><CountGoal First=\"7\" Second=\"5\"/><Other First=\"x\"/><Goals></Goals>" +
                         "<Silver First=\"1\"/></Goals></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\" 1, 2.5e1 ,-3 \" Length=\"2\"/><Tile/><Obstacle Pos=\"1,2\"/>" +
                         "<Tiles><Tile Type=\"inner\" Pos=\"0,0,0\"/></Tiles><Tile Type=\"after the inner end\"/></Tiles>" +
                         "<CeilingTiles><Tile Type=\"A\" Pos=\"1,1,1\" Length=\"0.333\"/><Tile Type=\"A\"/></CeilingTiles>" +
                         "<Obstacles><Obstacle Type=\"O\" Pos=\"1,2,3\" Rot=\"0,45,0\" Scale=\"1,1,1\"></Obstacle></Obstacles>" +
                         "<Decorations/><Decorations><Decoration Type=\"D\"/></Decorations>" +
                         "<Specials><Special Type=\"S\" Pos=\"-5.5,0,1\"/></Specials><Points><Point Pos=\"1,2,3\"/><Point/></Points>" +
                         "<Level Name=\"second header\"/><Level Note=\"a > b\"></Level></Level>";
            // Numbers in every form the runtime's parse takes, beside the writer's plain decimals.
            yield return Head + "<Points><Point Pos=\"1e3,+2.5,.5\"/><Point Pos=\"-0.000, 7 ,00012.250\"/>" +
                         "<Point Pos=\"123456789.125,1.2345678,-99999.999\"/><Point Pos=\"1.,-.5,3.4028235e38\"/></Points>" +
                         "<Tiles><Tile Type=\"A\" Pos=\"0,0,0\" Length=\"3.333333E-05\"/><Tile Length=\" -1.5 \"/></Tiles>" +
                         "<Goals><Bronze First=\"+7\" Second=\" 12 \"/><Gold First=\"-2147483648\" Second=\"2147483647\"/>" +
                         "<Silver First=\"0000000000012\" Second=\"-0\"/></Goals></Level>";
        }

        // Texts the scan leaves to the XML reader, most of which it refuses or logs about.
        static IEnumerable<string> OtherTexts()
        {
            yield return "<?xml version=\"1.0\"?><Level Name=\"declared\"></Level>";
            yield return "<!-- note --><Level Name=\"commented\"></Level>";
            yield return "\uFEFF<Level Name=\"marked\"></Level>";
            yield return "<Level Name=\"caf&#xE9; &amp; co\"></Level>";
            yield return "<Level Name=\"tab\there\"></Level>";
            yield return "<Level Name=\"caf\u00e9\"></Level>";
            yield return "<Level Name=\"a\" Name=\"b\"></Level>";
            yield return "<Level Name=\"a\"Type=\"0\"></Level>";
            yield return "<x:Level Name=\"prefixed\"></x:Level>";
            yield return "<Level xmlns=\"urn:a\" Name=\"n\"></Level>";
            yield return "<Level Name=\"a\"></Levels>";
            yield return "<Level Name=\"a\">text</Level>";
            yield return "<Level Name=\"a\"></Level><Level/>";
            yield return "<Level Name=\"a\"><Goals>";
            yield return "<Level Name=\"a < b\"></Level>";
            yield return "";
            yield return "   ";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,2\" Length=\"2\"/><Tile Type=\"B\" Pos=\"1,2,3\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,2,3,4\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,x,3\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,,3\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\",1,2\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,2,\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,2,3e\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Pos=\"1,1e39,3\"/></Tiles></Level>";
            yield return Head + "<Tiles><Tile Type=\"A\" Length=\"NaN\"/></Tiles></Level>";
            yield return Head + "<Goals><Bronze First=\"1.5\"/></Goals></Level>";
            yield return Head + "<Goals><Bronze First=\"99999999999\"/></Goals></Level>";
            yield return "<Level Name=\"n\" Type=\"Theme7\"><Goals/></Level>";
            yield return "<Level Name=\"n\" Type=\"3\"></Level>";
        }

        [Test]
        public void PlainTextsAreScannedAndReadAsTheXmlReaderReadsThem()
        {
            foreach (string text in PlainTexts())
            {
                LevelInfo scanned = new LevelInfo();
                Frames.WatchLog();
                bool taken = LevelBuilder.ReadPlainText(scanned, text);
                Frames.UnwatchLog();
                Assert.IsTrue(taken, "the scan takes: " + text);
                Assert.AreEqual(0, Frames.WatchedErrors() + Frames.WatchedMessages().Length, "the scan says nothing: " + text);
                string log;
                string expected = ByReader(text, out log);
                Assert.AreEqual("", log, "the reader reads it without a message: " + text);
                Assert.AreEqual(expected, Describe(scanned, true), text);
            }
        }

        [Test]
        public void OtherTextsAreLeftToTheXmlReaderWithItsMessages()
        {
            foreach (string text in OtherTexts())
            {
                LevelInfo scanned = new LevelInfo();
                Frames.WatchLog();
                bool taken = LevelBuilder.ReadPlainText(scanned, text);
                Frames.UnwatchLog();
                Assert.IsFalse(taken, "the scan leaves it: " + text);
                Assert.AreEqual("", Frames.WatchedMessages(), "the scan says nothing: " + text);
                if (text.Length == 0)
                    continue;
                string readerLog, gameLog;
                string expected = ByReader(text, out readerLog);
                Assert.AreEqual(expected, ByGameReader(text, out gameLog), text);
                Assert.AreEqual(readerLog, gameLog, "the messages are the reader's, once: " + text);
            }
        }
    }
}

using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // Level records and the level texts' fixtures shared by the level tests.
    internal static class Levels
    {
        public static List<LevelSubRecord> Goals(int bronzeSeconds, int bronzeCount, int silverSeconds, int silverCount,
                                                 int goldSeconds, int goldCount, int countGoal, int bonusSeconds, int bonusCount)
        {
            return new List<LevelSubRecord>
            {
                new LevelSubRecord(0, bronzeCount, bronzeSeconds),
                new LevelSubRecord(1, silverCount, silverSeconds),
                new LevelSubRecord(2, goldCount, goldSeconds),
                new LevelSubRecord(3, countGoal, int.MaxValue),
                new LevelSubRecord(4, bonusCount, bonusSeconds),
            };
        }

        public static LevelInfo Named(string name)
        {
            LevelInfo level = new LevelInfo();
            level.name = name;
            level.goals = Goals(120, 2, 90, 5, 60, 10, 8, 45, 12);
            return level;
        }

        // A level with every list filled, in the theme that writes ceiling tiles.
        public static LevelInfo Full()
        {
            LevelInfo level = Named("Full house");
            level.description = "All & <everything> \"quoted\"";
            level.note = "a note";
            level.headerTextA = "header";
            level.leaderboardId = "board7";
            level.theme = LevelTheme.Theme1;
            level.groundPoints = new List<Vector3> { new Vector3(0.2f, 1, 2), new Vector3(0.2f, -3.5f, 40.125f) };
            level.groundTiles = new List<TileInfo> { new TileInfo("T1_Flat", new Vector3(0.5f, 0, 0), 10),
                                                     new TileInfo("T1_Ramp(Clone)", new Vector3(0.5f, 0, 10), 1f / 3f) };
            level.ceilingTiles = new List<TileInfo> { new TileInfo("T1_Ceiling", new Vector3(0.5f, 12, 0), 123456789f) };
            level.decorations = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("DecoTree", new Vector3(-0.5f, 0, 3),
                                                                                   new Vector3(0, 90, 0), new Vector3(1, 2, 1)) };
            level.obstacles = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("ObsCrate", new Vector3(-1, 1, 7),
                                                                                new Vector3(0, 0, 45), Vector3.one) };
            level.specials = new List<SpecialInfo> { new SpecialInfo("SpecialFinish", new Vector3(-5.5f, 0, 90)) };
            return level;
        }

        // A level of the theme that writes ceiling tiles whose lists all exist and are empty.
        public static LevelInfo EmptyLists(string name)
        {
            LevelInfo level = Named(name);
            level.theme = LevelTheme.Theme1;
            level.groundPoints = new List<Vector3>();
            level.groundTiles = new List<TileInfo>();
            level.ceilingTiles = new List<TileInfo>();
            level.decorations = new List<ObstacleDecoInfo>();
            level.obstacles = new List<ObstacleDecoInfo>();
            level.specials = new List<SpecialInfo>();
            return level;
        }

        public static LevelInfo Read(string text)
        {
            LevelInfo level = new LevelInfo();
            level.levelText = text;
            LevelBuilder.ParseLevelXml(level);
            return level;
        }

        public const string Goals5 =
            "<Goals><Bronze Second=\"120\" First=\"2\"/><Silver Second=\"90\" First=\"5\"/><Gold Second=\"60\" First=\"10\"/>" +
            "<CountGoal First=\"8\"/><BonusGoal Second=\"45\" First=\"12\"/></Goals>";

        public static string Fixture(string name)
        {
            string source = Environment.GetEnvironmentVariable("MIREL_SOURCE_DIR");
            return File.ReadAllText(Path.Combine(source, "Tests/Fixtures/Levels/" + name));
        }
    }

    [TestFixture]
    public class LevelXmlTests
    {
        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
        }

        static void AssertVector(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 0.0005f, what + ".x");
            Assert.AreEqual(expected.y, actual.y, 0.0005f, what + ".y");
            Assert.AreEqual(expected.z, actual.z, 0.0005f, what + ".z");
        }

        static void AssertGoals(List<LevelSubRecord> expected, List<LevelSubRecord> actual)
        {
            Assert.AreEqual(expected.Count, actual.Count, "goal count");
            for (int i = 0; i < expected.Count; ++i)
            {
                Assert.AreEqual(expected[i].number, actual[i].number, "goal " + i);
                Assert.AreEqual(expected[i].first, actual[i].first, "goal " + i + " first");
                Assert.AreEqual(expected[i].second, actual[i].second, "goal " + i + " second");
            }
        }

        [Test]
        public void AFullRecordReadsBackItsHeaderGoalsListsAndTheme()
        {
            LevelInfo written = Levels.Full();
            LevelInfo read = Levels.Read(LevelXml.BuildXml(written));
            Assert.AreEqual(written.name, read.name);
            Assert.AreEqual(written.description, read.description);
            Assert.AreEqual(written.note, read.note);
            Assert.AreEqual(written.headerTextA, read.headerTextA);
            Assert.AreEqual(written.leaderboardId, read.leaderboardId);
            Assert.AreEqual(LevelTheme.Theme1, read.theme);
            AssertGoals(written.goals, read.goals);
            Assert.AreEqual(2, read.groundPoints.Count);
            for (int i = 0; i < 2; ++i)
                AssertVector(written.groundPoints[i], read.groundPoints[i], "point " + i);
            Assert.AreEqual("T1_Flat", read.groundTiles[0].name);
            Assert.AreEqual("T1_Ramp", read.groundTiles[1].name, "the copy suffix is not written");
            Assert.AreEqual(1f / 3f, read.groundTiles[1].length, 1e-7f);
            Assert.AreEqual(123456800f, read.ceilingTiles[0].length, "seven significant digits");
            AssertVector(new Vector3(0.5f, 12, 0), read.ceilingTiles[0].position, "ceiling");
            Assert.AreEqual("DecoTree", read.decorations[0].name);
            AssertVector(new Vector3(0, 90, 0), read.decorations[0].rotation, "decoration rotation");
            AssertVector(new Vector3(1, 2, 1), read.decorations[0].scale, "decoration scale");
            Assert.AreEqual("ObsCrate", read.obstacles[0].name);
            AssertVector(new Vector3(0, 0, 45), read.obstacles[0].rotation, "obstacle rotation");
            Assert.AreEqual("SpecialFinish", read.specials[0].name);
            AssertVector(new Vector3(-5.5f, 0, 90), read.specials[0].position, "special");
        }

        // What each record writes and how the text reads back into a new record.
        struct Case
        {
            public string what;
            public LevelInfo record;   // null: only the text is read
            public string text;        // null: the record's own text
            public string[] present, absent;
            public Action<LevelInfo> check;
        }

        [Test]
        public void RecordsAndTextsOfEachShapeWriteAndReadAsTheyShould()
        {
            LevelInfo noLists = Levels.Named("bare");
            LevelInfo empty = Levels.EmptyLists("empty");
            LevelInfo theme0 = Levels.Named("no ceiling");
            theme0.ceilingTiles = new List<TileInfo> { new TileInfo("T1_Ceiling", Vector3.zero, 1) };
            LevelInfo theme2 = Levels.Named("no ceiling either");
            theme2.theme = LevelTheme.Theme2;
            theme2.ceilingTiles = theme0.ceilingTiles;
            LevelInfo clones = Levels.Named("clones");
            clones.specials = new List<SpecialInfo> { new SpecialInfo("Special(Clone)Finish(Clone)", Vector3.zero) };

            Case[] cases =
            {
                new Case { what = "no lists", record = noLists, present = new[] { "<Level ", "<Goals>" },
                           absent = new[] { "<Points", "<Tiles", "<CeilingTiles", "<Decorations", "<Obstacles", "<Specials" },
                           check = r => { Assert.IsNull(r.groundTiles); Assert.IsNull(r.specials); Assert.AreEqual(5, r.goals.Count); } },
                new Case { what = "empty lists", record = empty,
                           present = new[] { "<Points />", "<Tiles />", "<CeilingTiles />", "<Decorations />", "<Obstacles />", "<Specials />" },
                           check = r => { Assert.IsNull(r.groundPoints); Assert.IsNull(r.groundTiles); Assert.IsNull(r.ceilingTiles);
                                          Assert.IsNull(r.decorations); Assert.IsNull(r.obstacles); Assert.IsNull(r.specials); } },
                new Case { what = "start and end tag only", text = "<Level Name=\"x\"><Tiles></Tiles><Specials>\n</Specials></Level>",
                           check = r => { Assert.AreEqual(0, r.groundTiles.Count); Assert.AreEqual(0, r.specials.Count); } },
                new Case { what = "theme 0 ceiling", record = theme0, absent = new[] { "CeilingTiles", "T1_Ceiling" } },
                new Case { what = "theme 2 ceiling", record = theme2, absent = new[] { "CeilingTiles" } },
                new Case { what = "ceiling read whatever the theme",
                           text = "<Level Type=\"Theme0\"><CeilingTiles><Tile Type=\"C\" Pos=\"0,1,2\" Length=\"3\"/></CeilingTiles></Level>",
                           check = r => { Assert.AreEqual(LevelTheme.Theme0, r.theme); Assert.AreEqual("C", r.ceilingTiles[0].name);
                                          Assert.AreEqual(3f, r.ceilingTiles[0].length); } },
                new Case { what = "copy suffix twice", record = clones, present = new[] { "Type=\"SpecialFinish\"" }, absent = new[] { "Clone" } },
                new Case { what = "decoration without scale",
                           text = "<Level><Decorations><Decoration Type=\"D\" Pos=\"1,2,3\"/></Decorations></Level>",
                           check = r => { Assert.AreEqual(Vector3.zero, r.decorations[0].scale); Assert.AreEqual(Vector3.zero, r.decorations[0].rotation);
                                          Assert.AreEqual(new Vector3(1, 2, 3), r.decorations[0].position); } },
                new Case { what = "count goal's Second ignored",
                           text = "<Level><Goals><CountGoal Second=\"30\" First=\"4\"/></Goals></Level>",
                           check = r => { Assert.AreEqual(int.MaxValue, r.FindSubRecord(3).second); Assert.AreEqual(4, r.FindSubRecord(3).first); } },
                new Case { what = "unknown goal element",
                           text = "<Level>" + Levels.Goals5.Replace("<Silver", "<Platinum").Replace("</Goals>", "<Extra/></Goals>") + "</Level>",
                           check = r => { Assert.AreEqual(4, r.goals.Count); Assert.IsNull(r.FindSubRecord(1)); } },
                new Case { what = "repeated container, the later wins",
                           text = "<Level><Specials><Special Type=\"A\" Pos=\"0,0,0\"/></Specials>" +
                                  "<Specials><Special Type=\"B\" Pos=\"0,0,0\"/><Special Type=\"C\" Pos=\"0,0,0\"/></Specials></Level>",
                           check = r => { Assert.AreEqual(2, r.specials.Count); Assert.AreEqual("B", r.specials[0].name); } },
                new Case { what = "empty Level element not read", text = "<Level Name=\"ignored\" Type=\"Theme2\"/>",
                           check = r => { Assert.IsNull(r.name); Assert.AreEqual(LevelTheme.Theme0, r.theme); } },
                new Case { what = "dispatch at any depth, attributes absent",
                           text = "<Root><Deep><Tiles><Tile/></Tiles></Deep><Level Name=\"late\"/></Root>",
                           check = r => { Assert.AreEqual("", r.groundTiles[0].name); Assert.AreEqual(0f, r.groundTiles[0].length);
                                          Assert.IsNull(r.name); } },
                new Case { what = "a theme by its decimal value", text = "<Level Type=\"2\"></Level>",
                           check = r => Assert.AreEqual(LevelTheme.Theme2, r.theme) },
            };
            foreach (Case c in cases)
            {
                string text = c.text ?? LevelXml.BuildXml(c.record);
                foreach (string part in c.present ?? new string[0])
                    StringAssert.Contains(part, text, c.what);
                foreach (string part in c.absent ?? new string[0])
                    StringAssert.DoesNotContain(part, text, c.what);
                LevelInfo read = Levels.Read(text);
                if (c.check != null)
                    c.check(read);
            }
        }

        [Test]
        public void TheTextHasItsOrderIndentAndNumberFormsAndNoDeclaration()
        {
            LevelInfo level = Levels.Named("Form");
            level.theme = LevelTheme.Theme1;
            level.groundPoints = new List<Vector3> { new Vector3(1.23456f, -2, 0) };
            level.groundTiles = new List<TileInfo> { new TileInfo("A", Vector3.zero, 1f / 3f), new TileInfo("B", Vector3.zero, 123456789f) };
            level.ceilingTiles = new List<TileInfo>();
            level.decorations = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("D", Vector3.zero, Vector3.zero, Vector3.one) };
            level.obstacles = new List<ObstacleDecoInfo>();
            level.specials = new List<SpecialInfo> { new SpecialInfo("S", new Vector3(0, 0, 0.0005f)) };
            string expected =
                "<Level Name=\"Form\" Description=\"\" Note=\"\" TextA=\"\" Type=\"Theme1\" FormatTag=\"v01\" Leaderboard=\"\">\n" +
                "  <Goals>\n" +
                "    <Bronze Second=\"120\" First=\"2\" />\n" +
                "    <Silver Second=\"90\" First=\"5\" />\n" +
                "    <Gold Second=\"60\" First=\"10\" />\n" +
                "    <CountGoal First=\"8\" />\n" +
                "    <BonusGoal Second=\"45\" First=\"12\" />\n" +
                "  </Goals>\n" +
                "  <Points>\n" +
                "    <Point Pos=\"1.235,-2.000,0.000\" />\n" +
                "  </Points>\n" +
                "  <Tiles>\n" +
                "    <Tile Type=\"A\" Pos=\"0.000,0.000,0.000\" Length=\"0.3333333\" />\n" +
                "    <Tile Type=\"B\" Pos=\"0.000,0.000,0.000\" Length=\"1.234568E+08\" />\n" +
                "  </Tiles>\n" +
                "  <CeilingTiles />\n" +
                "  <Decorations>\n" +
                "    <Decoration Type=\"D\" Pos=\"0.000,0.000,0.000\" Rot=\"0.000,0.000,0.000\" Scale=\"1.000,1.000,1.000\" />\n" +
                "  </Decorations>\n" +
                "  <Obstacles />\n" +
                "  <Specials>\n" +
                "    <Special Type=\"S\" Pos=\"0.000,0.000,0.001\" />\n" +
                "  </Specials>\n" +
                "</Level>";
            Assert.AreEqual(expected, LevelXml.BuildXml(level));
            Assert.AreEqual("1.500,-0.250", LevelXml.FormatVector2(new Vector2(1.5f, -0.25f)));
            Assert.AreEqual("-1.000,2.000,3.500", LevelXml.FormatVector3(new Vector3(-1, 2, 3.5f)));
        }

        [Test]
        public void NonAsciiGoesOutAsReferencesAndAReloadRenamesAndChangesNothing()
        {
            LevelInfo level = Levels.Named("Café ☃ \U0001F600");
            level.description = "naïve";
            string text = LevelXml.BuildXml(level);
            foreach (char c in text)
                Assert.Less((int)c, 128, "7-bit text");
            StringAssert.Contains("Caf&#xE9;", text);

            LevelInfo online = new LevelInfo("id42", LevelInfo.OnlineSourceTag, "someone", "Café ☃ \U0001F600", "naïve", "",
                                             Ownership.Online, Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "3.5");
            string keyBefore = LevelResult.KeyFor(online);
            Assert.IsTrue(online.SetLevelText(text));
            Assert.AreEqual("Café ☃ \U0001F600", online.name);
            Assert.AreEqual("naïve", online.description);
            Assert.AreEqual(Ownership.Online, online.ownership, "an unchanged reload keeps the service's level");
            Assert.AreEqual(keyBefore, LevelResult.KeyFor(online));

            LevelInfo own = Levels.Named("Café");
            Assert.AreEqual(LevelResult.ResultKeyPrefix + "Café", LevelResult.KeyFor(Levels.Read(LevelXml.BuildXml(own))));
        }

        [Test]
        public void ControlCharactersAndLoneSurrogatesStillGiveAReadableText()
        {
            // Tab, line feed and carriage return are kept; what XML cannot hold becomes U+FFFD.
            LevelInfo level = Levels.Named("tab\there\u0001 \ud800\u0000\n\r\uFFFE\uFFFF");
            string text = LevelXml.BuildXml(level);
            LevelInfo read = Levels.Read(text);
            Assert.IsTrue(LevelBuilder.ParseLevelXml(read), text);
            Assert.AreEqual("tab\there\ufffd \ufffd\ufffd\n\r\ufffd\ufffd", read.name);
            Assert.AreEqual(5, read.goals.Count);

            // A value that is not a finite number (a scale divided by zero) is written as 0, so
            // the text stays one the reader takes.
            level.groundTiles = new List<TileInfo> { new TileInfo("T", new Vector3(float.NaN, 1, 2), float.PositiveInfinity) };
            level.obstacles = new List<ObstacleDecoInfo> { new ObstacleDecoInfo("O", Vector3.zero, Vector3.zero,
                                                                                new Vector3(float.NegativeInfinity, 1, 1)) };
            read = new LevelInfo();
            read.levelText = LevelXml.BuildXml(level);
            Assert.IsTrue(LevelBuilder.ParseLevelXml(read), read.levelText);
            Assert.AreEqual(new Vector3(0, 1, 2), read.groundTiles[0].position);
            Assert.AreEqual(0f, read.groundTiles[0].length);
            Assert.AreEqual(new Vector3(0, 1, 1), read.obstacles[0].scale);
        }

        [Test]
        public void MissingGoalsAreWrittenAsZeroWithOneLogLine()
        {
            LevelInfo level = new LevelInfo();
            level.name = "from a missing template";
            Frames.WatchLog();
            string text = LevelXml.BuildXml(level);
            string log = Frames.WatchedMessages();
            Frames.UnwatchLog();
            StringAssert.Contains("<Bronze Second=\"0\" First=\"0\" />", text);
            StringAssert.Contains("<CountGoal First=\"0\" />", text);
            StringAssert.Contains("<BonusGoal Second=\"0\" First=\"0\" />", text);
            StringAssert.Contains("from a missing template", log);
            Assert.AreEqual(1, log.Split(new[] { "has no goal" }, StringSplitOptions.None).Length - 1, log);

            LevelInfo read = Levels.Read(text);
            Assert.AreEqual(5, read.goals.Count);
            Assert.AreEqual(int.MaxValue, read.FindSubRecord(3).second);

            // The record refreshes its own text the same way.
            level.RefreshLevelText();
            Assert.AreEqual(text, level.levelText);
        }

        [Test]
        public void AParseErrorIsAResultAndKeepsWhatWasReadBeforeIt()
        {
            LevelInfo level = Levels.Named("old name");
            List<TileInfo> oldTiles = new List<TileInfo> { new TileInfo("old", Vector3.zero, 1) };
            List<SpecialInfo> oldSpecials = new List<SpecialInfo>();
            level.groundTiles = oldTiles;
            level.specials = oldSpecials;
            level.levelText = "<Level Name=\"new name\" Type=\"Theme2\"><Goals><Bronze Second=\"1\" First=\"2\"/></Goals>" +
                              "<Tiles><Tile Type=\"ok\" Pos=\"0,0,0\" Length=\"1\"/><Tile Type=\"bad\" Pos=\"0,0,0\" Length=\"abc\"/></Tiles>" +
                              "<Specials><Special Type=\"late\" Pos=\"0,0,0\"/></Specials></Level>";
            Frames.WatchLog();
            Assert.IsFalse(LevelBuilder.ParseLevelXml(level));
            string log = Frames.WatchedMessages();
            Frames.UnwatchLog();
            Assert.AreEqual("new name", level.name);
            Assert.AreEqual(LevelTheme.Theme2, level.theme);
            Assert.AreEqual(1, level.goals.Count);
            Assert.AreSame(oldTiles, level.groundTiles, "the list being read when the fault came is not stored");
            Assert.AreSame(oldSpecials, level.specials, "lists after the fault keep their old values");
            StringAssert.Contains("Level 'new name'", log);
            StringAssert.Contains("abc", log);
            Assert.AreEqual(1, log.Split(new[] { "unreadable" }, StringSplitOptions.None).Length - 1, log);

            string[] broken = { "<Level Name=\"a\"><Goals>", "<Level Name=\"a\"></Lev>", "not xml at all", "<Level/><Level/>",
                                "<Level><Goals><Gold First=\"1.5\"/></Goals></Level>", "<Level><Goals><Gold Second=\"99999999999\"/></Goals></Level>" };
            foreach (string text in broken)
            {
                LevelInfo read = new LevelInfo();
                read.levelText = text;
                Assert.IsFalse(LevelBuilder.ParseLevelXml(read), text);
            }
            // An empty text is logged and read as nothing: the record keeps every field, and the
            // setter reports no fault.
            LevelInfo noText = new LevelInfo();
            noText.name = "silent";
            noText.description = "kept";
            noText.groundTiles = oldTiles;
            Frames.WatchLog();
            Assert.IsTrue(noText.SetLevelText(""));
            Assert.IsTrue(noText.SetLevelText(null));
            StringAssert.Contains("'silent'", Frames.WatchedMessages());
            Frames.UnwatchLog();
            Assert.AreEqual("silent", noText.name);
            Assert.AreEqual("kept", noText.description);
            Assert.AreSame(oldTiles, noText.groundTiles);
            Assert.AreEqual("", noText.levelText);
        }

        [Test]
        public void NumbersThatAreNotFiniteAndThemesOutsideTheThreeAreRefused()
        {
            string[] values = { "NaN", "Infinity", "-Infinity", "1e39", "-1e39", "x" };
            string[] templates =
            {
                "<Level><Points><Point Pos=\"1,{0},2\"/></Points></Level>",
                "<Level><Obstacles><Obstacle Type=\"o\" Rot=\"{0},0,0\"/></Obstacles></Level>",
                "<Level><Decorations><Decoration Type=\"d\" Scale=\"0,0,{0}\"/></Decorations></Level>",
                "<Level><Tiles><Tile Type=\"t\" Length=\"{0}\"/></Tiles></Level>",
            };
            foreach (string template in templates)
                foreach (string value in values)
                {
                    string text = string.Format(template, value);
                    LevelInfo level = Levels.Read(text);
                    Assert.IsNull(level.groundPoints, text);
                    Assert.IsNull(level.obstacles, text);
                    Assert.IsNull(level.decorations, text);
                    Assert.IsNull(level.groundTiles, text);
                }
            string[] themes = { "3", "-1", "7", "BackdropDay", "theme1", "Theme0, Theme1", "" };
            foreach (string theme in themes)
            {
                LevelInfo level = new LevelInfo();
                level.theme = LevelTheme.Theme2;
                level.levelText = "<Level Type=\"" + theme + "\"><Specials><Special Type=\"s\"/></Specials></Level>";
                Assert.IsFalse(LevelBuilder.ParseLevelXml(level), theme);
                Assert.AreEqual(LevelTheme.Theme2, level.theme, theme);
                Assert.IsNull(level.specials, theme);
            }
        }

        [Test]
        public void HostileTextsReadNothingFromOutsideAndStayBounded()
        {
            string secretFile = Path.Combine(Path.GetTempPath(), "mirel-level-secret-" + Guid.NewGuid().ToString("N"));
            File.WriteAllText(secretFile, "SECRET");
            try
            {
                string[] outside =
                {
                    "<!DOCTYPE Level [<!ENTITY x SYSTEM \"file://" + secretFile + "\">]><Level Name=\"&x;\"></Level>",
                    "<!DOCTYPE Level SYSTEM \"file://" + secretFile + "\"><Level Name=\"a\"></Level>",
                    "<!DOCTYPE Level [<!ENTITY x SYSTEM \"http://127.0.0.1:9/level\">]><Level Name=\"&x;\"></Level>",
                    Levels.Fixture("entity-bomb.xml"),
                };
                foreach (string text in outside)
                {
                    LevelInfo level = Levels.Read(text);
                    Assert.IsNull(level.name, text);
                }
            }
            finally
            {
                File.Delete(secretFile);
            }

            StringBuilder nested = new StringBuilder("<Level Name=\"deep\">");
            for (int i = 0; i < 10000; ++i)
                nested.Append("<a>");
            nested.Append("<Specials><Special Type=\"s\" Pos=\"1,2,3\"/></Specials>");
            for (int i = 0; i < 10000; ++i)
                nested.Append("</a>");
            nested.Append("</Level>");
            LevelInfo deep = Levels.Read(nested.ToString());
            Assert.AreEqual("deep", deep.name);
            Assert.AreEqual(new Vector3(1, 2, 3), deep.specials[0].position);

            string huge = new string('x', 10 * 1024 * 1024);
            Frames.WatchLog();
            LevelInfo big = Levels.Read("<Level Name=\"" + huge + "\"><Points><Point Pos=\"" + huge + "\"/></Points></Level>");
            string log = Frames.WatchedMessages();
            Frames.UnwatchLog();
            Assert.AreEqual(huge.Length, big.name.Length);
            Assert.AreEqual(Vector3.zero, big.groundPoints[0]);
            Assert.Less(log.Length, 4096, "a fault quotes a hostile value only in part");
        }

        [Test]
        public void TheFileIsUtf8WithoutMarkLineByLineAndSkipsMarkedLines()
        {
            string path = Path.Combine(Path.GetTempPath(), "mirel-level-" + Guid.NewGuid().ToString("N") + ".xml");
            try
            {
                LevelInfo level = Levels.Full();
                LevelXml.WriteXmlFile(path, level);
                byte[] bytes = File.ReadAllBytes(path);
                Assert.AreNotEqual(0xEF, bytes[0], "no byte-order mark");
                Assert.AreEqual(LevelXml.BuildXml(level) + "\n", Encoding.UTF8.GetString(bytes));

                MethodInfo write = typeof(LevelXml).GetMethod("WriteTextFile", BindingFlags.NonPublic | BindingFlags.Static);
                write.Invoke(null, new object[] { path, "<a>\n" + LevelXml.FileSkipMarker + " version=\"1.0\"?>\n  <b />\n</a>" });
                Assert.AreEqual("<a>\n  <b />\n</a>\n", File.ReadAllText(path));
            }
            finally
            {
                File.Delete(path);
            }
        }

        [Test]
        public void ThePreferenceCopyIsTheLevelsText()
        {
            LevelInfo level = Levels.Full();
            LevelXml.SaveToPrefs(level);
            Assert.AreEqual(LevelXml.BuildXml(level), PlayerPrefs.GetString(GameNames.Preferences.LevelXmlPrefix + level.name));
            PlayerPrefs.DeleteKey(GameNames.Preferences.LevelXmlPrefix + level.name);
            Frames.WatchLog();
            Assert.AreEqual("", LevelXml.BuildXml(null));
            LevelXml.SaveToPrefs(null);
            Assert.AreEqual(2, Frames.WatchedMessages().Split('\n').Length - 1);
        }

        [Test]
        public void AMissingResourceGivesADefaultRecordAndOneLogLine()
        {
            Frames.WatchLog();
            LevelInfo level = LevelBuilder.LoadLevelInfoFromResources("NoSuchLevel");
            string log = Frames.WatchedMessages();
            StringAssert.Contains("NoSuchLevel", log);
            Assert.AreEqual(1, log.Split('\n').Length - 1, log);
            Assert.IsNull(level.name);
            Assert.IsNull(level.goals);
            Assert.IsNull(level.groundTiles);
            Assert.AreEqual(-1, level.state);
            Assert.AreEqual(Ownership.Local, level.ownership);
            Assert.AreEqual(LevelInfo.DefaultRating, level.rating);
        }

        [Test]
        public void CharacterReferencesXmlForbidsAreRefusedWithTheirLineAndPosition()
        {
            foreach (string reference in new[] { "&#0;", "&#1;", "&#x1F;", "&#xD800;", "&#xDFFF;", "&#xFFFE;", "&#xFFFF;" })
            {
                LevelInfo level = new LevelInfo();
                level.levelText = "<Level Type=\"Theme2\">\n  <Tiles><Tile Type=\"a" + reference + "\" Pos=\"0,0,0\" Length=\"1\"/></Tiles>\n</Level>";
                Frames.WatchLog();
                bool read = LevelBuilder.ParseLevelXml(level);
                string log = Frames.WatchedMessages();
                Frames.UnwatchLog();
                Assert.IsFalse(read, reference);
                Assert.IsNull(level.groundTiles, reference);
                StringAssert.Contains("unreadable", log, reference);
                StringAssert.Contains("Line 2", log, reference);
            }
            // The references XML allows still read: tab, line feed, a pair written as one code.
            LevelInfo allowed = new LevelInfo();
            allowed.levelText = "<Level Name=\"a&#9;b&#xA;c&#x1F600;&#xFFFD;\" Type=\"Theme2\"></Level>";
            Assert.IsTrue(LevelBuilder.ParseLevelXml(allowed));
            Assert.AreEqual("a\tb\nc\U0001F600\uFFFD", allowed.name);
        }

        [Test]
        public void ATextWithoutALevelIsRefusedWithAReasonAndNoTextIsOnlyLogged()
        {
            foreach (string text in new[] { null, "", "   ", "\n", "<?xml version=\"1.0\"?>" })
            {
                LevelInfo level = new LevelInfo();
                level.name = "silent";
                level.levelText = text;
                Frames.WatchLog();
                bool read = LevelBuilder.ParseLevelXml(level);
                string log = Frames.WatchedMessages();
                Frames.UnwatchLog();
                // No text at all is only logged; a text without a level in it is a reading fault.
                Assert.AreEqual(string.IsNullOrEmpty(text), read, "[" + text + "]");
                StringAssert.Contains("Level 'silent'", log, "[" + text + "]");
            }
        }

        [Test]
        public void TheFixturesReadAsTheirNamesSay()
        {
            LevelInfo roundTrip = LevelBuilder.LevelInfoFromText(Levels.Fixture("round-trip.xml"));
            Assert.AreEqual("Round trip", roundTrip.name);
            Assert.AreEqual(5, roundTrip.goals.Count);
            Assert.AreEqual(LevelXml.BuildXml(roundTrip) + "\n", Levels.Fixture("round-trip.xml"),
                            "the fixture is the writer's own form");
            Frames.WatchLog();
            LevelInfo malformed = LevelBuilder.LevelInfoFromText(Levels.Fixture("malformed.xml"));
            StringAssert.Contains("unreadable", Frames.WatchedMessages());
            Assert.AreEqual("Malformed", malformed.name);
            LevelInfo hostile = LevelBuilder.LevelInfoFromText(Levels.Fixture("external-entity.xml"));
            Assert.IsNull(hostile.name);
        }
    }
}

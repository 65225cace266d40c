using System;
using System.Collections.Generic;
using System.IO;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // Page A from the pack list and the downloadable catalogue, unlocking, and the name test.
    [TestFixture]
    public class MenuPackTests
    {
        const string kList =
            "<PackList>\n" +
            "  <Pack Name=\"Pack1\" Threshold=\"0\">\n" +
            "    <Level Name=\"NoSuchLevelA\"/>\n" +
            "    <Level Name=\"NoSuchLevelB\"/>\n" +
            "    <Level/>\n" +
            "  </Pack>\n" +
            "  <Pack Name=\"Pack2\" Threshold=\"4\" Shown=\"1\"><Level Name=\"NoSuchLevelC\"/></Pack>\n" +
            "  <Pack Name=\"Extras\" Threshold=\"9\" Shown=\"0\"/>\n" +
            "  <Pack/>\n" +
            "</PackList>\n";

        [Test]
        public void APackListGivesEachPackItsNameThresholdShownFlagAndLevelsInOrder()
        {
            using (new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                MenuSystem.ReadPackList(kList, "test list");
                List<Bucket> page = MenuSystem.BuiltInPacks;
                Assert.AreEqual(4, page.Count);
                string[] names = { "Pack1", "Pack2", "Extras", null };
                int[] thresholds = { 0, 4, 9, 0 };
                bool[] shown = { true, true, false, true };
                int[] levels = { 2, 1, 0, 0 };
                for (int i = 0; i < 4; ++i)
                {
                    Assert.AreEqual(names[i], page[i].name, "pack " + i);
                    Assert.AreEqual(thresholds[i], page[i].threshold, "pack " + i);
                    Assert.AreEqual(shown[i], page[i].shown, "pack " + i);
                    Assert.IsTrue(page[i].locked, "pack " + i + " starts locked");
                    Assert.AreEqual(levels[i], page[i].levels.Count, "pack " + i + ": a level without a name is passed over");
                }
                List<Bucket> first = page;
                MenuSystem.ReadPackList(kList, "test list");
                Assert.AreNotSame(first, MenuSystem.BuiltInPacks, "every reading makes a new page");
            }
        }

        [Test]
        public void AMalformedPackListLogsItsNameAndLineAndKeepsWhatWasRead()
        {
            using (new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                string[] texts =
                {
                    "<PackList>\n<Pack Name=\"One\">\n<Level Name=\"A\"/>\n</Pack>\n<Pack Name=\"Two\">\n<Level Name=\"B\"/>\n<Level Name=\"C\" </Pack>\n</PackList>",
                    "<PackList>\n<Pack Name=\"One\">\n<Level Name=\"A\"/>\n</Pack>\n<Pack Name=\"Two\">\n<Level Name=\"B\"/>\n</Pack>\n",
                };
                int[] lines = { 7, 8 };
                for (int c = 0; c < texts.Length; ++c)
                {
                    Frames.WatchLog();
                    MenuSystem.ReadPackList(texts[c], "broken list");
                    Assert.AreEqual(1, Frames.WatchedErrors(), "case " + c);
                    string log = Frames.WatchedMessages();
                    StringAssert.Contains("'broken list' line " + lines[c], log, "case " + c);
                    Assert.AreEqual(2, MenuSystem.BuiltInPacks.Count, "case " + c + ": both packs read so far stay");
                    Assert.AreEqual(1, MenuSystem.BuiltInPacks[0].levels.Count, "case " + c);
                    Assert.AreEqual(1, MenuSystem.BuiltInPacks[1].levels.Count, "case " + c);
                    Frames.UnwatchLog();
                }

                Frames.WatchLog();
                MenuSystem.ReadPackList("<PackList>\n<Pack Name=\"One\" Threshold=\"four\" Shown=\"x\"/>\n<Pack Name=\"Two\" Threshold=\"3\"/>\n</PackList>", "odd values");
                Assert.AreEqual(2, Frames.WatchedErrors(), "each bad value once");
                StringAssert.Contains("'odd values' line 2", Frames.WatchedMessages());
                Assert.AreEqual(0, MenuSystem.BuiltInPacks[0].threshold, "a bad threshold leaves the default");
                Assert.IsTrue(MenuSystem.BuiltInPacks[0].shown, "a bad shown value leaves the default too");
                Assert.AreEqual(3, MenuSystem.BuiltInPacks[1].threshold, "reading goes on after a bad value");
            }
        }

        [Test]
        public void UnlockingOpensEveryLockedPackWhoseThresholdTheCompletedCountReachedAndNeverLocksAgain()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                // count, then the expected locks of packs with thresholds 0, 4, 4, 10 (the third hidden).
                int[][] cases = { new[] { 0, 0, 1, 1, 1 }, new[] { 3, 0, 1, 1, 1 }, new[] { 4, 0, 0, 0, 1 }, new[] { 25, 0, 0, 0, 0 } };
                foreach (int[] c in cases)
                {
                    MenuSystem.ReadPackList("<PackList><Pack Threshold=\"0\"/><Pack Threshold=\"4\"/><Pack Threshold=\"4\" Shown=\"0\"/><Pack Threshold=\"10\"/></PackList>", "unlock");
                    PlayerPrefs.SetInt(MenuSystem.LevelsUnlockedKey, c[0]);
                    Assert.IsTrue(scene.menu.UnlockPacks(), c[0] + ": something opens");
                    for (int i = 0; i < 4; ++i)
                        Assert.AreEqual(c[i + 1] == 1, MenuSystem.BuiltInPacks[i].locked, c[0] + " completed, pack " + i);
                    Assert.IsFalse(scene.menu.UnlockPacks(), c[0] + ": nothing more to open");
                }
                PlayerPrefs.SetInt(MenuSystem.LevelsUnlockedKey, 0);
                Assert.IsFalse(scene.menu.UnlockPacks());
                Assert.IsFalse(MenuSystem.BuiltInPacks[3].locked, "a lower count locks nothing again");
            }
        }

        static string Record(string name, string number, params string[] items)
        {
            string text = "<Group>\n  <Name>" + name + "</Name>\n  <Number>" + number + "</Number>\n";
            foreach (string item in items)
                text += "  <Level>" + item + "</Level>\n";
            return text + "</Group>|\n";
        }

        [Test]
        public void TheCatalogueFillsTheDownloadablePackOrHidesItWhenEmpty()
        {
            using (new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                string list = "<PackList><Pack Name=\"Pack1\"/><Pack Name=\"" + MenuSystem.DlcPackName + "\"/></PackList>";
                string[] catalogues = { "", "no records here\n", Record("DlcPack1", "1", "Dlc01", "Dlc02") + Record("DlcPack2", "2", "Dlc03") };
                int[] levels = { 0, 0, 3 };
                for (int c = 0; c < catalogues.Length; ++c)
                {
                    MenuSystem.ReadPackList(list, "list");
                    MenuSystem.ReadDlcCatalogue(catalogues[c], "catalogue");
                    MenuSystem.FillDlcPack(LevelBuilder.LoadLevelInfoFromResources);
                    Bucket extras = MenuSystem.BuiltInPacks[1];
                    Assert.AreEqual(levels[c] > 0, extras.shown, "catalogue " + c);
                    Assert.AreEqual(levels[c], extras.levels.Count, "catalogue " + c);
                }
                Assert.AreEqual(new[] { "DlcPack1", "DlcPack2" }, new List<string>(MenuSystem.DlcCatalogue.Keys).ToArray());

                MenuSystem.ReadPackList("<PackList><Pack Name=\"Pack1\"/></PackList>", "list");
                Frames.WatchLog();
                MenuSystem.FillDlcPack(LevelBuilder.LoadLevelInfoFromResources);
                Assert.AreEqual(1, Frames.WatchedErrors(), "a list without the pack says so");
                StringAssert.Contains(MenuSystem.NoDlcPackText, Frames.WatchedMessages());
            }
        }

        [Test]
        public void ADuplicateOrUnreadableCatalogueRecordIsLoggedWithItsLineAndTheOthersStay()
        {
            using (new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                string text = Record("DlcPack1", "1", "First") + Record("DlcPack1", "7", "Second") + Record("Broken", "x1", "A") +
                              "<Group>\n  <Name>Unclosed\n</Group>|\n" + Record("DlcPack3", "3", "Third");
                Frames.WatchLog();
                MenuSystem.ReadDlcCatalogue(text, "catalogue.txt");
                string log = Frames.WatchedMessages();
                Assert.AreEqual(new[] { "DlcPack1", "DlcPack3" }, new List<string>(MenuSystem.DlcCatalogue.Keys).ToArray());
                Assert.AreEqual("First", MenuSystem.DlcCatalogue["DlcPack1"].levels[0], "the first record of a name stays");
                Assert.AreEqual(1, MenuSystem.DlcCatalogue["DlcPack1"].packNumber);
                StringAssert.Contains("'catalogue.txt' line 6: pack 'DlcPack1' is listed twice", log);
                StringAssert.Contains("'catalogue.txt' line 13", log, "the unreadable pack number's line");
                StringAssert.Contains("'catalogue.txt' line 17", log, "the unclosed name's line");
                Assert.AreEqual(2, Frames.WatchedErrors(), "the two unreadable records");
            }
        }

        [Test]
        public void ABuiltInNameMatchesInAnyCaseAndInAnyCultureAndOnlyAmongTheBuiltInLevels()
        {
            string before = Native.RunCulture();
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Assert.IsFalse(scene.menu.IsBuiltInLevelName("anything"), "without page A");
                Bucket hidden = MenuScene.Pack("Hidden", "x", 0, false, false);
                hidden.levels.Add(MenuScene.Level("Hidden Ridge"));
                Bucket none = new Bucket();
                MenuSystem.BuiltInPacks = new List<Bucket> { MenuScene.Pack("One", "Quarry Hill ", 2, false, true), none, hidden };
                string[] cultures = { "tr-TR", "de-DE", "en-US" };
                try
                {
                    foreach (string culture in cultures)
                    {
                        RunCulture.Use(culture);
                        Assert.IsTrue(scene.menu.IsBuiltInLevelName("QUARRY HILL 1"), culture);
                        Assert.IsTrue(scene.menu.IsBuiltInLevelName("quarry hill 0"), culture);
                        Assert.IsTrue(scene.menu.IsBuiltInLevelName("HIDDEN RIDGE"), culture + ": hidden packs count");
                        Assert.IsFalse(scene.menu.IsBuiltInLevelName("Quarry Hill 2"), culture);
                        Assert.IsFalse(scene.menu.IsBuiltInLevelName(null), culture);
                    }
                }
                finally
                {
                    RunCulture.Use(before);
                }
            }
        }

        [Test]
        public void DeveloperProgressDoesNothingInTheShippedGame()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                PlayerPrefs.SetInt(MenuSystem.LevelsUnlockedKey, 2);
                scene.menu.AddDebugProgress();
                Assert.AreEqual(2, PlayerPrefs.GetInt(MenuSystem.LevelsUnlockedKey, 0));
            }
        }

        [Test]
        public void AMenuWakingWithABrokenCatalogueStillOpensPageA()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.menu.dlcCatalogue = Native.NewTextAsset(Record("Good", "1", "Dlc01") + "<Group>\n  <Number>oops</Number>\n");
                Frames.WatchLog();
                scene.Start();
                StringAssert.Contains("line 7", Frames.WatchedMessages());
                Assert.IsTrue(MenuSystem.DlcCatalogue.ContainsKey("Good"));
                Assert.IsTrue(scene.menu.IsOnPageA(), "the menu opens");
                Assert.IsNotNull(MenuSystem.BuiltInPacks);
            }
        }
    }

    // The downloadable pack record's text form.
    [TestFixture]
    public class DownloadablePackRecordTests
    {
        static DLCLevelPack ReadOne(string text)
        {
            StringReader reader = new StringReader(text);
            Assert.AreEqual("<Group>", reader.ReadLine());
            DLCLevelPack pack = new DLCLevelPack();
            pack.Read(reader);
            return pack;
        }

        static string Written(DLCLevelPack pack)
        {
            StringWriter writer = new StringWriter();
            writer.NewLine = "\n";
            pack.Write(writer);
            return writer.ToString();
        }

        [Test]
        public void WritingThenReadingGivesTheRecordBackWhateverItsNameHolds()
        {
            string[] names = { "DlcPack1", "a|b", "ends with |", "\\|", "back\\slash", "" };
            List<string>[] levels = { new List<string> { "Dlc01", "Dlc02" }, null, new List<string> { "x" }, null, new List<string> { "y", "z" }, null };
            for (int c = 0; c < names.Length; ++c)
            {
                DLCLevelPack pack = new DLCLevelPack { name = names[c], packNumber = c * 7 - 3, levels = levels[c] };
                string text = Written(pack);
                StringAssert.EndsWith("</Group>|\n", text, "case " + c);
                DLCLevelPack back = ReadOne(text);
                Assert.AreEqual(names[c], back.name, "case " + c);
                Assert.AreEqual(pack.packNumber, back.packNumber, "case " + c);
                Assert.AreEqual(levels[c], back.levels, "case " + c + ": no items leave the list unmade");
            }
            Assert.AreEqual("<Group>\n  <Name>DlcPack1</Name>\n  <Number>-3</Number>\n  <Level>Dlc01</Level>\n  <Level>Dlc02</Level>\n</Group>|\n",
                            Written(new DLCLevelPack { name = "DlcPack1", packNumber = -3, levels = new List<string> { "Dlc01", "Dlc02" } }));
            Assert.AreEqual("a|b", ReadOne("<Group>\n<Name>a\\|b</Name>\n</Group>|").name, "an escaped record end in a stored name");
        }

        [Test]
        public void RecordsFollowEachOtherAndARepeatedLevelIsKeptOnce()
        {
            string text = "<Group>\n  <Name>One</Name>\n  <Level>A</Level>\n  <Level>A</Level>\n  <Level>B</Level>\n</Group>|\n" +
                          "<Group>\n  <Name>Two</Name>\n  <Number>2</Number>\n</Group>|\n";
            StringReader reader = new StringReader(text);
            reader.ReadLine();
            DLCLevelPack one = new DLCLevelPack();
            Frames.WatchLog();
            one.Read(reader);
            StringAssert.Contains("'A'", Frames.WatchedMessages());
            StringAssert.Contains("'One'", Frames.WatchedMessages());
            Frames.UnwatchLog();
            Assert.AreEqual(new[] { "A", "B" }, one.levels.ToArray());
            Assert.AreEqual("<Group>", reader.ReadLine(), "reading stopped at the first record's end");
            DLCLevelPack two = new DLCLevelPack();
            two.Read(reader);
            Assert.AreEqual("Two", two.name);
            Assert.AreEqual(2, two.packNumber);
            Assert.IsNull(two.levels);
            Assert.IsNull(reader.ReadLine());
        }

        [Test]
        public void APackNumberThatIsNoIntegerIsAFormatError()
        {
            string[] numbers = { "x", "1.5", "", "99999999999" };
            foreach (string number in numbers)
                Assert.Throws<FormatException>(() => ReadOne("<Group>\n<Number>" + number + "</Number>\n</Group>|"), "'" + number + "'");
        }
    }
}

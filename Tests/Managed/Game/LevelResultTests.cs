using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class LevelResultTests
    {
        readonly List<string> m_Keys = new List<string>();
        readonly List<GameObject> m_Made = new List<GameObject>();

        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
            m_Keys.Clear();
            foreach (GameObject made in m_Made)
                Object.Destroy(made);
            m_Made.Clear();
            Frames.Run(1, 0.1);
            LevelController.CurrentLevel = null;
        }

        void Store(string key, string text)
        {
            m_Keys.Add(key);
            PlayerPrefs.SetString(key, text);
        }

        static void AssertResult(int rank, int bonus, int countGoal, int time, int count, LevelResult result, string what)
        {
            Assert.AreEqual(new[] { rank, bonus, countGoal, time, count },
                            new[] { result.rank, result.bonusMet, result.countGoalMet, result.time, result.count }, what);
        }

        struct Judged
        {
            public int time, count, rank, bonus, countGoal;
            public Judged(int time, int count, int rank, int bonus, int countGoal)
            {
                this.time = time; this.count = count; this.rank = rank; this.bonus = bonus; this.countGoal = countGoal;
            }
        }

        [Test]
        public void PlaysAreJudgedFromGoldDownWithTimesInHundredths()
        {
            // Bronze 120 s/2, silver 90 s/5, gold 60 s/10, count goal 8, bonus 45 s/12.
            LevelInfo level = Levels.Named("judged");
            Judged[] cases =
            {
                new Judged(6000, 10, 3, 0, 1),
                new Judged(6001, 10, 2, 0, 1),
                new Judged(6000, 9, 2, 0, 1),
                new Judged(6000, 12, 3, 0, 1),      // the done-when play: bonus time 45 s not met
                new Judged(4500, 12, 3, 1, 1),
                new Judged(4501, 12, 3, 0, 1),
                new Judged(12000, 2, 1, 0, 0),
                new Judged(12001, 100, 0, 0, 1),   // the count goal has no time
                new Judged(100, 1, 0, 0, 0),
                new Judged(int.MaxValue, 7, 0, 0, 0),
            };
            foreach (Judged c in cases)
            {
                LevelResult result = LevelResult.Evaluate(level, c.time, c.count);
                AssertResult(c.rank, c.bonus, c.countGoal, c.time, c.count, result, c.time + "/" + c.count);
            }
        }

        [Test]
        public void LimitsAreComparedIn64BitsSoNoLimitIsMetAtAnyTime()
        {
            int[] limits = { int.MaxValue, 21474837, 21474836 };
            int[] times = { 0, 2147483600, int.MaxValue };
            foreach (int limit in limits)
                foreach (int time in times)
                {
                    LevelInfo level = new LevelInfo("x", "", "", "limits", "", "", Ownership.Local,
                                                    Levels.Goals(limit, 0, limit, 0, limit, 0, 0, limit, 0), "");
                    LevelResult result = LevelResult.Evaluate(level, time, 0);
                    bool met = (long)time <= (long)limit * 100;
                    Assert.AreEqual(met ? 3 : 0, result.rank, limit + " s at " + time);
                    Assert.AreEqual(met ? 1 : 0, result.bonusMet, limit + " s at " + time);
                }
            LevelInfo noLimit = new LevelInfo("x", "", "", "none", "", "", Ownership.Local,
                                              Levels.Goals(1, 0, 1, 0, int.MaxValue, 0, 0, 21474837, 0), "");
            AssertResult(3, 1, 1, int.MaxValue, 0, LevelResult.Evaluate(noLimit, int.MaxValue, 0), "no time at all");
        }

        [Test]
        public void AMissingGoalIsNotMetAndIsLogged()
        {
            LevelInfo level = Levels.Named("partial");
            level.goals.RemoveAt(2);   // no gold
            Frames.WatchLog();
            LevelResult result = LevelResult.Evaluate(level, 1, 100);
            StringAssert.Contains("'partial'", Frames.WatchedMessages());
            AssertResult(2, 1, 1, 1, 100, result, "silver without a gold goal");
            AssertResult(0, 0, 0, 5, 5, LevelResult.Evaluate(new LevelInfo(), 5, 5), "no goals at all");
        }

        [Test]
        public void TheStoredTextReadsBackAndBadTextsFail()
        {
            LevelResult fresh = new LevelResult();
            Assert.AreEqual("0%0%0%2147483647%0%", fresh.ToPrefString());
            Assert.AreEqual(fresh.ToPrefString(), fresh.ToString());
            AssertResult(0, 0, 0, int.MaxValue, 0, LevelResult.Parse("0%0%0%2147483647%0%"), "the new result's text");
            AssertResult(0, 0, 0, int.MaxValue, 0, LevelResult.Parse(""), "empty");
            AssertResult(0, 0, 0, int.MaxValue, 0, LevelResult.Parse(null), "none");
            AssertResult(3, 1, 0, 1234, 12, LevelResult.Parse("3%1%0%1234%12%"), "stored");
            AssertResult(2, 0, 1, -5, 7, LevelResult.Parse("2%0%1%-5%7%more%9"), "parts after the fifth");
            Assert.AreEqual("3%1%0%1234%12%", new LevelResult(3, 1, 0, 1234, 12).ToPrefString());
            string[] bad = { "1%2%", "1%2%3%4", "a%0%0%0%0%", "0%0%0%99999999999%0%", "1.5%0%0%0%0%", "%%%%%" };
            foreach (string text in bad)
                Assert.Throws<FormatException>(() => LevelResult.Parse(text), text);

            LevelResult reset = new LevelResult(3, 1, 1, 10, 10);
            reset.Reset();
            AssertResult(0, 0, 0, int.MaxValue, 0, reset, "reset");
        }

        [Test]
        public void AnUnreadableStoredResultCountsAsNoneAndIsLogged()
        {
            LevelInfo level = Levels.Named("corrupt store");
            Store(LevelResult.KeyFor(level), "1%2%");
            Frames.WatchLog();
            AssertResult(0, 0, 0, int.MaxValue, 0, LevelResult.ReadStored(level), "corrupt");
            StringAssert.Contains(LevelResult.KeyFor(level), Frames.WatchedMessages());
            level.ComputeState();
            Assert.AreEqual(-1, level.state);
        }

        [Test]
        public void MergingTakesTheBestOfEachFieldAndTheNewResultIsNeutral()
        {
            LevelResult a = new LevelResult(3, 0, 1, 9000, 4);
            LevelResult b = new LevelResult(1, 1, 0, 5000, 9);
            AssertResult(3, 1, 1, 5000, 9, LevelResult.Best(a, b), "a with b");
            AssertResult(3, 1, 1, 5000, 9, LevelResult.Best(b, a), "b with a");
            AssertResult(3, 0, 1, 9000, 4, a, "Best leaves its arguments");
            LevelResult[] any = { a, b, new LevelResult(0, 0, 0, 0, 0), new LevelResult(2, 1, 1, int.MaxValue, int.MaxValue) };
            foreach (LevelResult r in any)
            {
                LevelResult merged = LevelResult.CopyFrom(r);
                merged.MergeBest(new LevelResult());
                AssertResult(r.rank, r.bonusMet, r.countGoalMet, r.time, r.count, merged, r.ToPrefString());
                AssertResult(r.rank, r.bonusMet, r.countGoalMet, r.time, r.count, LevelResult.Best(new LevelResult(), r), r.ToPrefString());
            }
            Assert.AreEqual(3, LevelResult.CountImprovement(new LevelResult(0, 0, 0, 1, 1), new LevelResult(2, 1, 0, 1, 1)));
            Assert.AreEqual(0, LevelResult.CountImprovement(a, new LevelResult()));
            Assert.AreEqual(1, LevelResult.CountImprovement(a, new LevelResult(1, 1, 0, 1, 1)));
        }

        struct Reward
        {
            public LevelResult before, after;
            public string[] keys;
            public Reward(LevelResult before, LevelResult after, params string[] keys)
            {
                this.before = before; this.after = after; this.keys = keys;
            }
        }

        [Test]
        public void NewRewardsListWhatImprovedInOrder()
        {
            Reward[] cases =
            {
                new Reward(new LevelResult(), new LevelResult(3, 0, 0, int.MaxValue, 0), "BronzeMedal", "SilverMedal", "GoldMedal"),
                new Reward(new LevelResult(1, 0, 0, 100, 5), new LevelResult(1, 0, 0, 100, 5)),
                new Reward(new LevelResult(1, 0, 0, 100, 5), new LevelResult(2, 1, 1, 100, 5), "SilverMedal", "BonusMedal", "CountMedal"),
                new Reward(new LevelResult(0, 0, 0, 5000, 5), new LevelResult(0, 0, 0, 6000, 9), "BestCount"),
                new Reward(new LevelResult(0, 0, 0, 5000, 5), new LevelResult(0, 0, 0, 1234, 3), "BestTime"),
                new Reward(new LevelResult(3, 1, 1, 10, 10), new LevelResult(1, 0, 0, 10, 10)),
            };
            foreach (Reward c in cases)
            {
                Dictionary<string, float> rewards = LevelResult.NewRewards(c.before, c.after);
                CollectionAssert.AreEqual(c.keys, new List<string>(rewards.Keys), c.after.ToPrefString());
            }
            Dictionary<string, float> timed = LevelResult.NewRewards(new LevelResult(), new LevelResult(0, 0, 0, 1234, 7));
            Assert.AreEqual(12.34f, timed["BestTime"], 1e-5f);
            Assert.AreEqual(7f, timed["BestCount"]);
            Assert.AreEqual(0f, LevelResult.NewRewards(new LevelResult(), new LevelResult(1, 0, 0, 1, 0))["BronzeMedal"]);
        }

        [Test]
        public void TheSpecialRewardNeedsTheSpecialLevelAndAWatcherThatFoundTheGameUnfinished()
        {
            LevelResult before = new LevelResult(), after = new LevelResult(1, 0, 0, 100, 1);
            LevelController.CurrentLevel = Levels.Named(GameNames.Levels.SpecialLevel);
            Assert.IsFalse(LevelResult.NewRewards(before, after).ContainsKey(LevelResult.SpecialLevelReward), "no watcher");

            m_Keys.Add(GameNames.Preferences.AllUnlocked);
            foreach (int allUnlocked in new[] { 0, 1 })
            {
                PlayerPrefs.SetInt(GameNames.Preferences.AllUnlocked, allUnlocked);
                GameObject holder = new GameObject("watcher");
                m_Made.Add(holder);
                CompletionWatcher watcher = (CompletionWatcher)holder.AddComponent(typeof(CompletionWatcher));
                Frames.Run(1, 0.1);
                Assert.AreEqual(allUnlocked == 1, watcher.gameCompletedAtStart);
                Assert.AreEqual(allUnlocked == 0, LevelResult.NewRewards(before, after).ContainsKey(LevelResult.SpecialLevelReward),
                                "AllUnlocked " + allUnlocked);
                LevelController.CurrentLevel = Levels.Named("Level02");
                Assert.IsFalse(LevelResult.NewRewards(before, after).ContainsKey(LevelResult.SpecialLevelReward), "another level");
                LevelController.CurrentLevel = Levels.Named(GameNames.Levels.SpecialLevel);
                Object.DestroyImmediate(holder);
                m_Made.Remove(holder);
            }
        }

        [Test]
        public void OneKeyFunctionKeepsServiceLevelsApartFromBuiltInOnes()
        {
            LevelInfo builtIn = Levels.Named("Level02");
            LevelInfo downloaded = new LevelInfo("srv-991", LevelInfo.OnlineSourceTag, "someone", "Level02", "", "",
                                                 Ownership.Online, null, "");
            Assert.AreEqual("Result_Level02", LevelResult.KeyFor(builtIn));
            Assert.AreEqual("OnlineResult_srv-991", LevelResult.KeyFor(downloaded));

            LevelResult.Store(builtIn, new LevelResult(3, 1, 1, 4000, 12));
            m_Keys.Add(LevelResult.KeyFor(builtIn));
            m_Keys.Add(LevelResult.KeyFor(downloaded));
            LevelResult.Store(downloaded, LevelResult.Best(LevelResult.ReadStored(downloaded), new LevelResult(1, 0, 0, 9000, 2)));
            AssertResult(3, 1, 1, 4000, 12, LevelResult.ReadStored(builtIn), "the built-in best is untouched");
            AssertResult(1, 0, 0, 9000, 2, LevelResult.ReadStored(downloaded), "the downloaded level's own best");
            downloaded.ComputeState();
            Assert.AreEqual(0, downloaded.state);
        }

        [Test]
        public void TheStateComesFromTheStoredBest()
        {
            string[] stored = { "", "1%0%0%100%1%", "3%0%0%100%1%", "1%0%1%100%1%", "2%1%0%100%1%", "3%1%1%100%1%", "3%0%1%100%1%" };
            int[] states = { -1, 0, 2, 3, 4, 5, 3 };
            for (int i = 0; i < stored.Length; ++i)
            {
                LevelInfo level = Levels.Named("state " + i);
                Store(LevelResult.KeyFor(level), stored[i]);
                level.ComputeState();
                Assert.AreEqual(states[i], level.state, stored[i]);
                LevelInfo fromText = LevelBuilder.LevelInfoFromText(LevelXml.BuildXml(level));
                Assert.AreEqual(states[i], fromText.state, "from its text: " + stored[i]);
            }
            m_Keys.Add(GameNames.Preferences.SpecialLevelFlag);
            PlayerPrefs.SetInt(GameNames.Preferences.SpecialLevelFlag, 1);
            LevelInfo special = Levels.Named(GameNames.Levels.SpecialLevel);
            special.ComputeState();
            Assert.AreEqual(7, special.state);
        }
    }

    [TestFixture]
    public class LevelInfoTests
    {
        [Test]
        public void ConstructorsGiveTheirDefaultsAndFiveGoals()
        {
            LevelInfo plain = new LevelInfo();
            Assert.AreEqual("", plain.description);
            Assert.AreEqual("", plain.levelText);
            Assert.AreEqual(-1, plain.state);
            Assert.AreEqual(-1, plain.category);
            Assert.AreEqual(Ownership.Local, plain.ownership);
            Assert.IsNull(plain.goals);
            Assert.IsNull(plain.id);

            List<LevelSubRecord> four = Levels.Goals(1, 1, 1, 1, 1, 1, 1, 1, 1);
            four.RemoveAt(4);
            LevelInfo made = new LevelInfo("id", "src", "me", "n", "d", "c", Ownership.Online, four, "");
            Assert.AreEqual(5, made.goals.Count);
            // Placeholders numbered 1 to 5, so no bronze goal until the level's text gives one.
            int[] numbers = new int[5];
            for (int i = 0; i < 5; ++i)
            {
                numbers[i] = made.goals[i].number;
                Assert.AreEqual(new[] { 0, 0 }, new[] { made.goals[i].first, made.goals[i].second });
            }
            Assert.AreEqual(new[] { 1, 2, 3, 4, 5 }, numbers);
            Assert.IsNull(made.FindSubRecord(0));
            Assert.AreSame(made.goals[0], made.FindSubRecord(1));
            Assert.AreEqual(LevelInfo.DefaultRating, made.rating);
            Assert.AreEqual(Ownership.Online, made.ownership);
            List<LevelSubRecord> five = Levels.Goals(1, 1, 1, 1, 1, 1, 1, 1, 1);
            Assert.AreSame(five, new LevelInfo("id", "src", "me", "n", "d", "c", Ownership.Local, five, "4.5").goals);
        }

        [Test]
        public void EditsOfAServiceLevelMakeItAChangedCopy()
        {
            string[] fields = { "name", "description", "levelText" };
            foreach (string field in fields)
            {
                LevelInfo level = new LevelInfo("id", "src", "me", "n", "d", "c", Ownership.Online, null, "");
                level.levelText = "t";   // counts too: start again
                level.ownership = Ownership.Online;
                if (field == "name") { level.name = "n"; } else if (field == "description") { level.description = "d"; } else { level.levelText = "t"; }
                Assert.AreEqual(Ownership.Online, level.ownership, field + " unchanged");
                if (field == "name") { level.name = "m"; } else if (field == "description") { level.description = "e"; } else { level.levelText = "u"; }
                Assert.AreEqual(Ownership.Changed, level.ownership, field + " changed");
            }
            LevelInfo local = new LevelInfo();
            local.name = "x";
            Assert.AreEqual(Ownership.Local, local.ownership);

            LevelInfo authored = new LevelInfo("id", "src", "me", "n", "d", "c", Ownership.Online, null, "");
            authored.author = "you";
            authored.rating = "";
            Assert.AreEqual("you", authored.author);
            Assert.AreEqual(LevelInfo.DefaultRating, authored.rating);
            Assert.AreEqual(Ownership.Online, authored.ownership);
            authored.source = "elsewhere";
            Assert.AreEqual("src", authored.source, "a given source stays");
            LevelInfo placeholder = new LevelInfo("id", LevelInfo.SourcePlaceholder, "", "n", "", "", Ownership.Local, null, "");
            placeholder.source = "given";
            Assert.AreEqual("given", placeholder.source);
        }

        [Test]
        public void NewGoalsMarkAChangeOnlyWhenAValueDiffers()
        {
            LevelInfo level = new LevelInfo("id", "src", "me", "n", "d", "c", Ownership.Online, Levels.Goals(1, 2, 3, 4, 5, 6, 7, 8, 9), "");
            level.SetSubRecords(Levels.Goals(1, 2, 3, 4, 5, 6, 7, 8, 9));
            Assert.AreEqual(Ownership.Online, level.ownership, "equal goals");
            List<LevelSubRecord> longer = Levels.Goals(1, 2, 3, 4, 5, 6, 7, 8, 9);
            longer.Add(new LevelSubRecord(5, 1, 1));
            level.SetSubRecords(longer);
            Assert.AreEqual(Ownership.Online, level.ownership, "positions past the old list do not count");
            List<LevelSubRecord> shorter = Levels.Goals(1, 2, 3, 4, 5, 6, 7, 8, 9);
            shorter.RemoveAt(5 - 1);
            level.SetSubRecords(shorter);
            Assert.AreEqual(Ownership.Changed, level.ownership, "a missing position differs");
            Assert.AreSame(shorter, level.goals);
            Assert.IsNull(level.FindSubRecord(4));
            Assert.AreEqual(5, level.FindSubRecord(2).second);
        }
    }
}

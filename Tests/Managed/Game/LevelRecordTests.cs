using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The level record's goal list, next goal, cached vote, copies and sync marking.
    [TestFixture]
    public class LevelRecordTests
    {
        readonly List<string> m_Keys = new List<string>();

        [TearDown]
        public void TearDown()
        {
            Frames.UnwatchLog();
            foreach (string key in m_Keys)
                PlayerPrefs.DeleteKey(key);
            m_Keys.Clear();
        }

        [Test]
        public void TheGoalListIsMadeOnFirstUseAndKept()
        {
            LevelInfo level = new LevelInfo();
            Assert.IsNull(level.goals, "a default record has no goal list");
            List<LevelSubRecord> made = level.Goals;
            Assert.IsNotNull(made);
            Assert.AreEqual(0, made.Count);
            Assert.AreSame(made, level.Goals, "the list is kept");
            Assert.AreSame(made, level.goals);
            made.Add(new LevelSubRecord(3, 8, 0));
            Assert.AreEqual(8, level.MinCountOf(3));

            Frames.WatchLog();
            Assert.AreEqual(0, level.TimeLimitOf(4), "a goal the record lacks reads 0");
            Assert.AreEqual(1, Frames.WatchedErrors(), "and says so");
        }

        [Test]
        public void TheGoalAccessorsReadEachTierByItsNumberNotItsPosition()
        {
            LevelInfo level = Levels.Named("tiers");
            level.goals.Reverse();
            int[] times = { 120, 90, 60, int.MaxValue, 45 };
            int[] counts = { 2, 5, 10, 8, 12 };
            for (int tier = 0; tier < 5; ++tier)
            {
                Assert.AreEqual(counts[tier], level.MinCountOf(tier), "count of tier " + tier);
                if (tier != 3)
                    Assert.AreEqual(times[tier], level.TimeLimitOf(tier), "time of tier " + tier);
            }
        }

        struct NextCase
        {
            public int rank, bonus, countGoal, next;
            public NextCase(int rank, int bonus, int countGoal, int next)
            {
                this.rank = rank; this.bonus = bonus; this.countGoal = countGoal; this.next = next;
            }
        }

        [Test]
        public void TheNextGoalIsTheNextRankThenTheCountGoalThenTheBonus()
        {
            NextCase[] cases =
            {
                new NextCase(0, 0, 0, 0),
                new NextCase(1, 1, 1, 1),   // flags do not count below gold
                new NextCase(2, 0, 0, 2),
                new NextCase(3, 1, 1, -1),
                new NextCase(3, 0, 1, 4),
                new NextCase(3, 1, 0, 3),
                new NextCase(3, 0, 0, 3),
            };
            LevelInfo level = Levels.Named("next");
            foreach (NextCase c in cases)
            {
                level.nextGoal = 99;
                level.ComputeNextGoal(new LevelResult(c.rank, c.bonus, c.countGoal, 5000, 3));
                Assert.AreEqual(c.next, level.nextGoal, "rank " + c.rank + ", bonus " + c.bonus + ", count goal " + c.countGoal);
            }
            Assert.AreEqual(0, new LevelInfo().nextGoal, "0 before any result");
        }

        [Test]
        public void TheVoteIsReadFromThePreferencesOnceAndWrittenThrough()
        {
            LevelInfo level = Levels.Named("voted " + System.Guid.NewGuid().ToString("N"));
            string key = GameNames.Preferences.VotePrefix + level.name;
            m_Keys.Add(key);
            PlayerPrefs.SetInt(key, 3);
            Assert.AreEqual(3, level.GetPrefInt());
            PlayerPrefs.SetInt(key, 5);
            Assert.AreEqual(3, level.GetPrefInt(), "a second read does not go to the preferences again");

            LevelInfo other = Levels.Named(level.name);
            Assert.AreEqual(5, other.GetPrefInt());
            other.SetPrefInt(2);
            Assert.AreEqual(2, PlayerPrefs.GetInt(key, -1));
            Assert.AreEqual(2, other.GetPrefInt());

            LevelInfo never = Levels.Named("never voted " + System.Guid.NewGuid().ToString("N"));
            Assert.AreEqual(-1, never.GetPrefInt());
        }

        [Test]
        public void ACloneKeepsTextsStatusAndLevelTextAndCopiesTheFiveGoals()
        {
            Ownership[] statuses = { Ownership.Online, Ownership.Changed, Ownership.Local };
            foreach (Ownership status in statuses)
            {
                LevelInfo source = new LevelInfo("L7", "P1", "Ann", "Hill", "steep", "served", status,
                                                 Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "4.5");
                // A text the reader would reject: the copy must take it as it is, without reading it.
                source.SetLevelText("<not a level");
                source.headerTextA = "header";
                source.obstacles = new List<ObstacleDecoInfo>();
                source.groundPoints = new List<Vector3>();
                source.theme = LevelTheme.Theme1;
                source.ownership = status;

                LevelInfo copy = source.Clone();
                string what = status.ToString();
                Assert.AreEqual(new[] { "L7", "P1", "Ann", "Hill", "steep", "served", "4.5", "<not a level" },
                                new[] { copy.id, copy.source, copy.author, copy.name, copy.description, copy.textC, copy.rating, copy.levelText }, what);
                Assert.AreEqual(status, copy.ownership, what);
                Assert.AreNotSame(source.goals, copy.goals, what);
                Assert.AreEqual(5, copy.goals.Count, what);
                for (int i = 0; i < 5; ++i)
                {
                    Assert.AreNotSame(source.goals[i], copy.goals[i], what + " goal " + i);
                    Assert.AreEqual(new[] { source.goals[i].number, source.goals[i].first, source.goals[i].second },
                                    new[] { copy.goals[i].number, copy.goals[i].first, copy.goals[i].second }, what + " goal " + i);
                }
                copy.goals[2].first = 99;
                Assert.AreEqual(10, source.goals[2].first, "the source's goal is not the copy's");
                Assert.IsNull(copy.obstacles, what);
                Assert.IsNull(copy.decorations, what);
                Assert.IsNull(copy.specials, what);
                Assert.IsNull(copy.groundPoints, what);
                Assert.IsNull(copy.groundTiles, what);
                Assert.AreEqual("", copy.headerTextA, what);
                Assert.AreEqual(LevelTheme.Theme0, copy.theme, what);
            }
        }

        [Test]
        public void ACloneOfARecordWithFewerGoalsKeepsItsOwnForTheRest()
        {
            LevelInfo source = new LevelInfo();
            source.name = "short";
            source.goals = new List<LevelSubRecord> { new LevelSubRecord(0, 4, 30) };
            LevelInfo copy = source.Clone();
            Assert.AreEqual(5, copy.goals.Count);
            Assert.AreEqual(4, copy.goals[0].first);
            // The rest are the copy's own placeholders, numbered 1 to 5 by position.
            for (int i = 1; i < 5; ++i)
                Assert.AreEqual(new[] { i + 1, 0, 0 }, new[] { copy.goals[i].number, copy.goals[i].first, copy.goals[i].second });
        }

        [Test]
        public void AnUploadMarksTheRecordInStepAgainAndTheNextEditChangesIt()
        {
            LevelInfo level = new LevelInfo("L1", "P1", "Ann", "Hill", "d", "s", Ownership.Changed, null, "");
            level.MarkSynced();
            Assert.AreEqual(Ownership.Online, level.ownership);
            level.description = "new";
            Assert.AreEqual(Ownership.Changed, level.ownership);
            LevelInfo local = new LevelInfo("L2", "P1", "Ann", "Dale", "d", "s", Ownership.Local, null, "");
            local.MarkSynced();
            Assert.AreEqual(Ownership.Online, local.ownership, "an uploaded local level is the service's now");
        }

        [Test]
        public void TheDiagnosticTextNamesEveryFieldAndGoal()
        {
            LevelInfo level = new LevelInfo("L1", "P1", "Ann", "Hill", "steep", "served", Ownership.Online,
                                            Levels.Goals(120, 2, 90, 5, 60, 10, 8, 45, 12), "");
            string text = level.ToString();
            foreach (string part in new[] { "id: L1", "source: P1", "author: Ann", "name: Hill", "description: steep", "textC: served",
                                            "goal 0: count 2, time 120", "goal 4: count 12, time 45" })
                StringAssert.Contains(part, text);
        }
    }
}

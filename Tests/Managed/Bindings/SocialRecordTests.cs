using System;
using MirelEngine;
using MirelEngine.SocialPlatforms;
using NUnit.Framework;

namespace MirelTests
{
    // The social API's records: their defaults and placeholders, and their text forms, which list
    // the fields in a fixed order.
    [TestFixture]
    public class SocialRecordTests
    {
        [Test]
        public void ANewLeaderboardAsksRanksOneToTenOfEveryoneForAllTime()
        {
            Leaderboard board = new Leaderboard();
            Assert.AreEqual(1, board.range.from);
            Assert.AreEqual(10, board.range.count);
            Assert.AreEqual(0, board.userScope);
            Assert.AreEqual(2, board.timeScope);
            Assert.IsFalse(board.loading);
            Assert.AreEqual(0u, board.maxRange);
            Assert.AreEqual(0, board.scores.Length);
            Assert.AreEqual(0, board.GetUserFilter().Length);
            Assert.AreEqual(board.id, board.title, "identifier and title share the placeholder");
            Assert.AreEqual(-1, board.localUserScore.rank);
            Assert.AreEqual(0, board.localUserScore.value);
            Assert.AreEqual(board.id, board.localUserScore.leaderboardID);
            board.SetUserFilter(null);
            Assert.AreEqual(0, board.GetUserFilter().Length, "a null filter is an empty one");
        }

        [Test]
        public void DefaultProfilesAchievementsAndScoresCarryThePlaceholders()
        {
            UserProfile profile = new UserProfile();
            Assert.AreEqual(SocialPlaceholders.UserName, profile.userName);
            Assert.AreEqual(SocialPlaceholders.UserID, profile.id);
            Assert.IsFalse(profile.isFriend);
            Assert.AreEqual(3, profile.state);
            Assert.AreEqual(32, profile.image.width);
            Assert.AreEqual(32, profile.image.height);

            LocalUser local = new LocalUser();
            Assert.IsFalse(local.authenticated);
            Assert.IsFalse(local.underage);
            Assert.AreEqual(0, local.friends.Length);

            Achievement fromPercent = new Achievement("a", 40.5);
            Assert.IsFalse(fromPercent.completed);
            Assert.IsFalse(fromPercent.hidden);
            Assert.AreEqual(SocialPlaceholders.NotReported, fromPercent.lastReportedDate);
            Achievement blank = new Achievement();
            Assert.AreEqual(SocialPlaceholders.AchievementID, blank.id);
            Assert.AreEqual(0.0, blank.percentCompleted);

            DateTime before = DateTime.Now;
            Score score = new Score("board", 1L << 40);
            Assert.AreEqual(1L << 40, score.value);
            Assert.AreEqual(SocialPlaceholders.UserID, score.userID);
            Assert.AreEqual("", score.formattedValue);
            Assert.AreEqual(-1, score.rank);
            Assert.IsTrue(score.date >= before && score.date <= DateTime.Now.AddSeconds(1), "made now");
        }

        static void AssertInOrder(string text, params string[] parts)
        {
            int at = 0;
            foreach (string part in parts)
            {
                int found = text.IndexOf(part, at, StringComparison.Ordinal);
                Assert.GreaterOrEqual(found, 0, "'" + part + "' missing or out of order in '" + text + "'");
                at = found + part.Length;
            }
        }

        [Test]
        public void TextFormsListTheFieldsInTheirOrder()
        {
            DateTime date = new DateTime(2011, 3, 13, 7, 6, 40);
            AssertInOrder(new Achievement("ach_id", 42.5, true, false, date).ToString(), "ach_id", "42.5", "True", "False",
                          date.ToString());
            AssertInOrder(new AchievementDescription("desc_id", "The title", null, "done text", "todo text", true, 77).ToString(),
                          "desc_id", "The title", "done text", "todo text", "77", "True");
            AssertInOrder(new Score("board_id", 123456789012L, "G:7", date, "formatted", 42).ToString(), "42", "123456789012",
                          "board_id", "G:7", date.ToString());
            AssertInOrder(new UserProfile("Ada", "G:100", true, 1, null).ToString(), "G:100", "Ada", "True", "1");
            Leaderboard board = new Leaderboard();
            board.id = "lb_id";
            board.SetTitle("Board title");
            board.range = new RankRange(3, 7);
            board.SetMaxRange(55);
            board.SetScores(new IScore[] { new Score("lb_id", 1), new Score("lb_id", 2) });
            board.userScope = 1;
            board.timeScope = 0;
            board.SetUserFilter(new[] { "a", "b", "c", "d" });
            AssertInOrder(board.ToString(), "lb_id", "Board title", "False", "3", "7", "55", "2", "1", "0", "4");
        }
    }
}

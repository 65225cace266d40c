using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using MirelEngine.SocialPlatforms;
using MirelEngine.SocialPlatforms.GameCenter;
using NUnit.Framework;

namespace MirelTests
{
    // GameCenterPlatform's answer side, called by name as the engine calls it: the raw records'
    // conversions, the caches and their setters, and callbacks that throw.
    [TestFixture]
    public class GameCenterPlatformTests
    {
        const BindingFlags kStatics = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
        readonly List<string> m_Log = new List<string>();

        static object Call(string method, params object[] arguments)
        {
            return typeof(GameCenterPlatform).GetMethod(method, kStatics).Invoke(null, arguments);
        }

        static object Field(string name)
        {
            return typeof(GameCenterPlatform).GetField(name, kStatics).GetValue(null);
        }

        static void SetField(string name, object value)
        {
            typeof(GameCenterPlatform).GetField(name, kStatics).SetValue(null, value);
        }

        [SetUp]
        public void StartFresh()
        {
            GameCenterProbes.Begin();
            m_Log.Clear();
            Application.RegisterLogCallback((text, trace, type) => m_Log.Add(text + (trace.Length > 0 ? "\n" + trace : "")));
        }

        [TearDown]
        public void StopListening()
        {
            Application.RegisterLogCallback(null);
            GameCenterProbes.Begin();
        }

        [Test]
        public void ScoreValuesComeBackFromTheirTwoWords()
        {
            // low word, high word, value
            long[,] cases = {
                {unchecked((int)0x80000000u), 0, 2147483648L},
                {-1, -1, -1L},
                {0, 256, 1L << 40},
                {-1, 0, 4294967295L},
                {-5, -257, -(1L << 40) - 5},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                GcScoreData data = new GcScoreData();
                data.m_Category = "best_time";
                data.m_ValueLow = (int)cases[i, 0];
                data.m_ValueHigh = (int)cases[i, 1];
                data.m_Date = 86400;
                data.m_FormattedValue = "f";
                data.m_PlayerID = "G:1";
                data.m_Rank = 4;
                Score score = data.ToScore();
                Assert.AreEqual(cases[i, 2], score.value, "case " + i);
                Assert.AreEqual("best_time", score.leaderboardID);
                Assert.AreEqual("G:1", score.userID);
                Assert.AreEqual("f", score.formattedValue);
                Assert.AreEqual(4, score.rank);
                Assert.AreEqual(new DateTime(1970, 1, 2, 0, 0, 0), score.date);
            }
        }

        [Test]
        public void AchievementRecordsConvertWithTheirDateAndFlags()
        {
            // seconds, completed, hidden -> date, completed, hidden
            object[][] cases = {
                new object[] {86400, 1, 0, new DateTime(1970, 1, 2, 0, 0, 0), true, false},
                new object[] {0, 0, 2, new DateTime(1970, 1, 1, 0, 0, 0), false, true},
                new object[] {-60, 0, 0, new DateTime(1969, 12, 31, 23, 59, 0), false, false},
                new object[] {1300000100, 7, 1, new DateTime(2011, 3, 13, 7, 8, 20), true, true},
            };
            foreach (object[] c in cases)
            {
                GcAchievementData data = new GcAchievementData();
                data.m_Identifier = "full_load";
                data.m_PercentCompleted = 75.5;
                data.m_LastReportedDate = (int)c[0];
                data.m_Completed = (int)c[1];
                data.m_Hidden = (int)c[2];
                Achievement a = data.ToAchievement();
                Assert.AreEqual("full_load", a.id);
                Assert.AreEqual(75.5, a.percentCompleted);
                Assert.AreEqual((DateTime)c[3], a.lastReportedDate, "seconds " + c[0]);
                Assert.AreEqual((bool)c[4], a.completed);
                Assert.AreEqual((bool)c[5], a.hidden);
            }
        }

        [Test]
        public void ClearingKeepsACacheOfTheSameSizeAndReplacesOneOfAnother()
        {
            foreach (string kind in new[] {"Friends", "Users"})
            {
                Call("Clear" + kind, 3);
                object first = Field("s_" + kind);
                Assert.AreEqual(3, ((Array)first).Length);
                Call("Clear" + kind, 3);
                Assert.AreSame(first, Field("s_" + kind), kind + ": same size keeps the array");
                Call("Clear" + kind, 2);
                Assert.AreNotSame(first, Field("s_" + kind), kind);
                Assert.AreEqual(2, ((Array)Field("s_" + kind)).Length);
            }
            Call("ClearAchievementDescriptions", 2);
            object descriptions = Field("s_AchievementDescriptions");
            Call("ClearAchievementDescriptions", 2);
            Assert.AreSame(descriptions, Field("s_AchievementDescriptions"));
        }

        [Test]
        public void TheUsersEndHandsOverTheCacheItself()
        {
            IUserProfile[] received = null;
            SetField("s_UsersCallback", (Action<IUserProfile[]>)(users => received = users));
            Call("ClearUsers", 1);
            GcUserProfileData data = new GcUserProfileData();
            data.userName = "Di";
            data.userID = "G:400";
            data.isFriend = 0;
            Call("SetUser", data, 0);
            Call("TriggerUsersCallbackWrapper", -1000);
            Assert.AreSame(Field("s_Users"), received);
            Assert.AreEqual("G:400 - Di - False - 3", received[0].ToString());
            // Only 1 counts as a friend.
            data.isFriend = 2;
            Call("SetUser", data, 0);
            Assert.IsFalse(((UserProfile[])Field("s_Users"))[0].isFriend);
        }

        [Test]
        public void OutOfRangeIndicesAreLoggedAndChangeNothing()
        {
            Call("ClearFriends", 1);
            GcUserProfileData data = new GcUserProfileData();
            data.userName = "Bo";
            data.userID = "G:200";
            data.isFriend = 1;
            Call("SetFriends", data, 0);
            UserProfile bo = ((UserProfile[])Field("s_Friends"))[0];
            Texture2D image = bo.image;
            Texture2D other = new Texture2D(4, 4);
            // method, argument, index, log lines
            object[][] cases = {
                new object[] {"SetFriends", data, 1, 1},
                new object[] {"SetFriends", data, -1, 1},
                new object[] {"SetUser", data, 0, 1},
                new object[] {"SetFriendImage", other, 1, 2},
                new object[] {"SetFriendImage", other, -1, 2},
                new object[] {"SetUserImage", other, 0, 2},
                new object[] {"SetAchievementDescriptionImage", other, 0, 1},
                new object[] {"SetAchievementDescriptionImage", other, -3, 1},
            };
            foreach (object[] c in cases)
            {
                m_Log.Clear();
                Call((string)c[0], c[1], c[2]);
                Assert.AreEqual((int)c[3], m_Log.Count, c[0] + " " + c[2] + ": " + string.Join(" | ", m_Log.ToArray()));
                Assert.AreEqual(1, ((Array)Field("s_Friends")).Length);
                Assert.AreSame(bo, ((UserProfile[])Field("s_Friends"))[0]);
                Assert.AreSame(image, bo.image);
                Assert.AreEqual(0, ((Array)Field("s_Users")).Length);
            }
        }

        [Test]
        public void ACallbackThatThrowsIsLoggedWithItsTraceAndTheNextOneStillRuns()
        {
            string[] wrappers = {"ProgressCallbackWrapper", "ScoreCallbackWrapper", "LeaderboardCallbackWrapper",
                                 "TriggerResetAchievementCallback", "TriggerFriendsCallbackWrapper"};
            string[] slots = {"s_ProgressCallback", "s_ScoreCallback", "s_LeaderboardCallback", "s_ResetAchievements", "s_FriendsCallback"};
            for (int i = 0; i < wrappers.Length; ++i)
            {
                m_Log.Clear();
                SetField(slots[i], (Action<bool>)(ok => ThrowFromTheCallback()));
                Assert.DoesNotThrow(() => Call(wrappers[i], 1), wrappers[i]);
                Assert.AreEqual(1, m_Log.Count, wrappers[i]);
                StringAssert.Contains("callback broke", m_Log[0]);
                StringAssert.Contains("at MirelTests.GameCenterPlatformTests", m_Log[0], "the trace is there");
                bool? next = null;
                SetField(slots[i], (Action<bool>)(ok => next = ok));
                Call(wrappers[i], 1);
                Assert.AreEqual(true, next, wrappers[i]);
            }
            m_Log.Clear();
            SetField("s_AchievementLoaderCallback", (Action<IAchievement[]>)(a => ThrowFromTheCallback()));
            Assert.DoesNotThrow(() => Call("AchievementCallbackWrapper", new object[] {new GcAchievementData[1]}));
            StringAssert.Contains("callback broke", string.Join("\n", m_Log.ToArray()));
        }

        static void ThrowFromTheCallback()
        {
            throw new InvalidOperationException("callback broke");
        }

        [Test]
        public void EmptyAchievementAndDescriptionListsAreLoggedAndDelivered()
        {
            IAchievement[] achievements = null;
            SetField("s_AchievementLoaderCallback", (Action<IAchievement[]>)(a => achievements = a));
            Call("AchievementCallbackWrapper", new object[] {new GcAchievementData[0]});
            Assert.AreEqual(0, achievements.Length);
            Assert.AreEqual(1, m_Log.Count);

            m_Log.Clear();
            IAchievementDescription[] descriptions = null;
            SetField("s_AchievementDescriptionLoaderCallback", (Action<IAchievementDescription[]>)(d => descriptions = d));
            Call("ClearAchievementDescriptions", 0);
            Call("TriggerAchievementDescriptionCallback");
            Assert.AreSame(Field("s_AchievementDescriptions"), descriptions);
            Assert.AreEqual(0, descriptions.Length);
            Assert.AreEqual(1, m_Log.Count);
        }

        [Test]
        public void WrappersWithoutAStoredCallbackDoNothing()
        {
            Call("AuthenticateCallbackWrapper", 1);
            Call("ProgressCallbackWrapper", 1);
            Call("ScoreLoaderCallbackWrapper", new object[] {new GcScoreData[2]});
            Call("TriggerAchievementDescriptionCallback");
            Assert.IsNull(Field("s_LocalUser"), "the authenticate end leaves the local user alone");
            Assert.AreEqual(0, m_Log.Count);
        }
    }
}

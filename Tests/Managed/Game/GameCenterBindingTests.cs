using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The test host's Game Center half: every entry point called since the last take, one line
    // each, "<entry>|<argument>|..." (the three player queries are answered, not recorded), and
    // what its queries answer.
    internal static class GameCenterCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Take();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Answer(bool available, bool authenticated, string identifier, string alias);

        public static string[] TakeLines()
        {
            return Take().Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        }

        public static void Forget()
        {
            Answer(false, false, "", "");
            Take();
        }
    }

    [TestFixture]
    public class GameCenterBindingTests
    {
        [SetUp]
        public void Clean()
        {
            GameCenterCalls.Forget();
        }

        [TearDown]
        public void Restore()
        {
            AdServiceCalls.ForgetDevice();
            GameCenterCalls.Forget();
        }

        static readonly Action[] EveryMethod =
        {
            () => GameCenterBinding.isGameCenterAvailable(),
            () => GameCenterBinding.authenticateLocalPlayer(),
            () => GameCenterBinding.isPlayerAuthenticated(),
            () => GameCenterBinding.playerAlias(),
            () => GameCenterBinding.playerIdentifier(),
            () => GameCenterBinding.isUnderage(),
            () => GameCenterBinding.retrieveFriends(true),
            () => GameCenterBinding.loadPlayerData(new[] { "a", "b" }, false),
            () => GameCenterBinding.loadProfilePhotoForLocalPlayer(),
            () => GameCenterBinding.loadLeaderboardLeaderboardTitles(),
            () => GameCenterBinding.reportScore(1, "best"),
            () => GameCenterBinding.showLeaderboardWithTimeScope(1),
            () => GameCenterBinding.showLeaderboardWithTimeScopeAndLeaderboardId(1, "best"),
            () => GameCenterBinding.retrieveScores(true, 2, 1, 10),
            () => GameCenterBinding.retrieveScoresForLeaderboard(true, 2, 1, 10, "best"),
            () => GameCenterBinding.retrieveScoresForPlayerId("G:1"),
            () => GameCenterBinding.retrieveScoresForPlayerIdAndLeaderboard("G:1", "best"),
            () => GameCenterBinding.reportAchievement("a", 100f),
            () => GameCenterBinding.getAchievements(),
            () => GameCenterBinding.resetAchievements(),
            () => GameCenterBinding.showAchievements(),
            () => GameCenterBinding.retrieveAchievementMetadata(),
            () => GameCenterBinding.showCompletionBannerForAchievements(),
        };

        [Test]
        public void OffTheHandheldPlayerEveryMethodAnswersItsDefaultAndReachesNoEntry()
        {
            GameCenterCalls.Answer(true, true, "G:1", "Ada");
            foreach (int platform in new[] { 2, 11, 0 })
            {
                AdServiceCalls.UseDevice(platform, 1024, 768);
                Assert.AreEqual(23, EveryMethod.Length);
                foreach (Action call in EveryMethod)
                    call();
                Assert.IsFalse(GameCenterBinding.isGameCenterAvailable(), "platform " + platform);
                Assert.IsFalse(GameCenterBinding.isPlayerAuthenticated(), "platform " + platform);
                Assert.IsFalse(GameCenterBinding.isUnderage(), "platform " + platform);
                Assert.AreEqual("", GameCenterBinding.playerIdentifier(), "platform " + platform);
                Assert.AreEqual("", GameCenterBinding.playerAlias(), "platform " + platform);
                CollectionAssert.IsEmpty(GameCenterCalls.TakeLines(), "platform " + platform);
            }
        }

        [Test]
        public void OnTheHandheldPlayerEachMethodReachesItsEntryWithItsArguments()
        {
            AdServiceCalls.UseDevice(8, 1024, 768);
            var cases = new[]
            {
                new { call = EveryMethod[0], line = "_gameCenterIsGameCenterAvailable" },
                new { call = EveryMethod[1], line = "_gameCenterAuthenticateLocalPlayer" },
                new { call = EveryMethod[5], line = "_gameCenterIsUnderage" },
                new { call = EveryMethod[6], line = "_gameCenterRetrieveFriends|true" },
                new { call = EveryMethod[7], line = "_gameCenterLoadPlayerData|a,b|false" },
                new { call = (Action)(() => GameCenterBinding.loadPlayerData(new[] { "G:7" }, true)), line = "_gameCenterLoadPlayerData|G:7|true" },
                new { call = (Action)(() => GameCenterBinding.loadPlayerData(new string[0], true)), line = "_gameCenterLoadPlayerData||true" },
                new { call = EveryMethod[8], line = "_gameCenterLoadProfilePhotoForLocalPlayer" },
                new { call = EveryMethod[9], line = "_gameCenterLoadLeaderboardLeaderboardTitles" },
                new { call = (Action)(() => GameCenterBinding.reportScore(5000000000L, "best")), line = "_gameCenterReportScore|5000000000|best" },
                new { call = EveryMethod[11], line = "_gameCenterShowLeaderboardWithTimeScope|1" },
                new { call = EveryMethod[12], line = "_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId|1|best" },
                new { call = EveryMethod[13], line = "_gameCenterRetrieveScores|true|2|1|10" },
                new { call = EveryMethod[14], line = "_gameCenterRetrieveScoresForLeaderboard|true|2|1|10|best" },
                new { call = EveryMethod[15], line = "_gameCenterRetrieveScoresForPlayerId|G:1" },
                new { call = EveryMethod[16], line = "_gameCenterRetrieveScoresForPlayerIdAndLeaderboard|G:1|best" },
                new { call = (Action)(() => GameCenterBinding.reportAchievement("a", 37.5f)), line = "_gameCenterReportAchievement|a|37.5" },
                new { call = EveryMethod[18], line = "_gameCenterGetAchievements" },
                new { call = EveryMethod[19], line = "_gameCenterResetAchievements" },
                new { call = EveryMethod[20], line = "_gameCenterShowAchievements" },
                new { call = EveryMethod[21], line = "_gameCenterRetrieveAchievementMetadata" },
                new { call = EveryMethod[22], line = "_gameCenterShowCompletionBannerForAchievements" },
            };
            foreach (var c in cases)
            {
                c.call();
                CollectionAssert.AreEqual(new[] { c.line }, GameCenterCalls.TakeLines(), c.line);
            }

            Assert.IsFalse(GameCenterBinding.isPlayerAuthenticated());
            Assert.AreEqual("", GameCenterBinding.playerIdentifier());
            GameCenterCalls.Answer(true, true, "G:1", "Ädä \"x\"");
            Assert.IsTrue(GameCenterBinding.isGameCenterAvailable(), "the native answers come back as bools");
            Assert.IsTrue(GameCenterBinding.isPlayerAuthenticated());
            Assert.AreEqual("G:1", GameCenterBinding.playerIdentifier());
            Assert.AreEqual("Ädä \"x\"", GameCenterBinding.playerAlias(), "the alias comes back whole");
        }
    }

    [TestFixture]
    public class GameCenterRecordTests
    {
        static Hashtable Table(string json)
        {
            Hashtable table = json.ToHashtable();
            Assert.IsNotNull(table, json);
            return table;
        }

        [Test]
        public void ScoresTakeEachPresentKeyAndKeepTheirDefaultsForAbsentOnes()
        {
            var full = new GameCenterScore(Table("{\"category\": \"best\", \"formattedValue\": \"1,234\", \"playerId\": \"G:1\", " +
                                                 "\"alias\": \"Ada\", \"value\": 1234, \"date\": 86400, \"rank\": 3, " +
                                                 "\"isFriend\": true, \"maxRange\": 40}"));
            Assert.AreEqual("best", full.category);
            Assert.AreEqual("1,234", full.formattedValue);
            Assert.AreEqual("G:1", full.playerId);
            Assert.AreEqual("Ada", full.alias);
            Assert.AreEqual(1234L, full.value);
            Assert.AreEqual(new DateTime(1970, 1, 2, 0, 0, 0, DateTimeKind.Utc), full.date);
            Assert.AreEqual(DateTimeKind.Utc, full.date.Kind);
            Assert.AreEqual(3, full.rank);
            Assert.IsTrue(full.isFriend);
            Assert.AreEqual(40, full.maxRange);

            var bare = new GameCenterScore(Table("{\"date\": 0, \"value\": \"9000000000\"}"));
            Assert.AreEqual(9, bare.alias.Length, "a score without an alias gets the nine-character default");
            Assert.AreEqual(GameCenterScore.DefaultAlias, bare.alias);
            Assert.AreEqual(new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc), bare.date);
            Assert.AreEqual(9000000000L, bare.value, "an int64 is read from the value's decimal text");
            Assert.IsNull(bare.category);
            Assert.AreEqual(0, bare.rank);
            Assert.IsFalse(bare.isFriend);

            var large = new GameCenterScore(Table("{\"value\": 1000000000000000, \"rank\": -3}"));
            Assert.AreEqual(1000000000000000L, large.value, "a large whole number is read in full");
            Assert.AreEqual(-3, large.rank);

            var notText = new GameCenterScore(Table("{\"alias\": 7}"));
            Assert.IsNull(notText.alias, "a text key holding another type gives no text");
            StringAssert.Contains("alias: (none)", notText.ToString());
        }

        [Test]
        public void AchievementsMetadataAndPlayersReadTheirKeys()
        {
            var achievement = new GameCenterAchievement(Table("{\"identifier\": \"a\", \"hidden\": true, \"completed\": true, " +
                                                              "\"lastReportedDate\": 1300000000}"));
            Assert.AreEqual("a", achievement.identifier);
            Assert.IsTrue(achievement.hidden);
            Assert.IsTrue(achievement.completed);
            Assert.AreEqual(0f, achievement.percentComplete, "without percentComplete it keeps 0");
            Assert.AreEqual(new DateTime(2011, 3, 13, 7, 6, 40, DateTimeKind.Utc), achievement.lastReportedDate);
            Assert.AreEqual(62.5f, new GameCenterAchievement(Table("{\"percentComplete\": 62.5}")).percentComplete);

            var metadata = new GameCenterAchievementMetadata(Table("{\"identifier\": \"m\", \"title\": \"T\", \"achievedDescription\": \"yes\", " +
                                                                   "\"unachievedDescription\": \"no\", \"hidden\": false, \"maximumPoints\": 25}"));
            Assert.AreEqual(new[] { "m", "T", "yes", "no" },
                            new[] { metadata.identifier, metadata.title, metadata.achievedDescription, metadata.unachievedDescription });
            Assert.AreEqual(25, metadata.maximumPoints);

            List<GameCenterPlayer> players = GameCenterPlayer.fromJSON("[{\"playerId\": \"G:1\", \"alias\": \"Ada\", \"isFriend\": false}, " +
                                                                       "{\"playerId\": \"G:2\", \"alias\": \"Bo\", \"isFriend\": true}]");
            Assert.AreEqual(2, players.Count);
            Assert.AreEqual("G:1 Ada False|G:2 Bo True",
                            players[0].playerId + " " + players[0].alias + " " + players[0].isFriend + "|" +
                            players[1].playerId + " " + players[1].alias + " " + players[1].isFriend);
            StringAssert.Contains("alias: Bo", players[1].ToString());
        }

        [Test]
        public void ALeaderboardObjectGivesOneLeaderboardPerMember()
        {
            List<GameCenterLeaderboard> boards = GameCenterLeaderboard.fromJSON("{\"best\": \"Best time\", \"total\": \"Total\"}");
            Assert.AreEqual(2, boards.Count);
            var byId = new Dictionary<string, string>();
            foreach (GameCenterLeaderboard board in boards)
                byId[board.leaderboardId] = board.title;
            Assert.AreEqual("Best time", byId["best"]);
            Assert.AreEqual("Total", byId["total"]);
            CollectionAssert.IsEmpty(GameCenterLeaderboard.fromJSON("{}"));
        }

        [Test]
        public void TextsTheRecordsCannotBeReadFromAreErrors()
        {
            var cases = new[]
            {
                new { read = (Action)(() => GameCenterScore.fromJSON("[{\"rank\": 1.5}]")), what = "a fractional rank" },
                new { read = (Action)(() => GameCenterScore.fromJSON("[{\"value\": 1e30}]")), what = "an int64 out of range" },
                new { read = (Action)(() => GameCenterScore.fromJSON("[{\"rank\": 3000000000}]")), what = "an int32 out of range" },
                new { read = (Action)(() => GameCenterScore.fromJSON("[{\"maxRange\": true}]")), what = "an int32 key holding a bool" },
                new { read = (Action)(() => GameCenterScore.fromJSON("{\"rank\": 1}")), what = "an object where a list is due" },
                new { read = (Action)(() => GameCenterScore.fromJSON("[1, 2]")), what = "elements that are not objects" },
                new { read = (Action)(() => GameCenterPlayer.fromJSON("[{\"isFriend\": \"yes\"}]")), what = "a bool key holding text" },
                new { read = (Action)(() => GameCenterAchievement.fromJSON("[{\"percentComplete\": \"lots\"}]")), what = "a float key holding text" },
                new { read = (Action)(() => GameCenterAchievement.fromJSON("[{\"lastReportedDate\": 1e300}]")), what = "a date past the calendar" },
                new { read = (Action)(() => GameCenterAchievementMetadata.fromJSON("not json")), what = "text that is not JSON" },
                new { read = (Action)(() => GameCenterAchievementMetadata.fromJSON(null)), what = "no text" },
                new { read = (Action)(() => GameCenterLeaderboard.fromJSON("[\"best\"]")), what = "a list where the leaderboard object is due" },
                new { read = (Action)(() => GameCenterPlayer.fromJSON("[{\"playerId\": 1-2}]")), what = "a number the reader refuses" },
                new { read = (Action)(() => GameCenterScore.fromJSON("[{\"rank\": 1e400}]")), what = "a number no double holds" },
            };
            foreach (var c in cases)
                Assert.Throws<FormatException>(() => c.read(), c.what);
        }
    }

    [TestFixture]
    public class GameCenterManagerTests
    {
        GameObject holder;

        [SetUp]
        public void Make()
        {
            holder = new GameObject("some holder");
            holder.AddComponent(typeof(GameCenterManager));
        }

        [TearDown]
        public void Destroy()
        {
            if (holder != null)
                Object.DestroyImmediate(holder);
        }

        static string Show(object argument)
        {
            var list = argument as IList;
            return list == null ? "[" + argument + "]" : list.Count + " " + (list.Count > 0 ? list[0].GetType().Name : "");
        }

        // Subscribes a recorder to the static event of that name, whatever its argument.
        static Action Listen(string eventName, List<string> heard)
        {
            System.Reflection.EventInfo info = typeof(GameCenterManager).GetEvent(eventName);
            Assert.IsNotNull(info, eventName);
            Type handlerType = info.EventHandlerType;
            Delegate handler;
            if (handlerType == typeof(Action))
                handler = (Action)(() => heard.Add(eventName));
            else if (handlerType == typeof(Action<string>))
                handler = (Action<string>)(t => heard.Add(eventName + " " + Show(t)));
            else
            {
                Type argument = handlerType.GetGenericArguments()[0];
                var method = typeof(GameCenterManagerTests).GetMethod("ListHandler", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                                                           .MakeGenericMethod(argument);
                handler = (Delegate)method.Invoke(null, new object[] { eventName, heard });
            }
            info.AddEventHandler(null, handler);
            return () => info.RemoveEventHandler(null, handler);
        }

        static Action<T> ListHandler<T>(string eventName, List<string> heard)
        {
            return value => heard.Add(eventName + " " + Show(value));
        }

        [Test]
        public void EachOfTheReceiversRaisesItsEventWithItsArgument()
        {
            Assert.AreEqual("GameCenterManager", holder.name, "the native half addresses the manager by its class name");
            Assert.AreSame(holder, GameObject.Find(GameCenterBinding.ManagerName));
            const string players = "[{\"playerId\": \"G:1\"}]", scores = "[{\"rank\": 1}, {\"rank\": 2}]";
            var cases = new[]
            {
                new { receiver = "loadPlayerDataDidFail", text = "no", heard = "[no]" },
                new { receiver = "loadPlayerDataDidLoad", text = players, heard = "1 GameCenterPlayer" },
                new { receiver = "playerDidLogOut", text = "ignored", heard = "" },
                new { receiver = "playerDidAuthenticate", text = "ignored", heard = "" },
                new { receiver = "playerAuthenticationFailed", text = "denied", heard = "[denied]" },
                new { receiver = "loadProfilePhotoDidLoad", text = "/caches/p.png", heard = "[/caches/p.png]" },
                new { receiver = "loadProfilePhotoDidFail", text = "no photo", heard = "[no photo]" },
                new { receiver = "loadCategoryTitlesDidFail", text = "no titles", heard = "[no titles]" },
                new { receiver = "categoriesDidLoad", text = "{\"best\": \"Best\", \"total\": \"Total\"}", heard = "2 GameCenterLeaderboard" },
                new { receiver = "reportScoreDidFail", text = "late", heard = "[late]" },
                new { receiver = "reportScoreDidFinish", text = "best", heard = "[best]" },
                new { receiver = "retrieveScoresDidFail", text = "e", heard = "[e]" },
                new { receiver = "retrieveScoresDidLoad", text = scores, heard = "2 GameCenterScore" },
                new { receiver = "retrieveScoresForPlayerIdDidFail", text = "", heard = "[]" },
                new { receiver = "retrieveScoresForPlayerIdDidLoad", text = "[]", heard = "0 " },
                new { receiver = "reportAchievementDidFail", text = "e", heard = "[e]" },
                new { receiver = "reportAchievementDidFinish", text = "a", heard = "[a]" },
                new { receiver = "loadAchievementsDidFail", text = "e", heard = "[e]" },
                new { receiver = "achievementsDidLoad", text = "[{\"identifier\": \"a\"}]", heard = "1 GameCenterAchievement" },
                new { receiver = "resetAchievementsDidFail", text = "e", heard = "[e]" },
                new { receiver = "resetAchievementsDidFinish", text = "some text", heard = "" },
                new { receiver = "retrieveAchievementsMetaDataDidFail", text = "e", heard = "[e]" },
                new { receiver = "achievementMetadataDidLoad", text = "[{\"identifier\": \"a\"}, {}]", heard = "2 GameCenterAchievementMetadata" },
            };
            Assert.AreEqual(23, cases.Length);
            foreach (var c in cases)
            {
                var heard = new List<string>();
                Action stop = Listen(c.receiver + "Event", heard);
                try
                {
                    holder.SendMessage(c.receiver, c.text);
                }
                finally
                {
                    stop();
                }
                string expected = c.receiver + "Event" + (c.heard.Length > 0 ? " " + c.heard : "");
                CollectionAssert.AreEqual(new[] { expected }, heard, c.receiver);
                holder.SendMessage(c.receiver, c.text);   // nobody listens any more: nothing happens
                Assert.AreEqual(1, heard.Count, c.receiver);
            }
        }

        [Test]
        public void AMalformedListStopsItsReceiverWithAnErrorAndNoEvent()
        {
            var manager = holder.GetComponent<GameCenterManager>();
            var cases = new[]
            {
                new { receiver = "retrieveScoresDidLoad", text = "[{\"rank\": 2.5}]", read = (Action<string>)manager.retrieveScoresDidLoad },
                new { receiver = "loadPlayerDataDidLoad", text = "{\"playerId\": \"G:1\"}", read = (Action<string>)manager.loadPlayerDataDidLoad },
                new { receiver = "achievementsDidLoad", text = "[{\"hidden\": 1}]", read = (Action<string>)manager.achievementsDidLoad },
                new { receiver = "categoriesDidLoad", text = "[]", read = (Action<string>)manager.categoriesDidLoad },
                new { receiver = "achievementMetadataDidLoad", text = "[{\"maximumPoints\": 1-2}]", read = (Action<string>)manager.achievementMetadataDidLoad },
                new { receiver = "retrieveScoresForPlayerIdDidLoad", text = "[{\"value\": 1}, 7]", read = (Action<string>)manager.retrieveScoresForPlayerIdDidLoad },
            };
            foreach (var c in cases)
            {
                var heard = new List<string>();
                Action stop = Listen(c.receiver + "Event", heard);
                try
                {
                    // The error reaches the message delivery, which logs it.
                    Assert.Throws<FormatException>(() => c.read(c.text), c.receiver);
                }
                finally
                {
                    stop();
                }
                CollectionAssert.IsEmpty(heard, c.receiver);
            }
        }
    }
}

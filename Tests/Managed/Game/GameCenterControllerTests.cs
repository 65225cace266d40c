using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class GameCenterControllerTests
    {
        readonly List<GameObject> made = new List<GameObject>();
        GameCenterController controller;
        GameCenterManager manager;
        PopupGUI popup;
        List<bool> reported;
        List<bool> authenticated;

        [SetUp]
        public void Make()
        {
            AdServiceCalls.UseDevice(8, 1024, 768);
            GameCenterCalls.Forget();
            Native.TakeNativeAlertCalls();
            foreach (var existing in (GameCenterController[])Object.FindObjectsOfType(typeof(GameCenterController)))
                Object.DestroyImmediate(existing.gameObject);
            controller = GameCenterController.Instance;
            made.Add(controller.gameObject);
            manager = (GameCenterManager)Hold("manager").AddComponent(typeof(GameCenterManager));
            if (PopupGUI.instance == null)
                popup = (PopupGUI)Hold("popup").AddComponent(typeof(PopupGUI));
            else
                popup = PopupGUI.instance;
            popup.SetBusyVisible(false);
            popup.SetMessageVisible(false);
            reported = new List<bool>();
            authenticated = new List<bool>();
            controller.AchievementsReported += OnReported;
            GameCenterController.Authenticated += OnAuthenticated;
            Frames.Run(1, 0.02);
        }

        [TearDown]
        public void Destroy()
        {
            GameCenterController.Authenticated -= OnAuthenticated;
            foreach (GameObject holder in made)
                if (holder != null)
                    Object.DestroyImmediate(holder);
            made.Clear();
            if (iPhoneUtilities.Instance != null)
                Object.DestroyImmediate(iPhoneUtilities.Instance.gameObject);
            GameCenterCalls.Forget();
            Native.TakeNativeAlertCalls();
            AdServiceCalls.ForgetDevice();
            // The controller's call log is the process's: a later test counts its own calls.
            GameCenterController.Calls.Clear();
        }

        GameObject Hold(string name)
        {
            var holder = new GameObject(name);
            made.Add(holder);
            return holder;
        }

        void OnReported(bool all) { reported.Add(all); }
        void OnAuthenticated(bool success) { authenticated.Add(success); }

        static void SignIn(bool signedIn) { GameCenterCalls.Answer(true, signedIn, signedIn ? "G:1" : "", signedIn ? "Ada" : ""); }

        [Test]
        public void ASecondLeaderboardRequestDuringSignInIsDroppedAndTheFirstIsShownAfterIt()
        {
            SignIn(false);
            controller.ShowLeaderboard("best");
            controller.ShowLeaderboard("total");
            CollectionAssert.AreEqual(new[] { "_gameCenterAuthenticateLocalPlayer" }, GameCenterCalls.TakeLines(), "asked once");
            Assert.IsTrue(controller.Authenticating);
            Assert.AreEqual("best", controller.PendingLeaderboard, "the second request remembered nothing");
            Assert.IsTrue(popup.busyVisible, "the sign-in busy text");
            Assert.AreEqual(GameCenterController.SignInBusyText, popup.busyText);

            SignIn(true);
            manager.playerDidAuthenticate("");
            Assert.IsFalse(controller.Authenticating);
            Assert.IsFalse(popup.busyVisible, "hidden before the screen shows");
            CollectionAssert.AreEqual(new[] { "_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId|1|best" }, GameCenterCalls.TakeLines());
            CollectionAssert.AreEqual(new[] { true }, authenticated);

            manager.playerDidAuthenticate("");   // the handlers went with the sign-in
            CollectionAssert.IsEmpty(GameCenterCalls.TakeLines());
            controller.ShowAchievements();   // signed in now: acts at once
            CollectionAssert.AreEqual(new[] { "_gameCenterShowAchievements" }, GameCenterCalls.TakeLines());
            Assert.AreEqual(1, authenticated.Count, "only authentications the controller started are announced");
        }

        [Test]
        public void AFailedSignInShowsTheMessageOrAfterTwoFailuresTheGameCenterAlert()
        {
            // The online level manager counts each failure as it hears it, before the controller
            // reads the count: the failure that makes it 3 brings the alert.
            OnlineManager online = (OnlineManager)Hold("online").AddComponent(typeof(OnlineManager));
            var cases = new[] { new { count = 0, alert = false }, new { count = 1, alert = false }, new { count = 2, alert = true } };
            foreach (var c in cases)
            {
                online.AuthFailures = c.count;
                popup.SetMessageVisible(false);
                if (iPhoneUtilities.Instance != null)
                    iPhoneUtilities.Instance.AlertShowing = false;
                SignIn(false);
                controller.ShowLeaderboard("best");
                Assert.IsTrue(popup.busyVisible);
                manager.playerAuthenticationFailed("The player cancelled.");
                Assert.IsFalse(controller.Authenticating, "failures " + c.count);
                Assert.IsFalse(popup.busyVisible, "the busy text goes, failures " + c.count);
                Assert.AreEqual("", controller.PendingLeaderboard);
                Assert.AreEqual(!c.alert, popup.messageVisible, "failures " + c.count);
                if (!c.alert)
                {
                    Assert.AreEqual(GameCenterController.FailedTitle, popup.messageTitle);
                    Assert.AreEqual(GameCenterController.FailedText, popup.messageText);
                }
                string alerts = Native.TakeNativeAlertCalls();
                Assert.AreEqual(c.alert, alerts.Contains("ShowAlert(2)"), "failures " + c.count + ": " + alerts);
                CollectionAssert.AreEqual(new[] { "_gameCenterAuthenticateLocalPlayer" }, GameCenterCalls.TakeLines());
            }
            Assert.IsFalse(authenticated.Contains(true));
        }

        [Test]
        public void ALostAnswerFailsTheSignInAfterThirtySecondsAndLaterRequestsRunAgain()
        {
            SignIn(false);
            Frames.WatchLog();
            try
            {
                controller.ShowAchievements();
                Frames.Run(2, 10);
                Assert.IsTrue(controller.Authenticating, "still waiting at 20 s");
                Frames.Run(2, 6);
                Assert.IsFalse(controller.Authenticating, "given up at 32 s");
                StringAssert.Contains("no answer from Game Center", Frames.WatchedMessages());
            }
            finally
            {
                Frames.UnwatchLog();
            }
            Assert.IsFalse(popup.busyVisible);
            Assert.IsTrue(popup.messageVisible, "the failure path ran");
            CollectionAssert.AreEqual(new[] { false }, authenticated);

            GameCenterCalls.TakeLines();
            manager.playerDidAuthenticate("");   // the answer arriving late acts on nothing
            CollectionAssert.IsEmpty(GameCenterCalls.TakeLines());
            controller.ShowLeaderboard("best");
            CollectionAssert.AreEqual(new[] { "_gameCenterAuthenticateLocalPlayer" }, GameCenterCalls.TakeLines(), "the controller is not locked");
        }

        [Test]
        public void AchievementsAreReportedOnceInTheFrameAfterTheLastConfirmation()
        {
            var cases = new[]
            {
                new { ids = new[] { "a", "b", "c" }, signedIn = true },
                new { ids = new[] { "a", "b", "c" }, signedIn = false },
                new { ids = new string[0], signedIn = true },
                new { ids = new string[0], signedIn = false },
            };
            foreach (var c in cases)
            {
                string label = c.ids.Length + " ids, signed in " + c.signedIn;
                reported.Clear();
                SignIn(c.signedIn);
                controller.ReportAchievement(c.ids);
                Assert.IsTrue(controller.ReportPending, label);
                if (!c.signedIn)
                {
                    CollectionAssert.AreEqual(new[] { "_gameCenterAuthenticateLocalPlayer" }, GameCenterCalls.TakeLines(), label);
                    Assert.IsFalse(popup.busyVisible, "no busy text for reports: " + label);
                    Frames.Run(2, 0.02);
                    CollectionAssert.IsEmpty(reported, "nothing before the sign-in: " + label);
                    SignIn(true);
                    manager.playerDidAuthenticate("");
                }
                var expected = new List<string>();
                foreach (string id in c.ids)
                    expected.Add("_gameCenterReportAchievement|" + id + "|100");
                CollectionAssert.AreEqual(expected, GameCenterCalls.TakeLines(), label);
                for (int i = 0; i < c.ids.Length; ++i)
                {
                    Frames.Run(1, 0.02);
                    CollectionAssert.IsEmpty(reported, i + " confirmations: " + label);
                    manager.reportAchievementDidFinish(c.ids[i]);
                }
                Assert.AreEqual(c.ids.Length, controller.ReportedCount, label);
                CollectionAssert.IsEmpty(reported, "not in the delivery itself: " + label);
                Frames.Run(1, 0.02);
                CollectionAssert.AreEqual(new[] { true }, reported, label);
                Assert.IsFalse(controller.ReportPending, label);
                Assert.IsNull(controller.PendingAchievements, label);
                manager.reportAchievementDidFinish("a");   // the confirmation handler went with the queue
                Frames.Run(2, 0.02);
                Assert.AreEqual(0, controller.ReportedCount, label);
                Assert.AreEqual(1, reported.Count, label);
            }
        }

        [Test]
        public void AFailedReportOrSignInDiscardsTheQueueWithoutTheEvent()
        {
            SignIn(true);
            controller.ReportAchievement(new[] { "a", "b" });
            manager.reportAchievementDidFinish("a");
            manager.reportAchievementDidFail("network");
            Assert.IsFalse(controller.ReportPending);
            Assert.AreEqual(0, controller.ReportedCount);
            manager.reportAchievementDidFinish("b");
            Frames.Run(2, 0.02);
            CollectionAssert.IsEmpty(reported);

            SignIn(false);
            GameCenterCalls.TakeLines();
            controller.ReportAchievement(new[] { "a" });
            controller.ReportAchievement(new[] { "x", "y" });   // during the sign-in: replaces the queue, asks nothing
            CollectionAssert.AreEqual(new[] { "x", "y" }, controller.PendingAchievements);
            CollectionAssert.AreEqual(new[] { "_gameCenterAuthenticateLocalPlayer" }, GameCenterCalls.TakeLines());
            manager.playerAuthenticationFailed("denied");
            Assert.IsFalse(controller.ReportPending);
            Assert.IsNull(controller.PendingAchievements);
            Assert.IsFalse(popup.messageVisible, "a report's failure shows nothing");
            Frames.Run(2, 0.02);
            CollectionAssert.IsEmpty(reported);
            CollectionAssert.IsEmpty(GameCenterCalls.TakeLines());
        }

        [Test]
        public void AReportFailingDuringAnotherRequestsSignInLeavesThatSignInRunning()
        {
            SignIn(true);
            controller.ReportAchievement(new[] { "a" });
            SignIn(false);
            controller.ShowLeaderboard("best");
            Assert.IsTrue(controller.Authenticating);
            manager.reportAchievementDidFail("network");
            Assert.IsFalse(controller.ReportPending);
            Assert.IsTrue(controller.Authenticating, "the leaderboard's sign-in still runs");
            GameCenterCalls.TakeLines();
            SignIn(true);
            manager.playerDidAuthenticate("");
            CollectionAssert.AreEqual(new[] { "_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId|1|best" }, GameCenterCalls.TakeLines());
            Assert.IsFalse(controller.Authenticating);
        }

        [Test]
        public void ScoresAreReportedWidenedAndWithoutALeaderboardOnlyLogged()
        {
            SignIn(true);
            Frames.WatchLog();
            try
            {
                controller.ReportScore(12345, "");
                CollectionAssert.IsEmpty(GameCenterCalls.TakeLines(), "nothing reaches the plug-in");
                StringAssert.Contains("12345", Frames.WatchedMessages());
                Assert.AreEqual(0, Frames.WatchedErrors());
            }
            finally
            {
                Frames.UnwatchLog();
            }
            controller.ReportScore(int.MaxValue, "best");
            CollectionAssert.AreEqual(new[] { "_gameCenterReportScore|2147483647|best" }, GameCenterCalls.TakeLines());
            Assert.AreEqual(int.MaxValue, controller.PendingScore);

            SignIn(false);
            controller.ReportScore(7, "total");
            Assert.IsFalse(popup.busyVisible, "no busy text for scores");
            Assert.AreEqual("total", controller.PendingLeaderboard);
            SignIn(true);
            manager.playerDidAuthenticate("");
            CollectionAssert.AreEqual(new[] { "_gameCenterAuthenticateLocalPlayer", "_gameCenterReportScore|7|total" },
                                      GameCenterCalls.TakeLines());
        }

        [Test]
        public void OnlyOneControllerLivesAndTheSwitchesReadTheirStoredValuesOnce()
        {
            GameObject other = Hold("another");
            var second = (GameCenterController)other.AddComponent(typeof(GameCenterController));
            Frames.Run(1, 0.02);
            Assert.IsTrue(second == null, "the second component is destroyed");
            Assert.IsTrue(other != null, "its object stays");
            Assert.AreSame(controller, GameCenterController.Instance);

            // The availability is asked of the plug-in once a run.
            GameCenterSettings.AvailableChecked = false;
            GameCenterCalls.Answer(true, false, "", "");
            Assert.IsTrue(GameCenterSettings.IsAvailable());
            GameCenterCalls.Answer(false, false, "", "");
            Assert.IsTrue(GameCenterSettings.IsAvailable(), "cached");
            CollectionAssert.AreEqual(new[] { "_gameCenterIsGameCenterAvailable" }, GameCenterCalls.TakeLines());
            GameCenterSettings.AvailableChecked = false;
            Assert.IsFalse(GameCenterSettings.IsAvailable());
            Assert.IsFalse(GameCenterSettings.GetSecondSwitch(), "off where Game Center is unavailable");
            GameCenterSettings.AvailableChecked = false;

            // The game keeps its Game Center looks on every device.
            foreach (int platform in new[] { 8, 2, 11, 0 })
            {
                AdServiceCalls.UseDevice(platform, 1024, 768);
                Assert.IsTrue(GameCenterSettings.IsSupported(), "platform " + platform);
            }
        }
    }

    [TestFixture]
    public class GameCenterNamesTests
    {
        [Test]
        public void TheNamesTableHoldsTheIdentifierOfEveryAchievement()
        {
            var names = new List<string>();
            foreach (System.Reflection.FieldInfo field in typeof(GameNames.Achievements).GetFields())
                names.Add((string)field.GetValue(null));
            var expected = new List<string>(Enum.GetNames(typeof(AchievementTypes)));
            Assert.AreEqual(14, expected.Count);
            CollectionAssert.AreEquivalent(expected, names, "the identifiers Game Center knows are the statistics' names");
        }
    }

    [TestFixture]
    public class ShuffleBagTests
    {
        [TearDown]
        public void Reseed() { Frames.SetRandomSeed(1); }

        [Test]
        public void EachPassDealsEveryNumberOnceAndNeverStartsWithThePreviousLast()
        {
            foreach (int size in new[] { 1, 2, 3, 7 })
                for (int seed = 0; seed < 20; ++seed)
                {
                    Frames.SetRandomSeed(seed);
                    var bag = new ShuffleBag(size);
                    Assert.AreEqual(size, bag.Count());
                    Assert.AreEqual(-1, bag.Current(), "nothing dealt yet");
                    int previousLast = -1;
                    for (int pass = 0; pass < 4; ++pass)
                    {
                        var dealt = new List<int>();
                        for (int i = 0; i < size; ++i)
                        {
                            dealt.Add(bag.NextCycling());
                            Assert.AreEqual(dealt[i], bag.Current());
                        }
                        string label = "size " + size + " seed " + seed + " pass " + pass;
                        Assert.IsTrue(bag.IsExhausted(), label);
                        var sorted = new List<int>(dealt);
                        sorted.Sort();
                        for (int i = 0; i < size; ++i)
                            Assert.AreEqual(i, sorted[i], label + ": each number once");
                        if (size > 1 && previousLast >= 0)
                            Assert.AreNotEqual(previousLast, dealt[0], label + ": a pass's first is not the previous last");
                        previousLast = dealt[size - 1];
                    }
                }
        }

        [Test]
        public void NextStopsAtTheEndAndNextCyclingStartsANewPass()
        {
            Frames.SetRandomSeed(3);
            var bag = new ShuffleBag(3);
            string order = bag.ToString();
            Assert.AreEqual(5, order.Length, order);
            for (int i = 0; i < 3; ++i)
                Assert.AreNotEqual(-1, bag.Next());
            Assert.AreEqual(-1, bag.Next(), "exhausted");
            Assert.AreEqual(-1, bag.Next());
            int last = bag.Current();
            Assert.AreEqual(last, bag.Last);
            int first = bag.NextCycling();
            Assert.AreNotEqual(last, first);
            Assert.AreEqual(1, bag.Position);
            Assert.IsFalse(bag.IsExhausted());

            var single = new ShuffleBag(1);
            Assert.AreEqual(0, single.NextCycling());
            Assert.AreEqual(-1, single.Next());
            Assert.AreEqual(0, single.NextCycling(), "a bag of one deals its one number every pass");

            var empty = new ShuffleBag(0);
            Assert.AreEqual(-1, empty.Next());
            Assert.AreEqual(-1, empty.NextCycling());
            Assert.AreEqual(-1, empty.Current());
            Assert.IsTrue(empty.IsExhausted());
        }
    }
}

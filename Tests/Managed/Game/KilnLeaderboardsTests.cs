using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The store's leaderboards in the game's panel, over the local bridge: opening a board that is
    // known or has to be found first, the time-outs, paging, scores waiting for their board, and
    // the panel shown once.
    [TestFixture]
    public class KilnLeaderboardsTests
    {
        sealed class Stage : IDisposable
        {
            public KilnBed bed;
            public PanelScene scene;
            public KilnLinkHook hook;
            public KilnLeaderboards boards;
            public PopupGUI popup;
            public LeaderboardPanel panel;

            public Stage(string section)
            {
                bed = new KilnBed(5, section);
                scene = new PanelScene("Menu");
                popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
                hook = bed.MakeHook();
                boards = (KilnLeaderboards)scene.Make("KilnLeaderboards").AddComponent(typeof(KilnLeaderboards));
                panel = MakePanel(scene);
                KilnBridge.TakeRequests();
            }

            public void Dispose()
            {
                foreach (GameObject made in new[] { boards != null ? boards.gameObject : null, panel != null ? panel.gameObject : null })
                    if (made != null)
                        Object.DestroyImmediate(made);
                LeaderboardPanel.Instance = null;
                PopupGUI.instance = null;
                MenuSystem.instance = null;
                scene.Dispose();
                bed.Dispose();
            }

            // The names in the panel's filled rows, in order.
            public string Rows()
            {
                var names = new List<string>();
                for (int i = 0; i < panel.nameTexts.Count; ++i)
                    if (!string.IsNullOrEmpty(panel.timeTexts[i].text))
                        names.Add(panel.nameTexts[i].text);
                return string.Join(",", names.ToArray());
            }

            public bool NextShown { get { return panel.nextButton.activeSelf; } }
            public bool PreviousShown { get { return panel.previousButton.activeSelf; } }
        }

        static LeaderboardPanel MakePanel(PanelScene scene)
        {
            GameObject root = scene.Make("Leaderboard");
            root.SetActive(false);
            LeaderboardPanel panel = (LeaderboardPanel)root.AddComponent(typeof(LeaderboardPanel));
            panel.nameTexts = new List<TextMesh>();
            panel.timeTexts = new List<TextMesh>();
            for (int i = 0; i < LeaderboardPanel.RowCount; ++i)
            {
                panel.nameTexts.Add(scene.Text("Name " + i, root.transform));
                panel.timeTexts.Add(scene.Text("Time " + i, root.transform));
            }
            panel.headerText = scene.Text("Header", root.transform);
            panel.nextButton = scene.Make("Next");
            panel.nextButton.transform.parent = root.transform;
            panel.previousButton = scene.Make("Previous");
            panel.previousButton.transform.parent = root.transform;
            panel.restPosition = new Vector3(0f, -8f, 1f);
            panel.shownPosition = new Vector3(0f, 0.5f, -1f);
            panel.slideTime = 0.5f;
            root.SetActive(true);
            return panel;
        }

        static string Script(bool known, int entries, string extra)
        {
            return "{\"persona\": \"Ada\", \"id\": 76561190000000001, " + extra + "\"leaderboards\": {" +
                   KilnBridge.Board("Level02", entries, known) + "}}";
        }

        // The names P<from> .. P<to - 1>.
        static string Names(int from, int to)
        {
            var names = new List<string>();
            for (int i = from; i < to; ++i)
                names.Add("P" + i.ToString("00", System.Globalization.CultureInfo.InvariantCulture));
            return string.Join(",", names.ToArray());
        }

        static int NotFoundLines()
        {
            return KilnBed.Count(Frames.WatchedMessages(), string.Format(KilnLeaderboards.NotFoundFormat, "Level02"));
        }

        [Test]
        public void AKnownBoardShowsItsFirstPageAndItsTimeOutOnlyLogs()
        {
            using (var s = new Stage(Script(true, 25, "")))
            {
                s.boards.ShowLeaderboard("Level02");
                Assert.AreEqual("Download Level02 0 11", KilnBridge.TakeRequests());
                Assert.IsTrue(s.popup.IsBusyVisible());
                Assert.AreEqual(KilnLeaderboards.BusyTextOpening, s.popup.busyText);
                Assert.IsTrue(s.boards.Waiting, "the time-out runs");
                Assert.IsFalse(s.boards.ShowWhenFound);

                Frames.Run(1, 0.1);
                Assert.IsFalse(s.popup.IsBusyVisible());
                Assert.IsTrue(s.panel.Shown);
                Assert.AreEqual(Names(0, 10), s.Rows());
                Assert.AreEqual("0 - 10", s.panel.headerText.text);
                Assert.IsTrue(s.NextShown, "an eleventh entry came along");
                Assert.IsFalse(s.PreviousShown);

                Frames.Run(38, 0.1);
                Assert.AreEqual(0, NotFoundLines(), "not before 4 s");
                Frames.Run(4, 0.1);
                Assert.AreEqual(1, NotFoundLines());
                Assert.IsFalse(s.boards.Waiting);
                Assert.IsFalse(s.popup.IsMessageVisible(), "a board that was shown has no error");
                Assert.AreEqual(0, Frames.WatchedErrors());
            }
        }

        [Test]
        public void AnUnknownBoardIsFoundFirstThenShownAndItsTimeOutsOnlyLog()
        {
            using (var s = new Stage(Script(false, 25, "")))
            {
                s.boards.ShowLeaderboard("Level02");
                Assert.AreEqual("FindOrCreate Level02 1 3", KilnBridge.TakeRequests());
                Assert.AreEqual(KilnLeaderboards.BusyTextFinding, s.popup.busyText);
                Assert.IsTrue(s.boards.ShowWhenFound);
                Frames.Run(1, 0.1);
                Assert.AreEqual("Download Level02 0 11", KilnBridge.TakeRequests(), "found: the first page");
                Assert.AreEqual(KilnLeaderboards.BusyTextOpening, s.popup.busyText);
                Assert.IsFalse(s.boards.ShowWhenFound);
                Assert.IsTrue(s.boards.Waiting, "a second time-out runs");
                Frames.Run(1, 0.1);
                Assert.AreEqual(Names(0, 10), s.Rows());
                // The first time-out ends the wait the second began, so only one of them logs.
                Frames.Run(45, 0.1);
                Assert.AreEqual(1, NotFoundLines());
                Assert.IsFalse(s.boards.Waiting);
                Assert.IsFalse(s.popup.IsMessageVisible());
                Assert.AreEqual("", KilnBridge.TakeRequests());
            }
        }

        [Test]
        public void PagesMoveByTenAndTheFirstPageCannotGoBack()
        {
            using (var s = new Stage(Script(true, 25, "")))
            {
                s.boards.ShowLeaderboard("Level02");
                Frames.Run(1, 0.1);
                KilnBridge.TakeRequests();
                var steps = new[]
                {
                    new { next = true, request = "Download Level02 10 21", rows = Names(10, 20), hasNext = true, hasPrevious = true },
                    new { next = true, request = "Download Level02 20 31", rows = Names(20, 25), hasNext = false, hasPrevious = true },
                    new { next = false, request = "Download Level02 10 21", rows = Names(10, 20), hasNext = true, hasPrevious = true },
                    new { next = false, request = "Download Level02 0 11", rows = Names(0, 10), hasNext = true, hasPrevious = false },
                };
                foreach (var step in steps)
                {
                    if (step.next)
                        s.boards.NextPage();
                    else
                        s.boards.PreviousPage();
                    Assert.AreEqual(KilnLeaderboards.BusyTextFinding, s.popup.busyText);
                    Assert.AreEqual(step.request, KilnBridge.TakeRequests());
                    Frames.Run(1, 0.1);
                    Assert.AreEqual(step.rows, s.Rows(), step.request);
                    Assert.AreEqual(step.hasNext, s.NextShown, step.request);
                    Assert.AreEqual(step.hasPrevious, s.PreviousShown, step.request);
                }
                s.boards.PreviousPage();
                Assert.AreEqual(1, Frames.WatchedErrors());
                StringAssert.Contains(KilnLeaderboards.FirstPageText, Frames.WatchedMessages());
                Assert.AreEqual("", KilnBridge.TakeRequests());
                Assert.AreEqual(0, s.boards.RangeStart);
                Assert.AreEqual(10, s.boards.RangeEnd);
            }
        }

        [Test]
        public void PendingScoresGoNewestFirstToTheirOwnBoardOnceItIsFound()
        {
            using (var s = new Stage("{\"findOrCreate\": \"silent\"}"))
            {
                s.boards.SubmitScore(300, "X");
                s.boards.SubmitScore(200, "X");
                s.boards.SubmitScore(900, "Y");
                s.boards.SubmitScore(100, "X");
                s.boards.SubmitScore(5, "");
                Assert.AreEqual("FindOrCreate X 1 3;FindOrCreate X 1 3;FindOrCreate Y 1 3;FindOrCreate X 1 3", KilnBridge.TakeRequests());
                Assert.AreEqual(4, s.boards.PendingScores.Count, "the nameless score is refused");

                s.boards.OnLeaderboardFound("X", false);
                Assert.AreEqual(4, s.boards.PendingScores.Count, "not found: all stay");
                Assert.AreEqual("", KilnBridge.TakeRequests());

                s.boards.OnLeaderboardFound("X", true);
                Assert.AreEqual("Score X 100;Score X 200;Score X 300", KilnBridge.TakeRequests());
                Assert.AreEqual(1, s.boards.PendingScores.Count);
                Assert.AreEqual("Y", s.boards.PendingScores[0].LeaderboardName);
                Assert.AreEqual(900, s.boards.PendingScores[0].Score);
            }
        }

        [Test]
        public void AScoreForABoardWithAnIdGoesStraightToIt()
        {
            using (var s = new Stage(Script(true, 3, "")))
            {
                s.boards.SubmitScore(1005, "Level02");
                Assert.AreEqual("Score Level02 1005", KilnBridge.TakeRequests());
                Assert.AreEqual(0, s.boards.PendingScores.Count);
            }
        }

        [Test]
        public void TwentyTwoLinesOfferANextPageAndTwentyOrFewerDoNot()
        {
            var cases = new[]
            {
                new { lines = 22, rows = 10, next = true },
                new { lines = 21, rows = 10, next = true },
                new { lines = 20, rows = 10, next = false },
                new { lines = 7, rows = 3, next = false },
            };
            using (var s = new Stage(Script(true, 0, "")))
                foreach (var c in cases)
                {
                    var lines = new List<string>();
                    for (int i = 0; i < c.lines; ++i)
                        lines.Add(i % 2 == 0 ? "N" + i : InvariantText.Format(1000 + i));
                    s.boards.OnEntriesDownloaded("Level02", string.Join("\n", lines.ToArray()));
                    Assert.AreEqual(c.rows, s.Rows().Split(',').Length, c.lines + " lines");
                    Assert.AreEqual(c.next, s.NextShown, c.lines + " lines");
                }
        }

        [Test]
        public void APanelAlreadyShownIsNotSlidInAgain()
        {
            using (var s = new Stage(Script(true, 25, "")))
            {
                Assert.IsFalse(s.panel.Shown);
                s.boards.OnEntriesDownloaded("Level02", "A\n1000");
                Assert.IsTrue(s.panel.Shown);
                Assert.AreEqual(1, TweenScene.Tweens(s.panel.gameObject).Length, "one slide");
                s.boards.OnEntriesDownloaded("Level02", "B\n1100");
                Assert.AreEqual(1, TweenScene.Tweens(s.panel.gameObject).Length, "no second slide");
                Assert.AreEqual("B", s.Rows());
            }
        }

        [Test]
        public void FindAnswersThatCannotOpenTheBoardShowTheErrorMessage()
        {
            var cases = new[]
            {
                new { name = "Level03", found = true, busy = true, error = true, why = "another board" },
                new { name = "", found = true, busy = true, error = true, why = "no name" },
                new { name = "Level02", found = false, busy = true, error = true, why = "not found while opening" },
                new { name = "Level02", found = false, busy = false, error = false, why = "not found, nothing showing" },
            };
            foreach (var c in cases)
                using (var s = new Stage("{\"findOrCreate\": \"silent\"}"))
                {
                    s.boards.ShowLeaderboard("Level02");
                    s.popup.SetBusyVisible(c.busy);
                    s.boards.OnLeaderboardFound(c.name, c.found);
                    Assert.AreEqual(c.error, s.popup.IsMessageVisible(), c.why);
                    if (c.error)
                    {
                        Assert.AreEqual(KilnLeaderboards.ErrorTitle, s.popup.messageTitle, c.why);
                        Assert.AreEqual(KilnLeaderboards.ErrorText, s.popup.messageText, c.why);
                        Assert.IsFalse(s.popup.IsBusyVisible(), c.why);
                    }
                    Assert.IsFalse(s.boards.Waiting, c.why);
                    Assert.AreEqual("FindOrCreate Level02 1 3", KilnBridge.TakeRequests(), c.why + ": nothing downloaded");
                }
        }

        [Test]
        public void WithoutAStartedBridgeTheTimeOutShowsTheErrorMessage()
        {
            using (var s = new Stage("{\"init\": false}"))
            {
                s.boards.ShowLeaderboard("Level02");
                Assert.AreEqual(KilnLeaderboards.BusyTextFinding, s.popup.busyText);
                Frames.Run(39, 0.1);
                Assert.IsFalse(s.popup.IsMessageVisible());
                Frames.Run(3, 0.1);
                Assert.IsTrue(s.popup.IsMessageVisible());
                Assert.AreEqual(KilnLeaderboards.ErrorText, s.popup.messageText);
                Assert.AreEqual("", KilnBridge.TakeRequests(), "the bridge was never asked");
            }
        }

        [Test]
        public void AnEmptyNameChangesNothingAndTheProfilePageCarriesTheUsersId()
        {
            using (var s = new Stage(Script(true, 3, "")))
            {
                s.boards.ShowLeaderboard("Level02");
                Frames.Run(1, 0.1);
                s.boards.NextPage();
                Frames.UnwatchLog();
                Frames.WatchLog();
                s.boards.ShowLeaderboard("");
                Assert.AreEqual(1, Frames.WatchedErrors());
                Assert.AreEqual("Level02", s.boards.CurrentLeaderboard);
                Assert.AreEqual(10, s.boards.RangeStart);

                Assert.AreEqual("https://kiln.invalid/profiles/76561190000000001/stats", s.boards.BuildProfileUrl());
                var overlay = new List<bool>();
                s.hook.MessageEvent += open => overlay.Add(open);
                s.boards.OpenOverlayWebPage();
                Frames.Run(2, 0.1);
                CollectionAssert.AreEqual(new[] { true, false }, overlay);
            }
        }

        [Test]
        public void TheRefreshNeedsThePanelAndEndsAtOnceWithoutAnAnimation()
        {
            using (var s = new Stage(Script(true, 3, "")))
            {
                s.boards.StartRefresh();
                Assert.AreEqual(0, Frames.WatchedErrors(), "a panel without a refresh animation has nothing to replay");
                Object.DestroyImmediate(s.panel.gameObject);
                s.panel = null;
                s.boards.StartRefresh();
                Assert.AreEqual(1, Frames.WatchedErrors());
                StringAssert.Contains(KilnLeaderboards.NoPanelText, Frames.WatchedMessages());
            }
        }

        [Test]
        public void OneServicePerProcessAndTheHookLosesItsHandlersWithIt()
        {
            using (var s = new Stage(Script(true, 3, "")))
            {
                Assert.AreSame(s.boards, KilnLeaderboards.Instance);
                GameObject second = s.scene.Make("Second");
                second.AddComponent(typeof(KilnLeaderboards));
                Frames.Run(1, 0.1);
                Assert.IsTrue(second == null, "a duplicate removes itself");
                Assert.AreSame(s.boards, KilnLeaderboards.Instance);

                Object.DestroyImmediate(s.boards.gameObject);
                s.boards = null;
                s.hook.FindOrCreateLeaderboardSpecific("Level02", 1, 3);
                s.hook.DownloadLeaderboardEntries("Level02", 0, 11);
                Frames.Run(1, 0.1);
                Assert.AreEqual(0, Frames.WatchedErrors(), "the answers reach no destroyed handler");
                Assert.IsFalse(s.panel.Shown);
            }
        }
    }
}

using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    internal static class ColliderProbe
    {
        // The collider's trigger flag as the engine holds it.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsTrigger(Collider collider);
    }

    // The leaderboard page: the time format, filling the ten rows from the service's pairs, the
    // one panel under the menu, and the slides that take the menu's input away and give it back.
    [TestFixture]
    public class LeaderboardPanelTests
    {
        sealed class Board
        {
            public LeaderboardPanel panel;
            public GameObject next, previous;
            public Renderer background;
        }

        static readonly Vector3 kRest = new Vector3(0f, -8f, 1f);
        static readonly Vector3 kShown = new Vector3(0f, 0.5f, -1f);

        [TearDown]
        public void TearDown()
        {
            LeaderboardPanel.Instance = null;
            TapInput.Current = null;
            LevelSelectList.Current = null;
        }

        // A panel made the way the menu prefab holds it: its fields set before its Awake runs.
        static Board MakeBoard(PanelScene scene, string name)
        {
            GameObject root = scene.Make(name);
            root.SetActive(false);
            root.transform.position = new Vector3(3f, 3f, 3f);
            root.transform.rotation = Quaternion.Euler(0f, 30f, 0f);
            LeaderboardPanel panel = (LeaderboardPanel)root.AddComponent(typeof(LeaderboardPanel));
            Board board = new Board { panel = panel };
            panel.nameTexts = new List<TextMesh>();
            panel.timeTexts = new List<TextMesh>();
            for (int i = 0; i < LeaderboardPanel.RowCount; ++i)
            {
                panel.nameTexts.Add(scene.Text("Name " + i, root.transform));
                panel.timeTexts.Add(scene.Text("Time " + i, root.transform));
            }
            panel.headerText = scene.Text("Header", root.transform);
            board.next = scene.Make("Next");
            board.next.transform.parent = root.transform;
            board.previous = scene.Make("Previous");
            board.previous.transform.parent = root.transform;
            panel.nextButton = board.next;
            panel.previousButton = board.previous;
            board.background = scene.Quad("Dimmer", root.transform, 4, 3);
            board.background.enabled = false;
            board.background.material.color = new Color(0f, 0f, 0f, 0f);
            panel.background = board.background.gameObject;
            panel.restPosition = kRest;
            panel.shownPosition = kShown;
            panel.slideTime = 0.5f;
            root.SetActive(true);
            return board;
        }

        static List<string> Pairs(int strings)
        {
            List<string> entries = new List<string>();
            for (int i = 0; i < strings; ++i)
                entries.Add(i % 2 == 0 ? "Player" + (i / 2) : InvariantText.Format(1000 + 100 * i));
            return entries;
        }

        static int FilledRows(LeaderboardPanel panel)
        {
            int filled = 0;
            for (int row = 0; row < LeaderboardPanel.RowCount; ++row)
            {
                bool name = panel.nameTexts[row].text != "";
                bool time = panel.timeTexts[row].text != "";
                Assert.AreEqual(name, time, "row " + row + " has a name without a time or the other way round");
                if (name)
                {
                    Assert.AreEqual(filled, row, "a gap before row " + row);
                    ++filled;
                }
            }
            return filled;
        }

        [Test]
        public void TimesSplitIntoMinutesSecondsAndHundredths()
        {
            object[,] cases =
            {
                { 6500f, "01:05:00" },
                { 12345f, "02:03:45" },
                { 0f, "00:00:00" },
                { 5999f, "00:59:99" },
                { 6000f, "01:00:00" },
                { 99.5f, "00:00:99" },        // parts of a hundredth are cut, not rounded
                { 600000f, "100:00:00" },
            };
            for (int c = 0; c < cases.GetLength(0); ++c)
                Assert.AreEqual(cases[c, 1], LeaderboardPanel.FormatTime((float)cases[c, 0]), "time " + cases[c, 0]);
        }

        [Test]
        public void RowsFillFromPairsUntilTenRowsOrABadEntry()
        {
            // strings given, a change to one of them, rows expected, next shown, errors logged
            var cases = new[]
            {
                new { strings = 22, change = -1, to = "", rows = 10, next = true, errors = 0 },
                new { strings = 20, change = -1, to = "", rows = 10, next = false, errors = 0 },
                new { strings = 6, change = -1, to = "", rows = 3, next = false, errors = 0 },
                new { strings = 7, change = -1, to = "", rows = 3, next = false, errors = 0 },      // a name without its time
                new { strings = 20, change = 6, to = "", rows = 3, next = false, errors = 0 },      // an empty name mid-list
                new { strings = 22, change = 6, to = "", rows = 3, next = true, errors = 0 },
                new { strings = 20, change = 5, to = "fast", rows = 2, next = false, errors = 1 },  // a time that is no number
                new { strings = 20, change = 5, to = "NaN", rows = 2, next = false, errors = 1 },
                new { strings = 20, change = 1, to = "1e40", rows = 0, next = false, errors = 1 },
            };
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                foreach (var c in cases)
                {
                    string what = c.strings + " strings, entry " + c.change + " = '" + c.to + "'";
                    List<string> entries = Pairs(c.strings);
                    if (c.change >= 0)
                        entries[c.change] = c.to;
                    Frames.WatchLog();
                    Assert.DoesNotThrow(() => board.panel.ShowScores(0, 50, entries), what);
                    Assert.AreEqual(c.errors, Frames.WatchedErrors(), what + ": " + Frames.WatchedMessages());
                    Frames.UnwatchLog();
                    Assert.AreEqual(c.rows, FilledRows(board.panel), what);
                    Assert.AreEqual(c.next, board.next.activeSelf, what + ": next button");
                    for (int row = 0; row < c.rows; ++row)
                    {
                        Assert.AreEqual("Player" + row, board.panel.nameTexts[row].text, what);
                        Assert.AreEqual(LeaderboardPanel.FormatTime(1000 + 100 * (2 * row + 1)), board.panel.timeTexts[row].text, what);
                    }
                }
            }
        }

        [Test]
        public void NoScoresShowsTheNoScoresTextAndHidesNext()
        {
            List<string>[] empties = { new List<string>(), new List<string> { "", "", "" }, null };
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                foreach (List<string> entries in empties)
                {
                    board.panel.ShowScores(0, 0, Pairs(22));
                    board.panel.ShowScores(0, 0, entries);
                    string what = entries == null ? "no list" : entries.Count + " empty strings";
                    Assert.AreEqual(LeaderboardPanel.NoScoresText, board.panel.nameTexts[0].text, what);
                    Assert.AreEqual("", board.panel.timeTexts[0].text, what);
                    for (int row = 1; row < LeaderboardPanel.RowCount; ++row)
                        Assert.AreEqual("", board.panel.nameTexts[row].text, what + ", row " + row);
                    Assert.IsFalse(board.next.activeSelf, what);
                }
            }
        }

        [Test]
        public void HeaderShowsBothNumbersAndPreviousShowsOffTheTop()
        {
            int[,] cases = { { 0, 25 }, { 10, 25 }, { 1, 0 }, { 1234567, 9 } };
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    int first = cases[c, 0], second = cases[c, 1];
                    board.panel.ShowScores(first, second, Pairs(4));
                    // Digits without group separators, whatever the player's culture.
                    Assert.AreEqual(first + " - " + second, board.panel.headerText.text);
                    Assert.AreEqual(first != 0, board.previous.activeSelf, "first " + first);
                }
            }
        }

        [Test]
        public void TimesParseTheSameInEveryCulture()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                board.panel.ShowScores(0, 1, new List<string> { "Ana", "6512.5", "Ben", "1,5" });
                Assert.AreEqual("01:05:12", board.panel.timeTexts[0].text);
                // "1,5" is no invariant number: the page ends before it.
                Assert.AreEqual("", board.panel.nameTexts[1].text);
            }
        }

        [Test]
        public void OnePanelHangsUnderTheMenuAtItsRestPoseAndASecondRemovesItself()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board first = MakeBoard(scene, "Leaderboard");
                Assert.AreSame(first.panel, LeaderboardPanel.Instance);
                Assert.AreSame(scene.menu.transform, first.panel.transform.parent);
                Assert.AreEqual(kRest, first.panel.transform.localPosition);
                Assert.AreEqual(Quaternion.identity, first.panel.transform.localRotation);

                Frames.WatchLog();
                Board second = MakeBoard(scene, "Leaderboard Copy");
                Frames.Run(1, 0.02);
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                StringAssert.Contains("already exists", Frames.WatchedMessages());
                Frames.UnwatchLog();
                Assert.IsTrue(second.panel == null, "the second panel is still there");
                Assert.AreSame(first.panel, LeaderboardPanel.Instance);

                Object.DestroyImmediate(first.panel.gameObject);
                Assert.IsTrue(LeaderboardPanel.Instance == null);
            }
        }

        [Test]
        public void CollidersOutsideThePanelBecomeTriggersAndBackAgain()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                Collider menuButton = AddCollider(scene, "Menu Button", scene.menu.transform);
                GameObject group = scene.Make("Group");
                group.transform.parent = scene.menu.transform;
                Collider nested = AddCollider(scene, "Nested Button", group.transform);
                group.SetActive(false);
                Collider paging = AddCollider(scene, "Paging", board.panel.transform);
                Collider deepInPanel = AddCollider(scene, "Deep", board.next.transform);
                Collider elsewhere = AddCollider(scene, "Elsewhere", null);

                board.panel.SetMenuCollidersTrigger(false);
                Assert.IsTrue(ColliderProbe.IsTrigger(menuButton));
                Assert.IsTrue(ColliderProbe.IsTrigger(nested), "a hidden menu group's collider would stay solid when it shows");
                Assert.IsFalse(ColliderProbe.IsTrigger(paging));
                Assert.IsFalse(ColliderProbe.IsTrigger(deepInPanel), "the panel's own nested buttons stop taking taps");
                Assert.IsFalse(ColliderProbe.IsTrigger(elsewhere));

                board.panel.SetMenuCollidersTrigger(true);
                Assert.IsFalse(ColliderProbe.IsTrigger(menuButton));
                Assert.IsFalse(ColliderProbe.IsTrigger(nested));
                Assert.IsFalse(ColliderProbe.IsTrigger(paging));
            }
        }

        [Test]
        public void SlidingInTakesTheMenusTapsForTheSlideAndSlidingOutGivesTheMenuBack()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                Collider menuButton = AddCollider(scene, "Menu Button", scene.menu.transform);
                TapInput gate = MakeGate(scene);
                // The menu of this test never starts; the panel slides on a stage of its own.
                GameObject stage = scene.Make("Stage");
                board.panel.transform.parent = stage.transform;
                board.panel.transform.localPosition = kRest;

                CoroutineProbe slideIn = (CoroutineProbe)scene.Make("Slide In").AddComponent(typeof(CoroutineProbe));
                slideIn.Begin(board.panel.SlideIn());
                Assert.IsFalse(gate.GetAllowC());
                Assert.IsFalse(gate.IsEnabled);
                Assert.IsTrue(ColliderProbe.IsTrigger(menuButton));
                Assert.IsTrue(board.background.enabled);
                Frames.Run(10, 0.02);
                Assert.IsFalse(slideIn.done, "the slide ended before its time");
                Frames.Run(30, 0.02);
                Assert.IsTrue(slideIn.done);
                // Once the panel stands its paging buttons and the view's own answer again; the
                // menu's colliders behind it stay out of the way.
                Assert.IsTrue(gate.GetAllowC(), "taps answer once the panel stands");
                Assert.IsTrue(gate.IsEnabled);
                Assert.IsTrue(ColliderProbe.IsTrigger(menuButton));
                AssertNear(kShown, board.panel.transform.localPosition, "shown pose");
                Assert.AreEqual(LeaderboardPanel.BackgroundAlpha, board.background.material.color.a, 0.01f);

                CoroutineProbe slideOut = (CoroutineProbe)scene.Make("Slide Out").AddComponent(typeof(CoroutineProbe));
                slideOut.Begin(board.panel.SlideOut());
                Frames.Run(10, 0.02);
                Assert.IsFalse(gate.GetAllowC(), "taps come back before the panel is gone");
                Assert.IsTrue(ColliderProbe.IsTrigger(menuButton));
                Frames.Run(30, 0.02);
                Assert.IsTrue(slideOut.done);
                Assert.IsTrue(gate.GetAllowC());
                Assert.IsTrue(gate.IsEnabled);
                Assert.IsFalse(ColliderProbe.IsTrigger(menuButton));
                Assert.IsFalse(board.background.enabled);
                Assert.AreEqual(0f, board.background.material.color.a, 0.01f);
                AssertNear(kRest, board.panel.transform.localPosition, "rest pose");
            }
        }

        [Test]
        public void SlidingStopsListDraggingUntilSlidingOut()
        {
            using (PanelScene scene = new PanelScene(GameNames.Scenes.Menu))
            {
                Board board = MakeBoard(scene, "Leaderboard");
                GameObject listObject = scene.Make("List");
                listObject.SetActive(false);
                RecordingLevelList list = (RecordingLevelList)listObject.AddComponent(typeof(RecordingLevelList));
                list.inputEnabled = true;
                LevelSelectList.Current = list;
                CoroutineProbe probe = (CoroutineProbe)scene.Make("Slides").AddComponent(typeof(CoroutineProbe));
                probe.Begin(board.panel.SlideIn());
                Assert.IsFalse(list.inputEnabled);
                Frames.Run(40, 0.02);
                probe.Begin(board.panel.SlideOut());
                Assert.IsFalse(list.inputEnabled);
                Frames.Run(40, 0.02);
                Assert.IsTrue(list.inputEnabled);
            }
        }

        static Collider AddCollider(PanelScene scene, string name, Transform parent)
        {
            GameObject holder = scene.Make(name);
            if (parent != null)
                holder.transform.parent = parent;
            return (Collider)holder.AddComponent(typeof(BoxCollider));
        }

        // The scene's tap gate, never started: only its allow flags matter here.
        static TapInput MakeGate(PanelScene scene)
        {
            GameObject holder = scene.Make("Tap Gate");
            holder.SetActive(false);
            TapInput gate = (TapInput)holder.AddComponent(typeof(TapInput));
            TapInput.Current = gate;
            return gate;
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-3f, what + " x");
            Assert.AreEqual(expected.y, actual.y, 1e-3f, what + " y");
            Assert.AreEqual(expected.z, actual.z, 1e-3f, what + " z");
        }
    }
}

using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Choosing levels on a page: refusals, names, and the arrow keys' walk over shown, hidden and
    // locked packs.
    [TestFixture]
    public class MenuSelectionTests
    {
        // Pack 0 open (a0, a1), pack 1 hidden (h0, h1), pack 2 open (c0..c2), pack 3 locked
        // (l0, l1), pack 4 without levels.
        static void ShowMixedPage(MenuScene scene)
        {
            Bucket noLevels = new Bucket();
            noLevels.name = "Empty";
            noLevels.locked = false;
            scene.ShowBuiltIn(MenuScene.Pack("A", "a", 2, false, true), MenuScene.Pack("Hidden", "h", 2, false, false),
                              MenuScene.Pack("C", "c", 3, false, true), MenuScene.Pack("Locked", "l", 2, true, true), noLevels);
        }

        [Test]
        public void SelectLevelRefusesWhatThePageCannotShowAndLeavesNoSelection()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                ShowMixedPage(scene);
                MenuSystem menu = scene.menu;
                int[,] refused = { { -1, 0 }, { 5, 0 }, { 1, 0 }, { 4, 0 }, { 0, -1 }, { 0, 2 }, { 2, 3 } };
                string[] why = { "pack below 0", "pack past the page", "hidden pack", "pack without levels", "level below 0",
                                 "level past the pack", "level past a later pack" };
                for (int c = 0; c < why.Length; ++c)
                {
                    Assert.IsTrue(menu.SelectLevel(0, 1), why[c] + ": a selection to lose");
                    OnlineManager.Instance.currentLevel = menu.selectedLevel;
                    int scrolls = scene.list.Scrolls().Count;
                    Assert.IsFalse(menu.SelectLevel(refused[c, 0], refused[c, 1]), why[c]);
                    Assert.IsNull(menu.GetSelectedLevel(), why[c]);
                    Assert.AreEqual("", menu.GetSelectedLevelName(), why[c]);
                    Assert.IsNull(OnlineManager.Instance.currentLevel, why[c] + ": the online manager forgets it too");
                    Assert.AreEqual(scrolls, scene.list.Scrolls().Count, why[c] + ": the list does not move");
                    Assert.AreEqual(0, menu.selectedPackA, why[c] + ": the slots keep the last selection");
                    Assert.AreEqual(1, menu.selectedLevelA, why[c]);
                }
                Assert.IsTrue(menu.SelectLevel(3, 1), "a locked pack's level can be chosen directly");
                Assert.AreEqual("l1", menu.GetSelectedLevelName());
                Assert.AreEqual("ScrollToLevel 3 1", scene.list.calls[scene.list.calls.Count - 1]);
                Assert.IsNull(OnlineManager.Instance.currentLevel, "page A's levels are not the online manager's");
            }
        }

        struct Step
        {
            public bool next;
            public int pack, level, toPack, toLevel;
            public Step(bool next, int pack, int level, int toPack, int toLevel)
            {
                this.next = next; this.pack = pack; this.level = level; this.toPack = toPack; this.toLevel = toLevel;
            }
        }

        [Test]
        public void TheArrowWalkSkipsHiddenPacksAndStopsAtTheEdgesAndBeforeLockedPacks()
        {
            Step[] steps =
            {
                new Step(true, 0, 0, 0, 1),    // inside a pack
                new Step(true, 0, 1, 2, 0),    // over the hidden pack
                new Step(true, 2, 1, 2, 2),
                new Step(true, 2, 2, 2, 2),    // the next pack is locked: stays
                new Step(true, 3, 0, 3, 0),    // inside a locked pack: stays
                new Step(false, 0, 0, 0, 0),   // the first shown level: stays
                new Step(false, 0, 1, 0, 0),
                new Step(false, 2, 0, 0, 1),   // back over the hidden pack to the last level
                new Step(false, 3, 1, 3, 1),   // inside a locked pack: stays
                new Step(false, 3, 0, 2, 2),   // from a locked pack's first level to the open one before
            };
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                ShowMixedPage(scene);
                MenuSystem menu = scene.menu;
                foreach (Step step in steps)
                {
                    string what = (step.next ? "next" : "previous") + " from " + step.pack + "," + step.level;
                    Assert.IsTrue(menu.SelectLevel(step.pack, step.level), what);
                    if (step.next)
                        menu.SelectNextLevel();
                    else
                        menu.SelectPreviousLevel();
                    Assert.AreEqual(step.toPack, menu.selectedPackA, what);
                    Assert.AreEqual(step.toLevel, menu.selectedLevelA, what);
                    Assert.AreSame(MenuSystem.BuiltInPacks[step.toPack].levels[step.toLevel], menu.selectedLevel, what);
                }
            }
        }

        [Test]
        public void ANameSelectsItsFirstShownLevelAndANameNoLevelHasClearsTheSelection()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                ShowMixedPage(scene);
                MenuSystem menu = scene.menu;
                // The hidden pack's h0 also appears later, in pack 2.
                MenuSystem.BuiltInPacks[2].levels[1].name = "h0";
                menu.SelectLevelByName("h0");
                Assert.AreEqual(2, menu.selectedPackA, "the hidden pack is passed over");
                Assert.AreEqual(1, menu.selectedLevelA);
                menu.SelectLevelByName("l1");
                Assert.AreEqual("l1", menu.GetSelectedLevelName(), "a locked level by name");
                string[] missing = { "no such level", "C0", "", null };
                foreach (string name in missing)
                {
                    menu.SelectLevelByName("c0");
                    Assert.IsNotNull(menu.selectedLevel);
                    menu.SelectLevelByName(name);
                    Assert.IsNull(menu.selectedLevel, "'" + name + "' matches no level exactly");
                }
            }
        }

        [Test]
        public void HoldingDownSelectsAtThePressAfterFourTenthsAndThenEveryTwentiethOfASecond()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.Start();
                scene.ShowBuiltIn(MenuScene.Pack("Long", "n", 40, false, true));
                MenuSystem menu = scene.menu;
                Assert.AreEqual("n0", menu.GetSelectedLevelName());
                scene.list.scrollTimes.Clear();
                Frames.SetKey((int)KeyCode.DownArrow, true);
                Frames.Run(1, 0.01);
                float pressed = Time.time;
                Frames.Run(99, 0.01);
                Frames.SetKey((int)KeyCode.DownArrow, false);
                Frames.Run(5, 0.01);
                List<float> times = scene.list.scrollTimes;
                Assert.GreaterOrEqual(times.Count, 11, "the press, the first repeat and ten or more at frame steps");
                Assert.AreEqual(pressed, times[0], 1e-4, "at the press");
                // The press frame counts towards the delay, so each repeat lands within a frame of its time.
                Assert.That(times[1] - pressed, Is.InRange(0.39 - 1e-4, 0.41 + 1e-4), "the first repeat after 0.4 s");
                for (int i = 2; i < times.Count; ++i)
                    Assert.That(times[i] - times[i - 1], Is.InRange(0.05 - 1e-4, 0.06 + 1e-4), "repeat " + i);
                Assert.LessOrEqual(times[times.Count - 1] - pressed, 1.0 + 1e-4, "nothing after the release");
                Assert.AreEqual("n" + times.Count, menu.GetSelectedLevelName(), "one level further per selection");
            }
        }

        [Test]
        public void TheArrowsDoNothingWhileTheListTakesNoInput()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.Start();
                scene.ShowBuiltIn(MenuScene.Pack("Long", "n", 5, false, true));
                scene.list.SetInputEnabled(false);
                Frames.SetKey((int)KeyCode.DownArrow, true);
                Frames.Run(60, 0.02);
                Frames.SetKey((int)KeyCode.DownArrow, false);
                Frames.Run(1, 0.02);
                Assert.AreEqual("n0", scene.menu.GetSelectedLevelName());
            }
        }
    }

    // The list contract's shared half: the freeze on disabled input, the tap gate, and the tint.
    [TestFixture]
    public class LevelSelectListContractTests
    {
        [Test]
        public void InputCountsOnlyWithTheListEnabledAndTheTapGateOpenAndDisablingFreezesTheOffset()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                RecordingList list = scene.list;
                list.SetInputEnabled(true);
                list.offset = 120f;
                list.restOffset = 5f;
                list.SetInputEnabled(true);
                Assert.AreEqual(5f, list.restOffset, "enabling leaves the rest offset");
                Assert.IsTrue(list.IsInputActive(), "no tap gate in the scene");
                GameObject gateObject = scene.Make("Taps");
                gateObject.SetActive(false);
                TapInput gate = (TapInput)gateObject.AddComponent(typeof(TapInput));
                TapInput.Current = gate;
                try
                {
                    bool[,] flags = { { true, true, true }, { false, true, true }, { true, false, true }, { true, true, false } };
                    for (int c = 0; c < 4; ++c)
                    {
                        gate.SetAllowA(flags[c, 0]);
                        gate.SetAllowB(flags[c, 1]);
                        gate.SetAllowC(flags[c, 2]);
                        Assert.AreEqual(c == 0, list.IsInputActive(), "gate case " + c);
                    }
                    gate.SetAllowA(true);
                    gate.SetAllowB(true);
                    gate.SetAllowC(true);
                    list.SetInputEnabled(false);
                    Assert.IsFalse(list.IsInputActive(), "an open gate does not enable a disabled list");
                    Assert.AreEqual(120f, list.restOffset, "disabling holds the offset where it stands");
                }
                finally
                {
                    TapInput.Current = null;
                }
            }
        }

        [Test]
        public void AlphaAndDarknessShareOneTintAndKeepEachOther()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                RecordingList list = scene.list;
                float[,] steps = { { 0.5f, 0.25f }, { 1f, 0.75f }, { 0f, 0f }, { 0.3f, 1f } };
                for (int c = 0; c < 4; ++c)
                {
                    list.SetAlpha(steps[c, 0]);
                    list.SetDarkness(steps[c, 1]);
                    float grey = 1f - steps[c, 1];
                    Assert.AreEqual(steps[c, 0], list.GetAlpha(), "case " + c);
                    Assert.AreEqual(steps[c, 1], list.GetDarkness(), "case " + c);
                    Assert.AreEqual(new Color(grey, grey, grey, steps[c, 0]), list.tint, "darkness keeps the alpha, case " + c);
                    list.SetAlpha(0.6f);
                    Assert.AreEqual(new Color(grey, grey, grey, 0.6f), list.tint, "alpha keeps the darkness, case " + c);
                }
                list.SetShown(true);
                Assert.IsTrue(list.GetShown());
                list.SetShown(false);
                Assert.IsFalse(list.GetShown());
            }
        }
    }
}

using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The menu brought back at a level's end: its children slid back, the view faded, and the
    // result sequence with its medals, completion bar, revealed pack and what follows it.
    [TestFixture]
    public class MenuResultSequenceTests
    {
        const string Played = "Played";
        static readonly string[] kMedalNames =
        {
            GameNames.Objects.BronzeMedal, GameNames.Objects.SilverMedal, GameNames.Objects.GoldMedal,
            GameNames.Objects.CountMedal, GameNames.Objects.BonusMedal,
        };
        static readonly Vector3 kOrigin = new Vector3(100f, 2f, 3f);

        sealed class Result
        {
            public MenuSystem menu;
            public Renderer[] medals;
            public LevelHeader header;
            public ProgressBar bar;
            public TapInput gate;
            public Bucket pack1, pack2, pack3;
            public LevelInfo level;
        }

        // Page A of three packs (thresholds 0, 4 and 8, the first open) whose first level is
        // selected with `before` stored; then the level "ends" with `after` stored and
        // `completed` levels counted.
        static Result Furnish(MenuScene scene, string before, string after, int completed)
        {
            scene.Own(GameNames.Preferences.TutorialDone);
            scene.Own(LevelResult.ResultKeyPrefix + Played);
            scene.Start();
            Result r = new Result();
            MenuSystem menu = r.menu = scene.menu;
            r.medals = new Renderer[kMedalNames.Length];
            for (int i = 0; i < kMedalNames.Length; ++i)
                r.medals[i] = scene.MakeRenderer(kMedalNames[i], 0.5f);
            GameObject rowObject = scene.Make("Medal row");
            rowObject.SetActive(false);
            MedalRow row = (MedalRow)rowObject.AddComponent(typeof(MedalRow));
            row.medals = r.medals;
            menu.medalRow = row;
            r.header = (LevelHeader)scene.Make("Header").AddComponent(typeof(LevelHeader));
            r.header.titleText = scene.Text("Header title");
            r.header.messageText = scene.Text("Header message");
            menu.levelHeader = r.header;
            menu.rewardLabels = new[] { "label 0", "label 1", "label 2", "label 3", "label 4", "label 5" };
            Renderer marker = scene.MakeRenderer("Finish marker", 0.5f);
            marker.transform.position = kOrigin;
            menu.rewardOrigin = marker.transform;
            GameObject barObject = scene.Make("Bar holder");
            barObject.SetActive(false);
            r.bar = (ProgressBar)barObject.AddComponent(typeof(ProgressBar));
            r.bar.progressText = scene.Text("Bar text");
            barObject.SetActive(true);
            menu.progressBar = r.bar;
            GameObject gateObject = scene.Make("Gate");
            gateObject.SetActive(false);
            r.gate = (TapInput)gateObject.AddComponent(typeof(TapInput));
            TapInput.Current = r.gate;
            r.pack1 = MenuScene.Pack("Pack1", "P1_", 3, false, true);
            r.pack2 = MenuScene.Pack("Pack2", "P2_", 3, true, true);
            r.pack3 = MenuScene.Pack("Pack3", "P3_", 3, true, true);
            r.pack2.threshold = 4;
            r.pack3.threshold = 8;
            r.level = MenuScene.Level(Played);
            r.pack1.levels[0] = r.level;
            PlayerPrefs.SetString(LevelResult.ResultKeyPrefix + Played, before);
            PlayerPrefs.SetInt(MenuSystem.LevelsUnlockedKey, completed > 4 ? 4 : completed);
            scene.ShowBuiltIn(r.pack1, r.pack2, r.pack3);
            Assert.AreSame(r.level, menu.selectedLevel);
            // The level flow's part: the result stored, the medals earned hidden, taps blocked.
            PlayerPrefs.SetString(LevelResult.ResultKeyPrefix + Played, after);
            PlayerPrefs.SetInt(MenuSystem.LevelsUnlockedKey, completed);
            LevelController.CurrentLevel = r.level;
            foreach (Renderer medal in r.medals)
                medal.enabled = false;
            r.gate.SetAllowA(false);
            PlayerPrefs.SetInt(MenuSystem.RatePromptCountdownKey, 10);
            scene.list.calls.Clear();
            return r;
        }

        static void Finish()
        {
            TapInput.Current = null;
            Frames.SetPointer(false, 0f, 0f);
        }

        // Runs frames until the sequence ends, noting the game time at which each medal first shows.
        static float[] RunNotingMedals(Result r, double frame, int limit)
        {
            float[] shown = new float[r.medals.Length];
            for (int i = 0; i < shown.Length; ++i)
                shown[i] = -1f;
            for (int f = 0; f < limit; ++f)
            {
                for (int i = 0; i < r.medals.Length; ++i)
                    if (shown[i] < 0f && r.medals[i].enabled)
                        shown[i] = Time.realtimeSinceStartup;
                if (!r.menu.resultSequenceRunning)
                    break;
                Frames.Run(1, frame);
            }
            return shown;
        }

        [Test]
        public void NewMedalsFlyInInRowOrderElevenTenthsApartFromTheFinishMarker()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                // Bronze before; silver, gold and the bonus medal now.
                Result r = Furnish(scene, "1%0%0%5000%0%", "3%1%0%4000%0%", 1);
                MenuSystem menu = r.menu;
                float start = Time.realtimeSinceStartup;
                menu.StartCoroutine(menu.PlayResultSequence());
                Assert.IsTrue(menu.resultSequenceRunning);
                Assert.IsFalse(scene.list.inputEnabled);
                // Silver leaves from the marker's path start at once and comes down to the marker.
                Assert.IsTrue(r.medals[1].enabled);
                Vector3 first = r.medals[1].transform.position;
                Assert.AreEqual(104f, first.x, 1e-3f);
                Assert.AreEqual(5f, first.y, 1e-3f);
                Assert.AreEqual(5f, first.z, 1e-3f);
                Frames.Run(10, 0.05);
                Assert.AreEqual(0f, Vector3.Distance(kOrigin, r.medals[1].transform.position), 1e-3f);
                Assert.AreEqual("label 1", r.header.messageText.text, "the medal's label shows 0.4 s after it starts");
                float[] shown = RunNotingMedals(r, 0.05, 200);
                shown[1] = start;
                Assert.IsFalse(menu.resultSequenceRunning);
                Assert.AreEqual(1.1f, shown[2] - shown[1], 0.06f, "gold follows silver");
                Assert.AreEqual(1.1f, shown[4] - shown[2], 0.06f, "the bonus medal follows gold; the count medal was not earned");
                Assert.Greater(shown[0], shown[4], "bronze, earned before, only shows with the details");
                Assert.AreEqual("label 4", r.header.messageText.text);
                Assert.AreEqual(3, r.menu.selectedResult.rank);
                Finish();
            }
        }

        [Test]
        public void WithoutANewMedalTheLoopIsSkippedYetTheMarkerScalesAndTheHeaderShowsAfterThreeQuarters()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Result r = Furnish(scene, "2%0%0%5000%0%", "2%0%0%6000%0%", 2);
                MenuSystem menu = r.menu;
                r.bar.SetFraction(0.3f);
                menu.StartCoroutine(menu.PlayResultSequence());
                Assert.IsFalse(menu.resultSequenceRunning, "nothing to wait for");
                Assert.AreEqual(1f, Time.timeScale);
                Assert.IsTrue(menu.rewardOrigin.renderer.enabled);
                Assert.AreEqual(0f, menu.rewardOrigin.localScale.x, 1e-4f, "the marker grows from nothing");
                Assert.AreEqual("", r.header.titleText.text);
                Frames.Run(14, 0.05);
                Assert.AreEqual("", r.header.titleText.text, "before 0.75 s");
                Frames.Run(3, 0.05);
                Assert.AreNotEqual("", r.header.titleText.text, "after 0.75 s");
                Frames.Run(20, 0.05);
                Assert.AreEqual(new Vector3(20f, 1f, 20f), menu.rewardOrigin.localScale);
                Assert.AreEqual(0.3f, r.bar.GetFraction(), "the bar does not move");
                Assert.IsFalse(menu.packUnlocked);
                Assert.IsFalse(scene.list.calls.Contains("PlayUnlock"));
                Assert.IsTrue(scene.list.inputEnabled);
                Assert.IsTrue(r.gate.GetAllowA());
                Assert.AreEqual(9, PlayerPrefs.GetInt(MenuSystem.RatePromptCountdownKey, 0));
                Assert.AreEqual(Played, menu.lastPlayedLevelName);
                Finish();
            }
        }

        [Test]
        public void ReachingAThresholdFillsTheBarOpensAndRevealsThePackAndStartsTheNextBarWithTheRest()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                // Three of four before; this level makes five: one over the next pack's threshold.
                Result r = Furnish(scene, "", "1%0%0%5000%0%", 5);
                MenuSystem menu = r.menu;
                r.bar.SetFraction(0.75f);
                menu.StartCoroutine(menu.PlayResultSequence());
                List<float> fractions = new List<float>();
                bool revealedAfterTheSequence = false;
                for (int f = 0; f < 400; ++f)
                {
                    fractions.Add(r.bar.GetFraction());
                    if (scene.list.calls.Contains("PlayUnlock"))
                    {
                        revealedAfterTheSequence = !menu.resultSequenceRunning;
                        break;
                    }
                    Frames.Run(1, 0.02);
                }
                Assert.IsTrue(revealedAfterTheSequence, "the list reveals the pack once the sequence is over");
                Assert.IsTrue(menu.packUnlocked);
                Assert.IsFalse(r.pack2.locked);
                Assert.IsTrue(r.pack3.locked);
                int top = 0;
                for (int i = 1; i < fractions.Count; ++i)
                    if (fractions[i] > fractions[top])
                        top = i;
                // The last step (within 0.01 of full) and the next bar's first share a frame.
                Assert.GreaterOrEqual(fractions[top], 0.98f, "the bar fills");
                for (int i = 1; i <= top; ++i)
                    Assert.GreaterOrEqual(fractions[i], fractions[i - 1] - 1e-6f, "the bar only rises while it fills");
                Frames.Run(200, 0.02);
                // The one level over the threshold: one of the four towards the third pack.
                Assert.AreEqual(0.25f, r.bar.GetFraction(), 0.01f);
                Assert.AreEqual("1/4" + ProgressBar.ProgressSuffix, r.bar.progressText.text);
                Assert.IsTrue(scene.list.inputEnabled);
                Finish();
            }
        }

        [Test]
        public void TouchingDuringTheMedalsRunsThemThreeTimesFasterAndTheSpeedIsNormalAfter()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Result r = Furnish(scene, "", "3%0%0%5000%0%", 1);
                MenuSystem menu = r.menu;
                menu.StartCoroutine(menu.PlayResultSequence());
                float start = Time.realtimeSinceStartup;
                Frames.SetPointer(true, 10f, 10f);
                Frames.Run(1, 0.02);
                Assert.AreEqual(3f, Time.timeScale);
                float[] shown = RunNotingMedals(r, 0.02, 400);
                shown[0] = start;
                Assert.AreEqual(1.1f / 3f, shown[1] - shown[0], 0.05f, "silver follows bronze in a third of the time");
                Assert.AreEqual(1.1f / 3f, shown[2] - shown[1], 0.05f);
                Assert.IsFalse(menu.resultSequenceRunning);
                Assert.AreEqual(1f, Time.timeScale, "normal speed though the screen is still touched");
                Frames.Run(3, 0.02);
                Assert.AreEqual(1f, Time.timeScale);
                Finish();
            }
        }

        struct ReservedCase
        {
            public string level;
            public int tutorialDone;
            public bool tutorial;
            public int countdown;
            public ReservedCase(string level, int tutorialDone, bool tutorial, int countdown)
            {
                this.level = level;
                this.tutorialDone = tutorialDone;
                this.tutorial = tutorial;
                this.countdown = countdown;
            }
        }

        [Test]
        public void TheReservedLevelNeverCountsDownTheRatePromptAndBringsTheTutorialOnlyUntilItIsDone()
        {
            ReservedCase[] cases =
            {
                new ReservedCase(LevelHeader.SpecialLevelName, 0, true, 10),
                new ReservedCase(LevelHeader.SpecialLevelName, 1, false, 10),
                new ReservedCase(Played, 0, false, 9),
            };
            foreach (ReservedCase c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    Result r = Furnish(scene, "1%0%0%5000%0%", "1%0%0%5000%0%", 1);
                    MenuSystem menu = r.menu;
                    GameObject template = scene.Make("Tutorial template");
                    menu.tutorialPrefab = template;
                    PlayerPrefs.SetInt(GameNames.Preferences.TutorialDone, c.tutorialDone);
                    LevelInfo played = MenuScene.Level(c.level);
                    LevelController.CurrentLevel = played;
                    menu.StartCoroutine(menu.PlayResultSequence());
                    Frames.Run(2, 0.05);
                    string what = c.level + " with TutorialDone " + c.tutorialDone;
                    GameObject made = GameObject.Find("Tutorial template(Clone)");
                    Assert.AreEqual(c.tutorial, made != null, what);
                    Assert.AreEqual(c.tutorial, menu.tutorialShown, what);
                    Assert.AreEqual(!c.tutorial, r.gate.GetAllowA(), what + ": the tutorial keeps the taps until it releases them");
                    Assert.AreEqual(c.countdown, PlayerPrefs.GetInt(MenuSystem.RatePromptCountdownKey, 0), what);
                    Assert.AreEqual(c.level, menu.lastPlayedLevelName, what);
                    if (made != null)
                    {
                        Vector3 expected = menu.transform.position - 3f * menu.transform.forward;
                        Assert.AreEqual(0f, Vector3.Distance(expected, made.transform.position), 1e-4f, what);
                        Object.DestroyImmediate(made);
                    }
                    Finish();
                }
        }

        struct BarCase
        {
            public int threshold2, threshold3, completed;
            public bool lock2Anyway;
            public float top;
            public bool visible;
            public string text;
            public BarCase(int threshold2, int threshold3, bool lock2Anyway, int completed, float top, bool visible, string text)
            {
                this.threshold2 = threshold2;
                this.threshold3 = threshold3;
                this.lock2Anyway = lock2Anyway;
                this.completed = completed;
                this.top = top;
                this.visible = visible;
                this.text = text;
            }
        }

        [Test]
        public void TheUnlockBarIsFullNeverNotANumberWhenPacksShareAThreshold()
        {
            BarCase[] cases =
            {
                // The open pack and the next share threshold 0: nothing to measure, a full bar.
                new BarCase(0, 8, true, 0, 1f, true, null),
                // Both further packs open at 4: the bar fills and no locked pack is left.
                new BarCase(4, 4, false, 4, 1f, false, null),
                // Half way to the second pack.
                new BarCase(4, 8, false, 2, 0.5f, true, "2/4"),
            };
            foreach (BarCase c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    Result r = Furnish(scene, "", "", c.completed);
                    MenuSystem menu = r.menu;
                    r.pack2.threshold = c.threshold2;
                    r.pack3.threshold = c.threshold3;
                    r.pack2.locked = r.pack3.locked = true;
                    r.bar.SetVisible(true);
                    menu.StartCoroutine(menu.AnimateUnlockProgress());
                    float top = 0f;
                    for (int f = 0; f < 300; ++f)
                    {
                        float fraction = r.bar.GetFraction();
                        Assert.IsFalse(float.IsNaN(fraction) || float.IsInfinity(fraction), "frame " + f);
                        top = Mathf.Max(top, fraction);
                        Frames.Run(1, 0.02);
                    }
                    string what = "thresholds " + c.threshold2 + ", " + c.threshold3 + " at " + c.completed;
                    Assert.AreEqual(c.top, top, 0.011f, what);
                    Assert.AreEqual(c.visible, r.bar.progressText.renderer.enabled, what);
                    if (c.text != null)
                        Assert.AreEqual(c.text + ProgressBar.ProgressSuffix, r.bar.progressText.text, what);
                    Finish();
                }
        }

        [Test]
        public void PacksOpenWithoutABarAndAnEarlierUnlockIsNeverRevealedAgain()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Result r = Furnish(scene, "", "", 5);
                MenuSystem menu = r.menu;
                menu.progressBar = null;
                menu.StartCoroutine(menu.AnimateUnlockProgress());
                Assert.IsTrue(menu.packUnlocked);
                Assert.IsFalse(r.pack2.locked);
                menu.progressBar = r.bar;
                menu.StartCoroutine(menu.AnimateUnlockProgress());
                Frames.Run(200, 0.02);
                Assert.IsFalse(menu.packUnlocked, "nothing opened this time");
                Assert.AreEqual("1/4" + ProgressBar.ProgressSuffix, r.bar.progressText.text);
                Finish();
            }
        }

        [Test]
        public void TheBarCountsWholeStepsAsItEasesTowardsItsTarget()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Result r = Furnish(scene, "", "", 0);
                MenuSystem menu = r.menu;
                Frames.Run(2, 0.02);
                menu.StartCoroutine(menu.AnimateProgress(0.1f, 0.9f, 10));
                // The first step runs in the call: the same easing from the same start.
                float current = 0.1f, velocity = 0f;
                List<string> texts = new List<string>();
                for (int f = 0; f < 500 && 0.9f - current >= 0.01f; ++f)
                {
                    current = Mathf.SmoothDamp(current, 0.9f, ref velocity, 0.6f, Mathf.Infinity, 0.02f);
                    Assert.AreEqual(current, r.bar.GetFraction(), 1e-4f, "frame " + f);
                    int whole = Mathf.FloorToInt(r.bar.GetFraction() * 10f);
                    // The last step shows the target's count: checked after the loop.
                    if (whole != 1 && 0.9f - r.bar.GetFraction() >= 0.01f)
                        Assert.AreEqual(whole + "/10" + ProgressBar.ProgressSuffix, r.bar.progressText.text, "frame " + f);
                    if (r.bar.progressText.text != "" && (texts.Count == 0 || texts[texts.Count - 1] != r.bar.progressText.text))
                        texts.Add(r.bar.progressText.text);
                    Frames.Run(1, 0.02);
                }
                Assert.AreEqual("9/10" + ProgressBar.ProgressSuffix, r.bar.progressText.text);
                string[] expected = new string[8];
                for (int n = 2; n <= 9; ++n)
                    expected[n - 2] = n + "/10" + ProgressBar.ProgressSuffix;
                Assert.AreEqual(expected, texts.ToArray(), "every whole step on the way, once each");
                Finish();
            }
        }

        // The sequence's last step on a handheld: an interstitial when the ad test lets one show now
        // (another level than the one before, the interval passed, no tutorial), never on a desktop.
        [Test]
        public void AfterTheSequenceAHandheldShowsAnInterstitialOnlyWhenTheAdTestAllowsOne()
        {
            var cases = new[]
            {
                new { label = "a handheld, another level, 100 s since the last ad", platform = 8, last = "Other", ago = 100f, shown = true },
                new { label = "the same level as before", platform = 8, last = Played, ago = 100f, shown = false },
                new { label = "only 10 s since the last ad", platform = 8, last = "Other", ago = 10f, shown = false },
                new { label = "a desktop", platform = 2, last = "Other", ago = 100f, shown = false },
            };
            foreach (var c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, c.platform, false))
                using (AdServicesBed bed = new AdServicesBed())
                {
                    Result r = Furnish(scene, "2%0%0%5000%0%", "2%0%0%6000%0%", 2);
                    MenuSystem menu = r.menu;
                    bed.Provider(0);
                    bed.Make<InterstitialController>();
                    AdServiceCalls.TakeLines();
                    menu.lastPlayedLevelName = c.last;
                    float before = menu.lastInterstitialTime = Time.realtimeSinceStartup - c.ago;
                    menu.StartCoroutine(menu.PlayResultSequence());
                    Assert.IsFalse(menu.resultSequenceRunning, c.label);
                    string[] calls = AdServiceCalls.TakeLines();
                    if (c.shown)
                    {
                        CollectionAssert.AreEqual(new[] { "_adBurstShowInterstitial|LevelEnd" }, calls, c.label);
                        Assert.AreEqual(Time.realtimeSinceStartup, menu.lastInterstitialTime, 1e-3f, c.label);
                    }
                    else
                    {
                        CollectionAssert.IsEmpty(calls, c.label);
                        StringAssert.DoesNotContain("InterstitialController: after the level", Frames.WatchedMessages(), c.label);
                        Assert.AreEqual(before, menu.lastInterstitialTime, c.label);
                    }
                    Assert.AreEqual(Played, menu.lastPlayedLevelName, c.label + ": the level is remembered after the test");
                    Finish();
                }
        }

        [Test]
        public void TheViewGoesBlackInAThirdOfASecondOfRealTimeWhileThePlayIsPaused()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.Start();
                MenuSystem menu = scene.menu;
                menu.overlayMaterial = scene.Material(1f);
                Time.timeScale = 0f;
                menu.StartCoroutine(menu.FadeToBlack());
                Frames.Run(3, 0.05);
                Assert.AreEqual(0.45f, menu.overlayMaterial.color.a, 0.16f);
                Frames.Run(3, 0.05);
                Assert.AreEqual(0.9f, menu.overlayMaterial.color.a, 0.16f);
                Assert.Less(menu.overlayMaterial.color.a, 1f);
                Frames.Run(2, 0.05);
                Assert.AreEqual(new Color(0f, 0f, 0f, 1f), menu.overlayMaterial.color);
                Time.timeScale = 1f;
            }
        }

        [Test]
        public void ParkedChildrenSlideBackInRealTimeAndTheLevelPanelComesInBeforeTheListFadesIn()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.Start();
                MenuSystem menu = scene.menu;
                Transform listPanel = scene.Make(GameNames.Objects.ListPanel).transform;
                Transform levelPanel = scene.Make(GameNames.Objects.LevelPanel).transform;
                menu.restPoses = new[]
                {
                    new PositionRecord(new Vector3(1f, 2f, 0f), listPanel),
                    new PositionRecord(new Vector3(-3f, 0f, 1f), levelPanel),
                };
                menu.slideOffsets = new[] { new PositionRecord(new Vector3(0f, -30f, 0f), listPanel) };
                listPanel.localPosition = new Vector3(1f, 2f, 0f);
                menu.HideMenuChildren();
                Assert.AreEqual(new Vector3(1f, -28f, 0f), listPanel.localPosition);

                Time.timeScale = 0f;
                menu.SlideChildToRest(GameNames.Objects.ListPanel, 0.5f);
                Frames.Run(3, 0.05);
                Assert.Greater(listPanel.localPosition.y, -28f, "moving while paused");
                Assert.Less(listPanel.localPosition.y, 2f);
                Frames.Run(10, 0.05);
                Assert.AreEqual(0f, Vector3.Distance(new Vector3(1f, 2f, 0f), listPanel.localPosition), 1e-4f);
                Frames.WatchLog();
                menu.SlideChildToRest("Nowhere", 0.5f);
                StringAssert.Contains("'Nowhere'", Frames.WatchedMessages());
                Frames.UnwatchLog();
                menu.LiftListPanel(0.5f);
                Frames.Run(12, 0.05);
                Assert.AreEqual(11.5f, listPanel.localPosition.y, 1e-4f);
                Time.timeScale = 1f;

                menu.slideCurve = AnimationCurve.Linear(0f, 0f, 1f, 1f);
                levelPanel.localPosition = new Vector3(-3f, 0f, 1f);
                menu.StartCoroutine(menu.SlideInLevelPanel());
                Assert.AreEqual(3f, levelPanel.localPosition.x, 0.31f, "from six to the side");
                Frames.Run(10, 0.05);
                Assert.AreEqual(0f, levelPanel.localPosition.x, 0.35f, "half way after half a second");
                Assert.IsFalse(scene.list.calls.Contains("FadeIn"));
                Frames.Run(12, 0.05);
                Assert.AreEqual(new Vector3(-3f, 0f, 1f), levelPanel.localPosition);
                Assert.IsTrue(scene.list.calls.Contains("FadeIn"));
            }
        }
    }
}

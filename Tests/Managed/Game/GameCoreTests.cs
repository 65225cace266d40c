using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // Runs a coroutine of the game's and says when it ended.
    public class CoroutineProbe : MonoBehaviour
    {
        public bool done;

        public void Begin(IEnumerator inner) { StartCoroutine(Wrap(inner)); }

        IEnumerator Wrap(IEnumerator inner)
        {
            yield return StartCoroutine(inner);
            done = true;
        }
    }

    // Device and aspect codes from the screen and the platform, and the tag texts.
    [TestFixture]
    public class DeviceInfoTests
    {
        const int kHostWidth = 64, kHostHeight = 48;

        static void Forget()
        {
            const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Static;
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, false);
            typeof(DeviceInfo).GetField("s_DeviceType", flags).SetValue(null, 0);
        }

        [TearDown]
        public void TearDown()
        {
            Frames.SetScreen(kHostWidth, kHostHeight);
            Frames.SetDevice(8, "iPad3,4");
            Forget();
        }

        struct Case
        {
            public int platform, width, height, type, aspect;
            public Case(int platform, int width, int height, int type, int aspect)
            {
                this.platform = platform; this.width = width; this.height = height; this.type = type; this.aspect = aspect;
            }
        }

        [Test]
        public void ScreensAndPlatformsGiveTheirTypeAndAspect()
        {
            Case[] cases =
            {
                new Case(8, 1024, 768, 3, 43),
                new Case(8, 2048, 1536, 3, 43),
                new Case(8, 768, 1024, 3, 43),     // portrait iPad: width alone decides
                new Case(8, 640, 960, 4, 43),      // 0.667 is nearest 4/3
                new Case(8, 960, 640, 4, 32),
                new Case(8, 640, 480, 1, 43),      // no rule matches
                new Case(8, 480, 320, 1, 32),
                new Case(8, 1136, 640, 7, 169),    // 1.775
                new Case(2, 1280, 720, 5, 169),    // the desktop profile
                new Case(11, 1280, 800, 6, 1610),
                new Case(3, 1024, 768, 2, 43),
                new Case(5, 1024, 768, 2, 43),
            };
            foreach (Case c in cases)
            {
                Forget();
                Frames.SetDevice(c.platform, "iPad3,4");
                Frames.SetScreen(c.width, c.height);
                string what = c.platform + " " + c.width + "x" + c.height;
                Assert.AreEqual(c.type, DeviceInfo.GetDeviceType(), what);
                Assert.AreEqual(c.aspect, AspectRatio.GetAspectCode(), what);
                Assert.AreEqual(c.width == 2048, DeviceInfo.IsRetinaIPad(), what);
                Assert.AreEqual(c.type == 7, DeviceInfo.Is16By9(), what);
                Assert.AreEqual(c.type == 3, DeviceInfo.Is4By3(), what);
                Assert.AreEqual(c.type == 1 || c.type == 4, DeviceInfo.Is3By2(), what);
                Assert.AreEqual(c.type != 2 && c.type != 5, DeviceInfo.IsMobile(), what);
            }
        }

        [Test]
        public void TheGenerationDecidesNewAndOldDevices()
        {
            string[] models = { "iPad3,4", "iPad3,3", "iPad1,1", "iPhone5,2", "iPod5,1", "iPhone3,1" };
            bool[] isNew = { true, false, false, true, true, false };
            bool[] isOld = { false, false, true, false, false, true };
            for (int i = 0; i < models.Length; ++i)
            {
                Forget();
                Frames.SetDevice(8, models[i]);
                Frames.SetScreen(2048, 1536);
                Assert.AreEqual(isNew[i], DeviceInfo.IsNewDevice(), models[i]);
                Assert.AreEqual(isOld[i], DeviceInfo.IsOldDevice(), models[i]);
            }
            // Off the handheld family neither holds.
            Forget();
            Frames.SetDevice(2, "iPad3,4");
            Assert.IsFalse(DeviceInfo.IsNewDevice());
        }

        [Test]
        public void TheFirstCallFixesTheTypeButNotTheAspect()
        {
            Forget();
            Frames.SetDevice(8, "iPad3,4");
            Frames.SetScreen(1024, 768);
            Assert.AreEqual(3, DeviceInfo.GetDeviceType());
            Frames.SetScreen(1136, 640);
            Assert.AreEqual(3, DeviceInfo.GetDeviceType());
            Assert.IsFalse(DeviceInfo.IsTallIPhone());
            Assert.AreEqual(169, AspectRatio.GetAspectCode());
        }

        [Test]
        public void RatiosOutsideTheWindowsTakeTheNearestEntry()
        {
            int[] widths = { 168, 170, 120, 200, 150, 160 };
            int[] codes = { 53, 1710, 43, 169, 32, 1610 };
            for (int i = 0; i < widths.Length; ++i)
            {
                Frames.SetScreen(widths[i], 100);
                Assert.AreEqual(codes[i], AspectRatio.GetAspectCode(), widths[i] + "/100");
            }
            Assert.AreEqual(43, AspectRatio.GetNearestAspectCode(1.2f));
            Assert.AreEqual(169, AspectRatio.GetNearestAspectCode(2.0f));
            // The nearest step never answers 53 or 1710.
            Assert.AreEqual(1610, AspectRatio.GetNearestAspectCode(5f / 3f));
        }

        [Test]
        public void TagTextsIndentByDoublingAndCutBetweenTags()
        {
            string unit = TagText.Indent(1);
            Assert.IsNotEmpty(unit);
            Assert.AreEqual(unit, TagText.Indent(0));
            Assert.AreEqual(unit + unit + unit + unit, TagText.Indent(3));
            Assert.AreEqual(unit + unit + "<a>", TagText.IndentedOpenTag("a", 2));
            Assert.AreEqual("xy", TagText.GetTagContent("k" + TagText.OpenTag("a") + "xy" + TagText.CloseTag("a") + "z", "a"));
            Assert.AreEqual("", TagText.GetTagContent(TagText.OpenTag("a") + TagText.CloseTag("a"), "a"));
            Assert.AreNotEqual(TagText.OpenTag("a"), TagText.CloseTag("a"));
        }
    }

    // The layer table, the draw bag and the axis masks.
    [TestFixture]
    public class SmallTypesTests
    {
        [Test]
        public void LayersAreLookedUpByTheirNamesAndAMissingNameIsMinusOne()
        {
            // The project's layer table, less one name. Layers reads the table when it is first
            // touched, which an earlier test may have done: its initialiser runs again here.
            string[] names = { "SwitchedOn", "Spare2", "Truck", "Ground", null, "Passenger", "SwitchedOff",
                               "GroundB", "GroundC", "Wheel", "Spare11", "EditorPick", "EditorOnly" };
            Frames.ClearLayers();
            try
            {
                for (int i = 0; i < names.Length; ++i)
                    if (names[i] != null)
                        Frames.RegisterLayer(8 + i, names[i]);
                typeof(Layers).TypeInitializer.Invoke(null, null);
                int[] fields = { Layers.SwitchedOn, Layers.Spare2, Layers.Truck, Layers.Ground, Layers.Spare5, Layers.Passenger,
                                 Layers.SwitchedOff, Layers.GroundB, Layers.GroundC, Layers.Wheel, Layers.Spare11,
                                 Layers.EditorPick, Layers.EditorOnly };
                for (int i = 0; i < fields.Length; ++i)
                    Assert.AreEqual(names[i] == null ? -1 : 8 + i, fields[i], "field " + i);
                Assert.AreEqual(19, Layers.EditorPick);
                Assert.AreEqual(20, Layers.EditorOnly);
            }
            finally
            {
                // Later tests find the table as it was and Layers as the game has it, read from
                // the whole project table.
                Frames.ClearLayers();
                names[4] = "Spare5";
                for (int i = 0; i < names.Length; ++i)
                    Frames.RegisterLayer(8 + i, names[i]);
                typeof(Layers).TypeInitializer.Invoke(null, null);
                Frames.RestoreLayers();
            }
        }

        [Test]
        public void ABagNeverRepeatsWithinAPassNorAcrossTheSeam()
        {
            RandomBag<string> one = new RandomBag<string>(new List<string> { "a" });
            for (int i = 0; i < 5; ++i)
                Assert.AreEqual("a", one.Next());

            RandomBag<string> three = new RandomBag<string>(new List<string> { "a", "b", "c" });
            for (int pass = 0; pass < 50; ++pass)
            {
                HashSet<string> seen = new HashSet<string>();
                for (int i = 0; i < 3; ++i)
                    Assert.IsTrue(seen.Add(three.Next()), "pass " + pass + " order " + three.ToText());
            }

            RandomBag<int> two = new RandomBag<int>(new List<int> { 1, 2 });
            int previous = 0;
            for (int pass = 0; pass < 50; ++pass)
            {
                int first = two.Next();
                Assert.AreNotEqual(previous, first, "pass " + pass);
                previous = two.Next();
            }
        }

        [Test]
        public void LastIsTheDefaultAfterResetAndTheDrawnItemOtherwise()
        {
            RandomBag<string> bag = new RandomBag<string>(new List<string> { "a", "b", "c" });
            string drawn = bag.Next();
            Assert.AreEqual(drawn, bag.Last());
            bag.Reset();
            Assert.IsNull(bag.Last());
            Assert.IsFalse(bag.IsEmpty());
            Assert.IsTrue(bag.ToText().EndsWith(","));

            RandomBag<string> empty = new RandomBag<string>(new List<string>());
            Assert.IsNull(empty.TryNext());
            Assert.IsNull(empty.Last());
        }

        [Test]
        public void AxisMasksKeepOrZeroComponents()
        {
            Assert.AreEqual(new Vector3(2, 0, 4), AxisMask3.Scale(new Vector3(2, 3, 4), new AxisMask3(1, 0, 1)));
            Assert.AreEqual(new Vector2(0, 5), AxisMask2.Scale(7, 5, new AxisMask2(0, 1)));
        }
    }

    // Time scale with its fixed step, the utilities and their waits.
    [TestFixture]
    public class TimeScaleAndGameUtilTests
    {
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown()
        {
            TimeScaleControl.ResetTimeScale();
            m_Scene.Dispose();
        }

        [Test]
        public void TheFixedStepFollowsTheTimeScale()
        {
            // Not approximately 0 by the engine's test, but a step of 2.5e-9 s: time stands, and
            // the step sits on the engine's floor.
            TimeScaleControl.SetTimeScale(0.0000001f);
            Assert.Less(Time.timeScale, 1e-6f);
            Assert.AreEqual(0.0001f, Time.fixedDeltaTime, 1e-7f);
            TimeScaleControl.SetTimeScale(0.25f);
            TimeScaleControl.SetTimeScale(0f);
            Assert.AreEqual(0f, Time.timeScale);
            Assert.AreEqual(0.0001f, Time.fixedDeltaTime, 1e-7f);
            TimeScaleControl.SetTimeScale(0.25f);
            Assert.AreEqual(0.25f, Time.timeScale);
            Assert.AreEqual(0.00625f, Time.fixedDeltaTime, 1e-7f);
            TimeScaleControl.SetTimeScale(0.5f);
            Assert.AreEqual(0.0125f, Time.fixedDeltaTime, 1e-7f);
            TimeScaleControl.Pause();
            Assert.AreEqual(0f, Time.timeScale);
            Assert.AreEqual(0.0125f, Time.fixedDeltaTime, 1e-7f);
            TimeScaleControl.ResetTimeScale();
            Assert.AreEqual(1f, Time.timeScale);
            Assert.AreEqual(0.025f, Time.fixedDeltaTime, 1e-7f);
        }

        [Test]
        public void VectorsParseInTheInvariantCultureAndAWrongCountLogsAndGivesZero()
        {
            Assert.AreEqual(new Vector3(1, 2, 3), GameUtil.ParseVector3("1,2,3"));
            Assert.AreEqual(new Vector3(1.5f, 2, -3.25f), GameUtil.ParseVector3("1.5,2,-3.25"));
            Assert.AreEqual(new Vector2(0.5f, 4), GameUtil.ParseVector2("0.5,4"));
            string[] wrong = { "1,2", "1,2,3,4", "" };
            foreach (string text in wrong)
            {
                Frames.WatchLog();
                Assert.AreEqual(Vector3.zero, GameUtil.ParseVector3(text), text);
                StringAssert.Contains("'" + text + "'", Frames.WatchedMessages(), text);
                Frames.UnwatchLog();
            }
            Assert.Throws<System.FormatException>(() => GameUtil.ParseVector3("1,x,3"));
        }

        [Test]
        public void ThePageScriptIsOnlyLogged()
        {
            Frames.WatchLog();
            GameUtil.CallPageScript("alert('hi')");
            string log = Frames.WatchedMessages();
            StringAssert.Contains("External Call:", log);
            StringAssert.Contains("alert('hi')", log);
            Assert.AreEqual(0, Frames.WatchedErrors());
        }

        [Test]
        public void TheScreenRectOfBoundsIsPositiveWhateverTheCornerOrder()
        {
            GameObject holder = m_Scene.Make("camera");
            Camera camera = (Camera)holder.AddComponent(typeof(Camera));
            Bounds bounds = new Bounds(new Vector3(0, 0, 10), new Vector3(2, 2, 2));
            float[] rolls = { 0, 90, 180, 270 };
            foreach (float roll in rolls)
            {
                holder.transform.rotation = Quaternion.Euler(0, 0, roll);
                Vector3 a = camera.WorldToScreenPoint(bounds.min), b = camera.WorldToScreenPoint(bounds.max);
                Rect rect = GameUtil.GetScreenRectOfBounds(bounds, camera);
                Assert.Greater(rect.width, 0f, "roll " + roll);
                Assert.Greater(rect.height, 0f, "roll " + roll);
                Assert.AreEqual(System.Math.Min(a.x, b.x), rect.x, 1e-3, "roll " + roll);
                Assert.AreEqual(Screen.height - System.Math.Max(a.y, b.y), rect.y, 1e-3, "roll " + roll);
            }
        }

        [Test]
        public void ChildSearchesAndRootWalksStayOnTheirLevel()
        {
            GameObject parent = m_Scene.Make("parent");
            GameObject tagged = m_Scene.Make("tagged"), plain = m_Scene.Make("plain"), grandchild = m_Scene.Make("grandchild");
            Frames.RegisterTag(0, "Untagged");
            Frames.RegisterTag(20000, "Marked");
            tagged.tag = "Marked";
            grandchild.tag = "Marked";
            tagged.transform.parent = parent.transform;
            plain.transform.parent = parent.transform;
            grandchild.transform.parent = plain.transform;
            List<GameObject> found = GameUtil.FindChildrenWithTag(parent.transform, "Marked");
            Assert.AreEqual(1, found.Count);
            Assert.AreSame(tagged, found[0]);
            Assert.AreEqual(1, GameUtil.FindChildrenCompareTag(parent.transform, "Marked").Count);

            Assert.AreSame(parent.transform, GameUtil.GetRootTransform(grandchild.transform, null));
            Assert.AreSame(parent.transform, GameUtil.GetRootTransform(parent.transform, null));
            Assert.AreSame(plain.transform, GameUtil.GetRootTransform(grandchild.transform, parent.transform));
            Assert.IsNull(GameUtil.GetRootTransform(parent.transform, tagged.transform));
        }

        [Test]
        public void SortsAreStableAndAscending()
        {
            CollectionAssert.AreEqual(new float[] { -1, 0, 2, 3, 3 }, GameUtil.SortFloats(new float[] { 3, 0, -1, 3, 2 }));
            Vector2[] pairs = { new Vector2(2, 0), new Vector2(1, 1), new Vector2(2, 2), new Vector2(1, 3) };
            GameUtil.SortPairsByFirst(pairs);
            CollectionAssert.AreEqual(new[] { new Vector2(1, 1), new Vector2(1, 3), new Vector2(2, 0), new Vector2(2, 2) }, pairs);
        }

        CoroutineProbe Probe() { return (CoroutineProbe)m_Scene.Make("probe").AddComponent(typeof(CoroutineProbe)); }

        [Test]
        public void WaitRealtimeEndsWhilePaused()
        {
            TimeScaleControl.Pause();
            CoroutineProbe probe = Probe();
            probe.Begin(GameUtil.WaitRealtime(3));
            Frames.Run(5, 0.5);
            Assert.IsFalse(probe.done);
            Frames.Run(3, 0.5);
            Assert.IsTrue(probe.done);
        }

        [Test]
        public void WaitUnscaledTakesTheScaleOutAndGainsNothingWhenStopped()
        {
            // Its first step counts the frame time of the frame it starts in: 0.1 s unscaled.
            TimeScaleControl.SetTimeScale(0.5f);
            Frames.Run(1, 0.1);
            CoroutineProbe half = Probe();
            half.Begin(GameUtil.WaitUnscaled(1));
            Frames.Run(7, 0.1);
            Assert.IsFalse(half.done);
            Frames.Run(4, 0.1);
            Assert.IsTrue(half.done);

            TimeScaleControl.Pause();
            Frames.Run(1, 0.1);
            CoroutineProbe stopped = Probe();
            stopped.Begin(GameUtil.WaitUnscaled(1));
            Frames.Run(20, 0.5);
            Assert.IsFalse(stopped.done);
        }

        struct PromptCase
        {
            public string what;
            public int offSwitch;       // which of the three switches is set (-1: none)
            public int offValue;
            public bool blocked;        // the menu's own block
            public string level;        // the current level's name (null: no level)
            public string remembered;   // the level the menu remembers
            public float since;         // real seconds since the menu's remembered moment
            public bool due;
            public PromptCase(string what, int offSwitch, int offValue, bool blocked, string level, string remembered,
                              float since, bool due)
            {
                this.what = what; this.offSwitch = offSwitch; this.offValue = offValue; this.blocked = blocked;
                this.level = level; this.remembered = remembered; this.since = since; this.due = due;
            }
        }

        static readonly string[] s_PromptSwitches =
        {
            GameNames.Preferences.MenuPromptOffA, GameNames.Preferences.MenuPromptOffB, GameNames.Preferences.MenuPromptOffC,
        };

        // A level record with the given name, set on the record's own name member when it has one.
        static LevelInfo Level(string name)
        {
            LevelInfo level = new LevelInfo();
            level.name = name;
            return level;
        }

        [Test]
        public void TheMenuPromptIsDueOnlyForAnotherLevelOnceTheIntervalHasPassed()
        {
            PromptCase[] cases =
            {
                new PromptCase("the interval has passed", -1, 0, false, "Level02", "Level03", 71, true),
                new PromptCase("the interval has not passed", -1, 0, false, "Level02", "Level03", 69, false),
                new PromptCase("the first switch is on", 0, 1, false, "Level02", "Level03", 71, false),
                new PromptCase("the second switch is on", 1, 1, false, "Level02", "Level03", 71, false),
                new PromptCase("the third switch is on", 2, 5, false, "Level02", "Level03", 71, false),
                new PromptCase("a switch at or below 0 is off", 1, -1, false, "Level02", "Level03", 71, true),
                new PromptCase("the menu blocks it", -1, 0, true, "Level02", "Level03", 71, false),
                new PromptCase("no level", -1, 0, false, null, "Level03", 71, false),
                new PromptCase("the level the menu remembers", -1, 0, false, "Level02", "Level02", 71, false),
            };
            MenuSystem menu = (MenuSystem)m_Scene.Make("menu").AddComponent(typeof(MenuSystem));
            try
            {
                foreach (PromptCase c in cases)
                {
                    foreach (string key in s_PromptSwitches)
                        PlayerPrefs.DeleteKey(key);
                    if (c.offSwitch >= 0)
                        PlayerPrefs.SetInt(s_PromptSwitches[c.offSwitch], c.offValue);
                    MenuSystem.instance = menu;
                    menu.tutorialShown = c.blocked;
                    menu.lastPlayedLevelName = c.remembered;
                    menu.interstitialInterval = 70;
                    menu.lastInterstitialTime = Time.realtimeSinceStartup - c.since;
                    LevelController.CurrentLevel = c.level == null ? null : Level(c.level);
                    Frames.WatchLog();
                    Assert.AreEqual(c.due, GameUtil.IsMenuPromptDue(), c.what);
                    StringAssert.Contains("Menu prompt due: " + (c.due ? "yes" : "no"), Frames.WatchedMessages(), c.what);
                    Frames.UnwatchLog();
                }

                // Without a menu there is nothing to prompt from.
                MenuSystem.instance = null;
                LevelController.CurrentLevel = Level("Level02");
                Assert.IsFalse(GameUtil.IsMenuPromptDue());
            }
            finally
            {
                foreach (string key in s_PromptSwitches)
                    PlayerPrefs.DeleteKey(key);
                MenuSystem.instance = null;
                LevelController.CurrentLevel = null;
            }
        }

        [Test]
        public void StreamProgressWritesThePlaySceneProgressInTheInvariantCulture()
        {
            StreamProgress progress = (StreamProgress)m_Scene.Make("progress").AddComponent(typeof(StreamProgress));
            string initial = progress.text;
            Frames.Run(1, 0.1);
            // Nothing streams here: every scene is in, so the play scene's progress is 1.
            Assert.AreNotEqual(initial, progress.text);
            Assert.AreEqual("1", progress.text);
        }
    }

    // The notifier and the sound pool: singletons found or made once.
    [TestFixture]
    public class SingletonTests
    {
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown() { m_Scene.Dispose(); }

        [Test]
        public void ASecondNotifierRemovesItselfAndTheFirstStays()
        {
            GameObject first = m_Scene.Make("first");
            first.AddComponent(typeof(GlobalNotifier));
            GameObject second = m_Scene.Make("second");
            second.AddComponent(typeof(GlobalNotifier));
            Frames.Run(1, 0.1);
            Assert.IsTrue(first);
            Assert.IsFalse(second);
            Assert.AreSame(first.GetComponent(typeof(GlobalNotifier)), GlobalNotifier.Instance);
        }

        [Test]
        public void TheNotifierIsMadeOnceOnFirstUse()
        {
            GlobalNotifier made = GlobalNotifier.Instance;
            Assert.IsTrue(made);
            m_Scene.Adopt(made.gameObject);
            Assert.AreSame(made, GlobalNotifier.Instance);
            Frames.Run(1, 0.1);
            Assert.AreEqual(1, Object.FindObjectsOfType(typeof(GlobalNotifier)).Length);

            // A handler added twice is called twice; each removal takes one of them away.
            int calls = 0;
            GlobalNotifier.NotifiedHandler handler = () => ++calls;
            made.Notified += handler;
            Raise(made);
            Assert.AreEqual(1, calls);
            made.Notified += handler;
            Raise(made);
            Assert.AreEqual(3, calls);
            made.Notified -= handler;
            Raise(made);
            Assert.AreEqual(4, calls);
            made.Notified -= handler;
            Raise(made);
            Assert.AreEqual(4, calls);
            Assert.IsNull(Subscribers(made));
        }

        // Nothing in the game raises the event; the tests call its subscribers as raising it would.
        static GlobalNotifier.NotifiedHandler Subscribers(GlobalNotifier notifier)
        {
            FieldInfo field = typeof(GlobalNotifier).GetField("Notified", BindingFlags.NonPublic | BindingFlags.Instance);
            return (GlobalNotifier.NotifiedHandler)field.GetValue(notifier);
        }

        static void Raise(GlobalNotifier notifier)
        {
            GlobalNotifier.NotifiedHandler subscribers = Subscribers(notifier);
            if (subscribers != null)
                subscribers();
        }

        [Test]
        public void PlaysOfOneFrameTakeTwoSourcesAndAFreedSourceComesBackPlain()
        {
            SoundManager sounds = SoundManager.Instance;
            m_Scene.Adopt(sounds.gameObject);
            Assert.AreEqual(0, sounds.pool.Count);
            AudioClip clip = AudioClip.Create("short", 441, 1, 44100, false, false);
            sounds.Play(clip, 1f, 2f);
            sounds.Play(clip);
            Assert.AreEqual(2, sounds.pool.Count);
            Assert.AreNotSame(sounds.pool[0], sounds.pool[1]);
            Assert.AreEqual(2f, sounds.pool[0].pitch);
            foreach (AudioSource source in sounds.pool)
                m_Scene.Adopt(source.gameObject);

            // Both done: the first source serves the next plain play at pitch 1.
            foreach (AudioSource source in sounds.pool)
                source.Stop();
            Frames.Run(1, 0.1);
            AudioSource again = sounds.PlayClip(clip, false, 1f, 1f);
            Assert.AreSame(sounds.pool[0], again);
            Assert.AreEqual(1f, again.pitch);
            Assert.AreEqual(2, sounds.pool.Count);
            Assert.AreSame(sounds, SoundManager.Instance);
        }

        [Test]
        public void ALaterSoundManagerRemovesOnlyItsComponent()
        {
            SoundManager first = SoundManager.Instance;
            m_Scene.Adopt(first.gameObject);
            GameObject other = m_Scene.Make("other");
            other.AddComponent(typeof(SoundManager));
            Frames.Run(1, 0.1);
            Assert.IsTrue(other);
            Assert.IsNull(other.GetComponent(typeof(SoundManager)));
            Assert.AreSame(first, SoundManager.Instance);
        }
    }

    // Statistics in the preferences and the banner's queue.
    [TestFixture]
    public class GameStatsTests
    {
        TweenScene m_Scene;
        GameStats m_Stats;

        // Every key the statistics write.
        static void Clear()
        {
            for (int value = 0; value <= (int)AchievementTypes.OnlineUsed; ++value)
                PlayerPrefs.DeleteKey(((AchievementTypes)value).ToString());
            PlayerPrefs.DeleteKey(GameNames.Preferences.PendingTextA);
            PlayerPrefs.DeleteKey(GameNames.Preferences.PendingTextB);
        }

        [SetUp]
        public void SetUp()
        {
            m_Scene = new TweenScene();
            Clear();
            // The statistics are off in the editor; whatever scene an earlier test left named,
            // these run in the play scene.
            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
            m_Stats = (GameStats)m_Scene.Make("banner").AddComponent(typeof(GameStats));
            Frames.Run(1, 0.1);
        }

        [TearDown]
        public void TearDown()
        {
            Clear();
            m_Scene.Dispose();
        }

        static int Stored(AchievementTypes type) { return PlayerPrefs.GetInt(type.ToString(), 0); }
        static string Names() { return PlayerPrefs.GetString(GameNames.Preferences.PendingTextA, ""); }
        static string Values() { return PlayerPrefs.GetString(GameNames.Preferences.PendingTextB, ""); }

        [Test]
        public void AValueNotAboveTheBestChangesNothing()
        {
            PlayerPrefs.SetInt(AchievementTypes.LongestWheelie.ToString(), 150);
            m_Stats.RecordStat(AchievementTypes.LongestWheelie, 150);
            m_Stats.RecordStat(AchievementTypes.LongestWheelie, 120);
            Assert.AreEqual(150, Stored(AchievementTypes.LongestWheelie));
            Assert.IsFalse(m_Stats.showing);
            Assert.AreEqual("", Names());
        }

        [Test]
        public void ANewBestIsStoredPendingOnceAndShown()
        {
            m_Stats.RecordStat(AchievementTypes.LongestWheelie, 150);
            Assert.IsTrue(m_Stats.showing);
            m_Stats.RecordStat(AchievementTypes.LongestWheelie, 200);
            Assert.AreEqual(200, Stored(AchievementTypes.LongestWheelie));
            Assert.AreEqual("%LongestWheelie", Names());
            Assert.AreEqual("%150", Values());
            Assert.AreEqual(new List<AchievementTypes> { AchievementTypes.LongestWheelie }, m_Stats.queue);

            GameStats.ResetAll();
            Assert.AreEqual(0, Stored(AchievementTypes.LongestWheelie));
            Assert.AreEqual("%LongestWheelie", Names());
            m_Stats.RecordStat(AchievementTypes.LongestWheelie, 101);
            Assert.AreEqual("%LongestWheelie", Names());
            Assert.AreEqual("%150", Values());
        }

        [Test]
        public void QueuedValuesComeOutLastFirstOnceTheBannerIsDone()
        {
            m_Stats.RecordStat(AchievementTypes.FullFlip, 1);
            AchievementTypes[] queued = { AchievementTypes.ReBoarded, AchievementTypes.Levels50, AchievementTypes.SpecialLevel };
            foreach (AchievementTypes type in queued)
                m_Stats.RecordStat(type, 1);
            m_Stats.RecordStat(AchievementTypes.Levels50, 2);
            Assert.AreEqual(new List<AchievementTypes>(queued), m_Stats.queue);

            List<AchievementTypes> served = new List<AchievementTypes>();
            for (int frame = 0; frame < 300 && served.Count < 3; ++frame)
            {
                List<AchievementTypes> before = new List<AchievementTypes>(m_Stats.queue);
                Frames.Run(1, 0.1);
                foreach (AchievementTypes type in before)
                    if (!m_Stats.queue.Contains(type))
                        served.Add(type);
            }
            CollectionAssert.AreEqual(new[] { AchievementTypes.SpecialLevel, AchievementTypes.Levels50, AchievementTypes.ReBoarded }, served);
        }

        [Test]
        public void InTheEditorSceneOnlyTheEditorsOwnAchievementsCount()
        {
            Frames.SetLoadedLevelName(GameNames.Scenes.Editor);
            Assert.IsTrue(GameUtil.IsEditorScene());
            m_Stats.RecordStat(AchievementTypes.FullFlip, 1);
            m_Stats.UpdateStat(AchievementTypes.PassengersDelivered, 1, 0);
            Assert.AreEqual(0, Stored(AchievementTypes.FullFlip));
            Assert.AreEqual(0, Stored(AchievementTypes.PassengersDelivered));
            Assert.IsFalse(m_Stats.showing);
            m_Stats.RecordStat(AchievementTypes.EditorUsed, 1);
            Assert.AreEqual(1, Stored(AchievementTypes.EditorUsed));
            Assert.IsTrue(m_Stats.showing);
            Assert.AreEqual("%EditorUsed", Names());

            Frames.SetLoadedLevelName(GameNames.Scenes.Play);
            Assert.IsFalse(GameUtil.IsEditorScene());
            Assert.IsTrue(GameUtil.IsSceneA());
        }

        [Test]
        public void TheTenthPassengerRecordsItsMilestone()
        {
            PlayerPrefs.SetInt(AchievementTypes.PassengersDelivered.ToString(), 9);
            m_Stats.UpdateStat(AchievementTypes.PassengersDelivered, 1, 0);
            Assert.AreEqual(10, Stored(AchievementTypes.PassengersDelivered));
            Assert.AreEqual(1, Stored(AchievementTypes.Delivered10));
            Assert.AreEqual("%Delivered10", Names());
            m_Stats.UpdateStat(AchievementTypes.PassengersDelivered, 1, 1);
            m_Stats.UpdateStat(AchievementTypes.PassengersDelivered, 1, 0);
            Assert.AreEqual("%Delivered10", Names());

            Frames.WatchLog();
            m_Stats.UpdateStat(AchievementTypes.PassengersDelivered, 5, 7);
            Assert.AreEqual(10, Stored(AchievementTypes.PassengersDelivered));
            StringAssert.Contains("mode 7", Frames.WatchedMessages());
        }
    }
}

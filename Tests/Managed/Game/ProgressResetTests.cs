using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The reset to the first-run state: results of the built-in levels, every stored level, the
    // first-run preferences and the statistics.
    [TestFixture]
    public class ProgressResetTests
    {
        // The first-run state, written out here on its own: key, int value or text.
        static readonly object[] kFirstRun =
        {
            GameNames.Preferences.LevelsUnlocked, 0,
            GameNames.Preferences.ExtraFlagA, 0,
            GameNames.Preferences.MenuStateText, "",
            GameNames.Preferences.GameCenterEnabled, 1,
            GameNames.Preferences.ExtraFlagB, "iOS",
            GameNames.Preferences.GameCenterSecondSwitch, 1,
            GameNames.Preferences.AllUnlocked, 0,
            GameNames.Preferences.EditorOnceFlag, 0,
            GameNames.Preferences.ExtraFlagC, 0,
            GameNames.Preferences.ExtraText, "",
            GameNames.Preferences.LevelOnceFlag, 0,
            GameNames.Preferences.PopupOnceFlag, 0,
            GameNames.Preferences.RatePromptCounter, 20,
            GameNames.Preferences.RatePromptFlagA, 0,
            GameNames.Preferences.RatePromptFlagB, 0,
            GameNames.Preferences.LevelListCounter, 0,
            GameNames.Preferences.TutorialDone, 0,
            GameNames.Preferences.MenuOnceFlag, 0,
            GameNames.Preferences.PendingTextA, "",
            GameNames.Preferences.PendingTextB, "",
            GameNames.Preferences.ListOnceFlag, 0,
            GameNames.Preferences.RatingHintSeen, 0,
        };

        static void OwnAll(MenuScene scene)
        {
            for (int i = 0; i < kFirstRun.Length; i += 2)
                scene.Own((string)kFirstRun[i]);
            for (int type = 0; type <= (int)AchievementTypes.OnlineUsed; ++type)
                scene.Own(((AchievementTypes)type).ToString());
        }

        // Every first-run key and statistic holding something else than its first-run value.
        static void Dirty()
        {
            for (int i = 0; i < kFirstRun.Length; i += 2)
            {
                string key = (string)kFirstRun[i];
                if (kFirstRun[i + 1] is string && (string)kFirstRun[i + 1] == "")
                    PlayerPrefs.SetString(key, "played");
                else
                    PlayerPrefs.SetInt(key, 7);
            }
            PlayerPrefs.SetInt(GameNames.Preferences.RecordingEnabled, 1);
            for (int type = 0; type <= (int)AchievementTypes.OnlineUsed; ++type)
                PlayerPrefs.SetInt(((AchievementTypes)type).ToString(), 5);
        }

        static void AssertFirstRun(bool ios, string what)
        {
            for (int i = 0; i < kFirstRun.Length; i += 2)
            {
                string key = (string)kFirstRun[i];
                object value = kFirstRun[i + 1];
                if (value is string && (string)value == "iOS")
                    Assert.AreEqual(ios ? 1 : 0, PlayerPrefs.GetInt(key, -1), what + ": " + key);
                else if (value is string)
                    Assert.AreEqual(value, PlayerPrefs.GetString(key, "unset"), what + ": " + key);
                else
                    Assert.AreEqual(value, PlayerPrefs.GetInt(key, -1), what + ": " + key);
            }
            Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, -1), what + ": recording");
            for (int type = 0; type <= (int)AchievementTypes.OnlineUsed; ++type)
                Assert.AreEqual(0, PlayerPrefs.GetInt(((AchievementTypes)type).ToString(), -1), what + ": statistic " + (AchievementTypes)type);
        }

        [Test]
        public void TheFirstRunTableHoldsItsKeysInOrderWithRecordingLeftToTheLastWrite()
        {
            List<ProgressReset.FirstRunValue> values = ProgressReset.FirstRunValues();
            Assert.AreEqual(kFirstRun.Length / 2, values.Count);
            Assert.AreEqual(23, values.Count + 1, "23 keys with the recording switch");
            for (int i = 0; i < values.Count; ++i)
                Assert.AreEqual(kFirstRun[2 * i], values[i].key, "entry " + i);
            Assert.IsFalse(values.Exists(value => value.key == GameNames.Preferences.RecordingEnabled),
                           "the recording switch is written after the table, last");
            // The rate prompt's counter is the one the menu counts down.
            Assert.AreEqual(MenuSystem.RatePromptCountdownKey, GameNames.Preferences.RatePromptCounter);
        }

        struct DeviceCase
        {
            public int platform;
            public string model;
            public bool ios, old;
            public DeviceCase(int platform, string model, bool ios, bool old)
            {
                this.platform = platform;
                this.model = model;
                this.ios = ios;
                this.old = old;
            }
        }

        [Test]
        public void WithNoPlayerLevelsEveryKeyIsStillRewrittenAndTheStatisticsCleared()
        {
            DeviceCase[] cases =
            {
                new DeviceCase(8, "iPad3,4", true, false),
                new DeviceCase(8, "iPad1,1", true, true),
                new DeviceCase(2, "iPad3,4", false, false),
            };
            foreach (DeviceCase c in cases)
                using (StoreScene stored = new StoreScene())
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, c.platform, false))
                {
                    OwnAll(scene);
                    LevelScene.ForgetDevice();
                    Frames.SetDevice(c.platform, c.model);
                    Assert.AreEqual(c.old, DeviceInfo.IsOldDevice(), c.model);
                    MenuOnlinePageTests.FreshOnlineManager(scene);
                    scene.Start();
                    Dirty();
                    GameObject resetter = scene.Make("Reset");
                    resetter.AddComponent(typeof(ProgressReset));
                    Frames.Run(1, 0.02);
                    string what = c.platform + " " + c.model;
                    AssertFirstRun(c.ios, what);
                    Assert.AreEqual(0, ProgressReset.FirstRunRecording(), what + ": no recording on an old device, nor without the plug-in");
                }
        }

        [Test]
        public void BuiltInLevelsKeepTheirPlaceWithEmptyResultsAndEveryStoredLevelGoesThroughTheStore()
        {
            using (StoreScene stored = new StoreScene())
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                OwnAll(scene);
                LevelStore store = stored.store;
                LevelInfo own = new LevelInfo("mine1", "", "me", "My hill", "", "", Ownership.Local, null, "");
                own.levelText = "<Level/>";
                LevelInfo fetched = new LevelInfo("net7", LevelInfo.OnlineSourceTag, "them", "Their hill", "", "", Ownership.Online, null, "");
                fetched.levelText = "<Level/>";
                store.SaveLevel(own);
                store.SaveLevel(fetched);
                stored.Own(LevelResult.KeyFor(fetched));
                stored.Own(GameNames.Preferences.VotePrefix + fetched.name);
                Assert.AreEqual(2, store.LoadRecords().Count);
                OnlineManager online = MenuOnlinePageTests.FreshOnlineManager(scene);
                Assert.AreEqual(1, online.myLevels.Count);
                Assert.AreEqual(1, online.downloadedLevels.Count);
                scene.Start();
                Bucket pack1 = MenuScene.Pack("Pack1", "Builtin", 3, false, true);
                Bucket pack2 = MenuScene.Pack("Pack2", "Extra", 2, true, true);
                scene.ShowBuiltIn(pack1, pack2);
                List<string> resultKeys = new List<string>();
                foreach (Bucket pack in MenuSystem.BuiltInPacks)
                    foreach (LevelInfo level in pack.levels)
                    {
                        resultKeys.Add(LevelResult.KeyFor(level));
                        scene.Own(LevelResult.KeyFor(level));
                        PlayerPrefs.SetString(LevelResult.KeyFor(level), "3%1%1%4500%2%");
                    }
                PlayerPrefs.SetString(LevelResult.KeyFor(fetched), "2%0%0%6000%0%");
                fetched.SetPrefInt(1);
                scene.menu.EnsureMyLevelsPage();
                scene.menu.StartCoroutine(scene.menu.ShowMyLevels(false));
                Assert.IsTrue(scene.menu.IsOnPageB());

                ProgressReset reset = (ProgressReset)scene.Make("Reset").AddComponent(typeof(ProgressReset));
                Frames.Run(1, 0.02);
                // Called again, as the menu's confirmed reset does: nothing left to delete, no harm.
                reset.Start();

                Assert.AreEqual(5, pack1.levels.Count + pack2.levels.Count);
                Assert.AreSame(pack1, MenuSystem.BuiltInPacks[0]);
                foreach (string key in resultKeys)
                    Assert.AreEqual("", PlayerPrefs.GetString(key, "unset"), key);
                Assert.AreEqual("", PlayerPrefs.GetString(LevelResult.KeyFor(fetched), "unset"), "the downloaded level's result, by its own key");
                Assert.AreEqual(-1, PlayerPrefs.GetInt(GameNames.Preferences.VotePrefix + fetched.name, 0), "its vote is forgotten");
                Assert.AreEqual(0, store.LoadRecords().Count, "both stored levels are gone from the store");
                Assert.AreEqual("", PlayerPrefs.GetString(GameNames.Preferences.LevelIds, ""));
                Assert.AreEqual(0, MenuSystem.MyLevelsPage[0].levels.Count);
                Assert.AreEqual(0, MenuSystem.DownloadedPage[0].levels.Count);
                Assert.IsTrue(scene.menu.IsOnPageB(), "the page shown stays that page");
                Assert.IsNull(scene.menu.selectedLevel);
                AssertFirstRun(false, "desktop");
            }
        }
    }
}

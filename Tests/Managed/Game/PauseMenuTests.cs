using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The program's quit request, taken and withdrawn so that the run goes on.
    internal static class QuitProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Take();
    }

    // The Game Center switches and availability as a fresh process has them, the preferences they
    // and the menu controller write, and the service call logs.
    internal static class MenuSwitches
    {
        static readonly string[] kKeys =
        {
            GameNames.Preferences.GameCenterEnabled, GameNames.Preferences.GameCenterSecondSwitch,
            GameNames.Preferences.LevelOnceFlag, GameNames.Preferences.ListOnceFlag,
            GameNames.Preferences.RecordingEnabled, GameNames.Preferences.LevelsUnlocked,
            GameNames.Preferences.LevelListCounter,
        };

        public static void Forget()
        {
            foreach (string key in kKeys)
                PlayerPrefs.DeleteKey(key);
            GameCenterSettings.Enabled = true;
            GameCenterSettings.EnabledLoaded = false;
            GameCenterSettings.SecondSwitch = true;
            GameCenterSettings.SecondSwitchLoaded = false;
            GameCenterSettings.Available = true;
            GameCenterSettings.AvailableChecked = false;
            GameCenterController.Calls.Clear();
            ForgetDesktopStore();
            QuitProbe.Take();
        }

        // The desktop store's leaderboards come into being on first use; none is left over.
        public static void ForgetDesktopStore()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(KilnLeaderboards)))
                Object.DestroyImmediate(((Component)found).gameObject);
        }

        public static bool DesktopStoreReached()
        {
            return Object.FindObjectOfType(typeof(KilnLeaderboards)) != null;
        }

        // Raises the global refresh event as a change of the platform look would.
        public static void Notify()
        {
            FieldInfo field = typeof(GlobalNotifier).GetField("Notified", BindingFlags.NonPublic | BindingFlags.Instance);
            GlobalNotifier.NotifiedHandler handlers = (GlobalNotifier.NotifiedHandler)field.GetValue(GlobalNotifier.Instance);
            if (handlers != null)
                handlers();
        }
    }

    // A menu scene's controller on a menu test bed: a recording tap input as the current one,
    // the music source, switch buttons with on and off looks, and the credits block.
    internal sealed class PauseScene : System.IDisposable
    {
        public readonly MenuScene scene;
        public readonly PauseMenu pause;
        public readonly ViewRecordingTapInput taps;
        public readonly AudioSource music;
        public readonly Material on, off;
        public readonly Renderer musicButton, gameCenterButton;
        public readonly Transform credits;

        // `platform` 8 is an iPad (an iOS device), 2 the desktop.
        public PauseScene(int platform, bool musicOn, float volume) : this(platform, musicOn, volume, false) { }

        public PauseScene(int platform, bool musicOn, float volume, bool gameCenterAvailable)
        {
            MenuSwitches.Forget();
            scene = new MenuScene(GameNames.Scenes.Menu, platform, false);
            GameCenterSettings.SetEnabled(musicOn);
            GameCenterSettings.SetAvailable(gameCenterAvailable);
            GameObject tapObject = scene.Make("Menu Taps");
            tapObject.SetActive(false);
            taps = (ViewRecordingTapInput)tapObject.AddComponent(typeof(ViewRecordingTapInput));
            TapInput.Current = taps;
            on = scene.Material(0.9f);
            off = scene.Material(0.1f);
            musicButton = scene.MakeRenderer("Music Button", 0.5f);
            gameCenterButton = scene.MakeRenderer("Game Center Button", 0.5f);
            credits = scene.Make("Credits").transform;
            GameObject holder = scene.Make("Pause Menu");
            holder.SetActive(false);
            music = (AudioSource)holder.AddComponent(typeof(AudioSource));
            music.volume = volume;
            pause = (PauseMenu)holder.AddComponent(typeof(PauseMenu));
            pause.onMaterial = on;
            pause.offMaterial = off;
            pause.musicButton = musicButton;
            pause.gameCenterButton = gameCenterButton;
            pause.credits = credits;
            pause.tapInput = taps;
            taps.controller = pause;
            holder.SetActive(true);
        }

        public PopupGUI Popup()
        {
            PopupGUI popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
            PopupGUI.instance = popup;
            return popup;
        }

        public void Frame(double seconds) { Frames.Run(1, seconds); }

        public void PressEscape()
        {
            Frames.SetKey((int)KeyCode.Escape, true);
            Frames.Run(1, 0.02);
            Frames.SetKey((int)KeyCode.Escape, false);
            Frames.Run(1, 0.02);
        }

        public void Dispose()
        {
            Time.timeScale = 1;
            TimeScaleControl.ResetTimeScale();
            PopupGUI.instance = null;
            TapInput.Current = null;
            PauseMenu.Instance = null;
            scene.Dispose();
            MenuSwitches.Forget();
        }
    }

    [TestFixture]
    public class PauseMenuTests
    {
        [Test]
        public void EscapeClosesTheFirstOpenDialogInTurnThenQuitsFromTheMainViewAndDoesNothingBehindTheBusyBox()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                PopupGUI popup = menu.Popup();
                menu.taps.currentViewName = PauseMenu.MainView;
                popup.SetDialogBVisible(true);
                popup.SetDialogEVisible(true);

                popup.SetBusyVisible(true);
                menu.PressEscape();
                Assert.IsTrue(popup.IsDialogBVisible() && popup.IsDialogEVisible(), "the busy box holds every dialog");
                Assert.IsFalse(QuitProbe.Take());
                popup.SetBusyVisible(false);

                menu.PressEscape();
                Assert.IsFalse(popup.IsDialogBVisible(), "the search dialog goes first");
                Assert.IsTrue(popup.IsDialogEVisible());
                Assert.IsFalse(QuitProbe.Take());

                menu.PressEscape();
                Assert.IsFalse(popup.IsDialogEVisible(), "then the reset confirmation");
                Assert.IsFalse(QuitProbe.Take());

                menu.PressEscape();
                Assert.IsTrue(QuitProbe.Take(), "with no dialog open the main view quits");
            }
        }

        [Test]
        public void EscapeWithoutDialogsGoesBackFromTheLevelListAndDoesNothingInOtherViews()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                menu.Popup();
                menu.taps.currentViewName = PauseMenu.LevelSelectView;
                menu.taps.shown.Clear();
                menu.PressEscape();
                CollectionAssert.AreEqual(new[] { PauseMenu.MainView }, menu.taps.shown, "the back button's view");
                Assert.IsFalse(QuitProbe.Take());

                menu.taps.currentViewName = PauseMenu.CreditsView;
                menu.taps.shown.Clear();
                menu.PressEscape();
                CollectionAssert.IsEmpty(menu.taps.shown);
                Assert.IsFalse(QuitProbe.Take());
            }
        }

        [Test]
        public void TheDebugButtonGrantsOnEveryTenthTapOnlyBehindTheDeveloperSwitch()
        {
            const string granted = "MenuSystem.AddDebugProgress: 99 levels counted as completed";
            bool[] switches = { true, false };
            foreach (bool developer in switches)
                using (PauseScene menu = new PauseScene(2, true, 1f))
                {
                    menu.scene.ShowBuiltIn(MenuScene.Pack("A", "a", 2, false, true));
                    MenuSystem.DeveloperShortcuts = developer;
                    List<int> grantsAfter = new List<int>();
                    Frames.WatchLog();
                    for (int tap = 1; tap <= 20; ++tap)
                    {
                        menu.pause.OnButton(GameNames.MenuButtons.DebugProgressButton);
                        string log = Frames.WatchedMessages();
                        int count = 0;
                        for (int at = log.IndexOf(granted, System.StringComparison.Ordinal); at >= 0;
                             at = log.IndexOf(granted, at + 1, System.StringComparison.Ordinal))
                            ++count;
                        grantsAfter.Add(count);
                    }
                    Frames.UnwatchLog();
                    for (int tap = 1; tap <= 20; ++tap)
                    {
                        int expected = developer ? tap / 10 : 0;
                        Assert.AreEqual(expected, grantsAfter[tap - 1], "switch " + developer + ", tap " + tap);
                    }
                    Assert.AreEqual(developer ? 198 : 0, PlayerPrefs.GetInt(GameNames.Preferences.LevelsUnlocked, 0), "switch " + developer);
                }
        }

        [Test]
        public void UnlockAllOpensThePacksOnlyWhileNoLevelCountsAsUnlocked()
        {
            int[] unlockedBefore = { 0, 3 };
            foreach (int unlocked in unlockedBefore)
                using (PauseScene menu = new PauseScene(2, true, 1f))
                {
                    Bucket first = MenuScene.Pack("A", "a", 1, false, true);
                    Bucket locked = MenuScene.Pack("B", "b", 1, true, true);
                    menu.scene.ShowBuiltIn(first, locked);
                    locked.locked = true;
                    PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, unlocked);
                    Frames.WatchLog();
                    menu.pause.OnButton(GameNames.MenuButtons.UnlockAllButton);
                    Frames.UnwatchLog();
                    // The pack's threshold is 0: any unlock attempt would open it.
                    Assert.AreEqual(unlocked != 0, locked.locked, "levels unlocked before: " + unlocked);
                }
        }

        [Test]
        public void TheLeaderboardButtonOnAnIPadSwitchesGameCenterOnFirstAndNamesTheBoardWithBothSuffixes()
        {
            using (PauseScene menu = new PauseScene(8, true, 1f, true))
            {
                Frames.Run(1, 0.02);
                Assert.AreSame(menu.on, menu.gameCenterButton.sharedMaterial, "the stored switch is on");
                GameCenterSettings.SetSecondSwitch(false);
                Bucket pack = MenuScene.Pack("A", "a", 1, false, true);
                pack.levels[0].leaderboardId = "board7";
                menu.scene.ShowBuiltIn(pack);
                menu.scene.menu.SelectLevel(0, 0);
                GameCenterController.Calls.Clear();

                menu.pause.OnButton(GameNames.MenuButtons.LeaderboardButton);

                Assert.IsTrue(GameCenterSettings.GetSecondSwitch(), "the switch is on");
                Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.GameCenterSecondSwitch, 0));
                Assert.AreSame(menu.on, menu.gameCenterButton.sharedMaterial, "and looks on");
                string expected = "board7" + GameNames.MenuButtons.LeaderboardSuffix + GameNames.MenuButtons.IPadLeaderboardSuffix;
                CollectionAssert.Contains(GameCenterController.Calls.ToArray(), "ShowLeaderboard(" + expected + ")");

                // Already on: the switch stays on.
                menu.pause.OnButton(GameNames.MenuButtons.LeaderboardButton);
                Assert.IsTrue(GameCenterSettings.GetSecondSwitch());
            }
        }

        [Test]
        public void DeviceButtonsAnswerOnlyOnTheirDevice()
        {
            // id, reaches the desktop store's leaderboards on iPad, on desktop
            object[][] cases =
            {
                new object[] { GameNames.MenuButtons.LeaderboardNextButton, false, true },
                new object[] { GameNames.MenuButtons.LeaderboardPreviousButton, false, true },
                new object[] { GameNames.MenuButtons.LeaderboardRefreshButton, false, true },
                new object[] { GameNames.MenuButtons.AchievementsButton, false, true },
                new object[] { GameNames.MenuButtons.LeaderboardButton, false, true },
            };
            int[] platforms = { 8, 2 };
            foreach (int platform in platforms)
                foreach (object[] c in cases)
                    using (PauseScene menu = new PauseScene(platform, true, 1f))
                    {
                        menu.scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                        MenuSwitches.ForgetDesktopStore();
                        menu.pause.OnButton((string)c[0]);
                        bool expected = platform == 8 ? (bool)c[1] : (bool)c[2];
                        Assert.AreEqual(expected, MenuSwitches.DesktopStoreReached(), c[0] + " on platform " + platform);
                    }
        }

        [Test]
        public void MusicSwitchedOffAtStartPlaysSilentAndSwitchedOnFadesInRealTimeEndingExactlyOnTheSceneVolume()
        {
            using (PauseScene menu = new PauseScene(2, false, 0.45f))
            {
                menu.Frame(0.02);
                Assert.AreEqual(0f, menu.music.volume, "silent while the switch is off");
                Assert.AreEqual(0.45f, menu.pause.musicVolume, 1e-6f);
                Assert.AreSame(menu.off, menu.musicButton.sharedMaterial);

                // The game stands still: the fade goes by real time.
                Time.timeScale = 0;
                menu.pause.OnButton(GameNames.MenuButtons.MusicButton);
                Assert.IsTrue(GameCenterSettings.GetEnabled());
                Assert.AreEqual(1, PlayerPrefs.GetInt(GameNames.Preferences.GameCenterEnabled, 0));
                Assert.AreSame(menu.on, menu.musicButton.sharedMaterial);
                menu.Frame(0.1);
                Assert.AreEqual(0.1f, menu.music.volume, 0.002f, "1.0 per second");
                menu.Frame(0.2);
                Assert.AreEqual(0.3f, menu.music.volume, 0.002f);
                // The next step would overshoot to 0.6: it ends on the target instead.
                menu.Frame(0.3);
                Assert.AreEqual(0.45f, menu.music.volume, "exactly the scene's volume");
                menu.Frame(0.3);
                Assert.AreEqual(0.45f, menu.music.volume, "and the fade is over");
            }
        }

        [Test]
        public void TwoQuickTogglesLeaveOneFadeTowardsTheLastTarget()
        {
            using (PauseScene menu = new PauseScene(2, false, 0.8f))
            {
                menu.Frame(0.02);
                menu.pause.OnButton(GameNames.MenuButtons.MusicButton);   // on
                menu.Frame(0.1);
                menu.Frame(0.1);
                menu.Frame(0.1);
                Assert.AreEqual(0.3f, menu.music.volume, 0.003f);
                menu.pause.OnButton(GameNames.MenuButtons.MusicButton);   // off
                menu.pause.OnButton(GameNames.MenuButtons.MusicButton);   // on
                menu.pause.OnButton(GameNames.MenuButtons.MusicButton);   // off
                Assert.IsFalse(GameCenterSettings.GetEnabled());
                menu.Frame(0.1);
                Assert.AreEqual(0.2f, menu.music.volume, 0.003f, "falling at 1.0 per second, no rise against it");
                menu.Frame(0.1);
                Assert.AreEqual(0.1f, menu.music.volume, 0.003f);
                menu.Frame(0.1);
                menu.Frame(0.1);
                Assert.AreEqual(0f, menu.music.volume);
            }
        }

        [Test]
        public void CreditsRiseSlowlyAndFiveTimesFasterWhileHeldThenReturnToTheMainView()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                menu.pause.creditsEndY = -14f;
                menu.Frame(0.02);
                menu.taps.shown.Clear();
                menu.pause.OnButton(GameNames.MenuButtons.CreditsView);
                CollectionAssert.AreEqual(new[] { PauseMenu.CreditsView }, menu.taps.shown);
                float start = menu.credits.position.y;
                Assert.AreEqual(-17f + 1.2f * Time.deltaTime, start, 1e-4f, "the roll starts at -17 and takes its first step at once");
                float[] steps = new float[4];
                bool[] held = { false, true, true, false };
                float y = start;
                for (int i = 0; i < held.Length; ++i)
                {
                    Frames.SetPointer(held[i], 0, 0);
                    menu.Frame(0.1);
                    steps[i] = menu.credits.position.y - y;
                    y = menu.credits.position.y;
                }
                Assert.AreEqual(0.12f, steps[0], 1e-3f, "1.2 units per second");
                Assert.AreEqual(0.6f, steps[1], 1e-3f, "6.0 while held");
                Assert.AreEqual(0.6f, steps[2], 1e-3f);
                Assert.AreEqual(0.12f, steps[3], 1e-3f, "back to 1.2 in the frame after the release");

                // Opening the credits again starts them over.
                menu.pause.OnButton(GameNames.MenuButtons.CreditsView);
                Assert.AreEqual(-17f + 1.2f * Time.deltaTime, menu.credits.position.y, 1e-4f, "started over");
                menu.taps.shown.Clear();
                for (int i = 0; i < 40 && menu.taps.shown.Count == 0; ++i)
                    menu.Frame(0.1);
                CollectionAssert.AreEqual(new[] { PauseMenu.MainView }, menu.taps.shown, "the end of the roll shows the main view");
                Assert.GreaterOrEqual(menu.credits.position.y, -14f);
                float end = menu.credits.position.y;
                menu.Frame(0.1);
                Assert.AreEqual(end, menu.credits.position.y, "the roll has stopped");
            }
        }

        [Test]
        public void ClosingTheCreditsStopsTheRollWhereItStands()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                menu.pause.creditsEndY = 10f;
                menu.pause.OnButton(GameNames.MenuButtons.CreditsView);
                menu.Frame(0.1);
                menu.Frame(0.1);
                menu.taps.shown.Clear();
                menu.pause.OnButton(GameNames.MenuButtons.CloseCreditsButton);
                CollectionAssert.AreEqual(new[] { PauseMenu.MainView }, menu.taps.shown);
                float y = menu.credits.position.y;
                menu.Frame(0.1);
                menu.Frame(0.1);
                Assert.AreEqual(y, menu.credits.position.y);
            }
        }

        [Test]
        public void CategoryIdsTakeTheNumberAfterTheColonAndRateIdsFromTheFifthCharacter()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                GameObject headerObject = menu.scene.Make("Header");
                LevelHeader header = (LevelHeader)headerObject.AddComponent(typeof(LevelHeader));
                header.names = new[] { "first", "second" };
                menu.scene.menu.levelHeader = header;
                menu.scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                menu.scene.menu.SelectLevel(0, 0);

                // The header has two categories: the number shows in its warning for any other.
                string marker = GameNames.MenuButtons.CategoryIdMarker;
                string[][] cases =
                {
                    new[] { marker + "7", "no category 7" },
                    new[] { "Big" + marker + "12", "no category 12" },
                    new[] { marker + "3:4", "holds no number" },
                    new[] { marker + "x", "holds no number" },
                };
                foreach (string[] c in cases)
                {
                    Frames.WatchLog();
                    Assert.DoesNotThrow(() => menu.pause.OnButton(c[0]), c[0]);
                    StringAssert.Contains(c[1], Frames.WatchedMessages(), c[0]);
                    Frames.UnwatchLog();
                }
                Frames.WatchLog();
                menu.pause.OnButton(marker + "1");
                Frames.UnwatchLog();
                Assert.AreEqual(1, header.selectedIndex, "the header shows category 1");
            }

            // A vote equal to the cached one sends nothing: the number read decides.
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                LevelInfo level = MenuScene.Level("Voted");
                menu.scene.Own(GameNames.Preferences.VotePrefix + level.name);
                level.SetPrefInt(12);
                Bucket pack = MenuScene.Pack(MenuSystem.DownloadedPackName, "x", 0, false, true);
                pack.levels.Add(level);
                MenuSystem.DownloadedPage = new List<Bucket> { pack };
                menu.scene.menu.ShowPage(MenuSystem.DownloadedPage);
                string prefix = GameNames.MenuButtons.RateIdPrefix;
                Assert.AreEqual(4, prefix.Length);

                menu.pause.OnButton(prefix + "12");
                Assert.AreEqual(-1, PlayerPrefs.GetInt(MenuSystem.RatingHintSeenKey, -1), "12 is the cached vote");
                Frames.WatchLog();
                menu.pause.OnButton(prefix + "1x");
                StringAssert.Contains("holds no number", Frames.WatchedMessages());
                Frames.UnwatchLog();
                Assert.AreEqual(-1, PlayerPrefs.GetInt(MenuSystem.RatingHintSeenKey, -1));
                menu.pause.OnButton(prefix + "2");
                Assert.AreEqual(1, PlayerPrefs.GetInt(MenuSystem.RatingHintSeenKey, -1), "2 is a new vote");
                Frames.Run(2, 0.02);
            }
        }

        [Test]
        public void ViewAndLinkIdsAndUnknownIds()
        {
            string[][] views =
            {
                new[] { GameNames.MenuButtons.ExtrasView, PauseMenu.ExtrasView },
                new[] { GameNames.MenuButtons.LevelSelectButton, PauseMenu.LevelSelectView },
                new[] { GameNames.MenuButtons.BackButton, PauseMenu.MainView },
            };
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                menu.pause.linkUrlA = "https://a.example.invalid/";
                menu.pause.linkUrlB = "https://b.example.invalid/";
                menu.pause.idLinkPrefix = "https://id.example.invalid/?";
                foreach (string[] c in views)
                {
                    menu.taps.shown.Clear();
                    menu.pause.OnButton(c[0]);
                    CollectionAssert.AreEqual(new[] { c[1] }, menu.taps.shown, c[0]);
                }

                string[][] links =
                {
                    new[] { GameNames.MenuButtons.LinkButtonA, "https://a.example.invalid/" },
                    new[] { GameNames.MenuButtons.LinkButtonB, "https://b.example.invalid/" },
                    new[] { GameNames.MenuButtons.IdLinkButtonB, "https://id.example.invalid/?" + GameNames.MenuButtons.IdLinkButtonB },
                    new[] { GameNames.MenuButtons.WebsiteButton, menu.pause.websiteUrlA },
                };
                foreach (string[] c in links)
                {
                    Frames.WatchLog();
                    menu.pause.OnButton(c[0]);
                    StringAssert.Contains("OpenURL: '" + c[1] + "'", Frames.WatchedMessages(), c[0]);
                    Frames.UnwatchLog();
                }

                string[] unknown = { "NoSuchButton", "", "musicbutton", "PlayLevel2" };
                foreach (string id in unknown)
                {
                    menu.taps.shown.Clear();
                    Frames.WatchLog();
                    menu.pause.OnButton(id);
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(0, Frames.WatchedErrors(), "'" + id + "'");
                    StringAssert.DoesNotContain("OpenURL", Frames.WatchedMessages(), "'" + id + "'");
                    Frames.UnwatchLog();
                    CollectionAssert.IsEmpty(menu.taps.shown, "'" + id + "'");
                    Assert.IsTrue(GameCenterSettings.GetEnabled(), "'" + id + "'");
                    Assert.IsFalse(QuitProbe.Take(), "'" + id + "'");
                }
                Assert.DoesNotThrow(() => menu.pause.OnButton(null));

                menu.pause.OnButton(GameNames.MenuButtons.QuitGameButtonB);
                Assert.IsTrue(QuitProbe.Take());
            }
        }

        [Test]
        public void TheNoticeButtonRemovesTheNoticeAndNewsIdsNeedAPanel()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                GameObject notice = menu.scene.Make(PauseMenu.NoticeObjectName);
                menu.pause.OnButton(GameNames.MenuButtons.DismissNoticeButton);
                Frames.Run(1, 0.02);
                Assert.IsTrue(notice == null, "the notice is gone");
                Frames.WatchLog();
                Assert.DoesNotThrow(() => menu.pause.OnButton(GameNames.MenuButtons.DismissNoticeButton));
                Assert.DoesNotThrow(() => menu.pause.OnButton(GameNames.MenuButtons.NewsButton));
                Assert.DoesNotThrow(() => menu.pause.OnButton(GameNames.MenuButtons.NewsLinkButton));
                Frames.Run(1, 0.02);
                Assert.AreEqual(0, Frames.WatchedErrors());
                Frames.UnwatchLog();
            }
        }

        [Test]
        public void AwakeAndStartFollowTheDevice()
        {
            string achievement = System.Enum.GetNames(typeof(AchievementTypes))[0];
            // platform, Game Center available, the Game Center button kept, achievements passed on
            object[][] cases =
            {
                new object[] { 8, true, true, false },
                new object[] { 8, false, false, false },
                new object[] { 2, true, false, true },
            };
            foreach (object[] c in cases)
            {
                int platform = (int)c[0];
                string what = "platform " + platform + ", available " + c[1];
                PlayerPrefs.SetInt(achievement, 1);
                PlayerPrefs.SetInt(GameNames.Preferences.RecordingEnabled, 1);
                Frames.WatchLog();
                try
                {
                    using (PauseScene menu = new PauseScene(platform, true, 0.7f, (bool)c[1]))
                    {
                        Assert.AreSame(menu.pause, PauseMenu.Instance, what);
                        Assert.AreSame(menu.music, menu.pause.music, what);
                        Assert.AreEqual(0.7f, menu.music.volume, 1e-6f, what + ": the switch is on");
                        Assert.AreSame(menu.on, menu.musicButton.sharedMaterial, what);
                        Frames.Run(2, 0.02);
                        Assert.AreEqual((bool)c[2], menu.gameCenterButton != null, what + ": the Game Center button");
                        if ((bool)c[2])
                            Assert.AreSame(menu.on, menu.gameCenterButton.sharedMaterial, what + ": the stored switch is on");
                        // The hook holds the achievement, or, without a running bridge, says it could not.
                        KilnLinkHook hook = (KilnLinkHook)Object.FindObjectOfType(typeof(KilnLinkHook));
                        bool stored = hook != null && (hook.GetAchievement(achievement) ||
                                                       Frames.WatchedMessages().Contains(KilnLinkHook.NotInitialisedText));
                        Assert.AreEqual((bool)c[3], stored, what + ": the desktop store gets the earned achievements");
                        Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.RecordingEnabled, 1), what + ": no recording plug-in");
                    }
                }
                finally
                {
                    Frames.UnwatchLog();
                    PlayerPrefs.DeleteKey(achievement);
                }
            }
        }

        // Start notes the video-ad campaigns with a log line only, and two frames in asks a handheld's
        // start-up promotion: the first placement when the ad test lets an ad show now, else the second.
        [Test]
        public void StartNotesVideoCampaignsAndTwoFramesInAsksAHandheldsStartUpPromotion()
        {
            FieldInfo callback = typeof(VideoAdFacade).GetField("CampaignsAvailableCallback", BindingFlags.NonPublic | BindingFlags.Static);
            var cases = new[]
            {
                new { label = "a handheld, an ad due", platform = 8, due = true, placement = "game_launch" },
                new { label = "a handheld, no ad due", platform = 8, due = false, placement = "game_launch_quiet" },
                new { label = "a desktop", platform = 2, due = true, placement = (string)null },
            };
            foreach (var c in cases)
            {
                VideoAdFacade.setCampaignsAvailableCallback(null);
                using (AdServicesBed bed = new AdServicesBed())
                using (PauseScene menu = new PauseScene(c.platform, true, 1f))
                {
                    bed.Provider(1);
                    InterstitialController ads = bed.Make<InterstitialController>();
                    // Due: another level than the one remembered, long after the last ad.
                    LevelController.CurrentLevel = MenuScene.Level("Played");
                    menu.scene.menu.lastPlayedLevelName = c.due ? "Other" : "Played";
                    menu.scene.menu.lastInterstitialTime = Time.realtimeSinceStartup - 100f;
                    Frames.Run(2, 0.02);
                    Assert.IsNull(ads.RequesterC, c.label + ": not before the two frames");
                    Assert.IsNull(ads.RequesterD, c.label);
                    System.Action noted = (System.Action)callback.GetValue(null);
                    Assert.IsNotNull(noted, c.label + ": the campaigns callback is set");
                    noted();
                    StringAssert.Contains("PauseMenu: video-ad campaigns are available", Frames.WatchedMessages(), c.label);
                    Frames.Run(2, 0.02);
                    Component[] asked = ads.GetComponents(typeof(PromoNestPlacementRequester));
                    if (c.placement == null)
                        Assert.AreEqual(0, asked.Length, c.label);
                    else
                    {
                        Assert.AreEqual(1, asked.Length, c.label);
                        PromoNestPlacementRequester requester = c.due ? ads.RequesterC : ads.RequesterD;
                        Assert.AreSame(asked[0], requester, c.label);
                        Assert.AreEqual(c.placement, requester.placement, c.label);
                        Assert.AreEqual(1, requester.RequestCount, c.label);
                    }
                }
            }
            VideoAdFacade.setCampaignsAvailableCallback(null);
        }

        [Test]
        public void StartOpensTheLevelListWhenTheLevelSceneAskedAndBlacksOutTheCover()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                Frames.Run(1, 0.02);
                CollectionAssert.DoesNotContain(menu.taps.shown, PauseMenu.LevelSelectView, "no flag, the view stays");
                // A second controller starts with the flag the level scene leaves.
                GameObject cover = Frames.MakeRendererObject(1, 0.5f, 0.6f, 0.7f, 1);
                cover.name = PauseMenu.CoverObjectName;
                menu.scene.made.Add(cover);
                PlayerPrefs.SetInt(GameNames.Preferences.LevelOnceFlag, 1);
                GameObject second = menu.scene.Make("Second Pause Menu");
                second.SetActive(false);
                second.AddComponent(typeof(AudioSource));
                PauseMenu other = (PauseMenu)second.AddComponent(typeof(PauseMenu));
                other.tapInput = menu.taps;
                menu.taps.shown.Clear();
                second.SetActive(true);
                Frames.Run(3, 0.02);
                CollectionAssert.Contains(menu.taps.shown, PauseMenu.LevelSelectView);
                Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.LevelOnceFlag, -1), "the flag is used up");
                Color color = cover.renderer.sharedMaterial.color;
                Assert.AreEqual(new Color(0, 0, 0, 1), color);
                Object.DestroyImmediate(second);
            }
        }

        [Test]
        public void PlayingDisablesTapsFadesTheMusicDimsAndLoadsTheLevelSceneAfterTheShow()
        {
            string[][] cases =
            {
                new[] { GameNames.MenuButtons.PlayLevel, GameNames.Scenes.Play },
                new[] { GameNames.MenuButtons.EditLevel, GameNames.Scenes.Editor },
            };
            foreach (string[] c in cases)
                using (PauseScene menu = new PauseScene(2, true, 0.5f))
                {
                    menu.scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                    menu.scene.menu.SelectLevel(0, 0);
                    if (c[0] == GameNames.MenuButtons.EditLevel)
                    {
                        // The built-in page opens no editor (the editor keeps only the player's own
                        // levels; the shipped menu test opens one from MY LEVELS).
                        menu.pause.OnButton(c[0]);
                        Assert.IsTrue(menu.taps.GetAllowC(), "the built-in page's level is not offered the editor");
                        continue;
                    }
                    GameObject dimmerObject = menu.scene.Make("Dimmer");
                    dimmerObject.SetActive(false);
                    ScreenDimmer dimmer = (ScreenDimmer)dimmerObject.AddComponent(typeof(ScreenDimmer));
                    ScreenDimmer.instance = dimmer;
                    try
                    {
                        LoadingShow show = new LoadingShow(menu.scene, 1);
                        menu.pause.loadingScreen = show.screen;
                        Frames.Run(1, 0.02);
                        Frames.WatchLog();
                        menu.pause.OnButton(c[0]);
                        Assert.IsFalse(menu.taps.GetAllowC(), "no further button fires");
                        Assert.AreEqual(0.25f, dimmer.GetTargetAlpha(), 1e-6f);
                        Assert.AreEqual(0.02f, dimmer.GetEasing(), 1e-6f);
                        for (int i = 0; i < 200 && Time.timeScale > 0; ++i)
                        {
                            StringAssert.DoesNotContain("couldn't be loaded", Frames.WatchedMessages(), "nothing loads during the show");
                            Frames.Run(1, 0.02);
                        }
                        Assert.AreEqual(0f, Time.timeScale, "the show ends with the game standing");
                        Frames.Run(1, 0.02);
                        StringAssert.Contains("'" + c[1] + "'", Frames.WatchedMessages(), c[0] + ": the scene asked for");
                        Frames.UnwatchLog();
                        Assert.Less(menu.music.volume, 0.5f, "the music fades out");
                    }
                    finally
                    {
                        ScreenDimmer.instance = null;
                        LevelController.CurrentLevel = null;
                    }
                }
        }
    }
}

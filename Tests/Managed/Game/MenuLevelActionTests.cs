using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The selected level's panels and the actions on it: the leaderboard button, the Game Center
    // words, own levels made and deleted, votes, the recording switch and the rate alert.
    [TestFixture]
    public class MenuLevelActionTests
    {
        sealed class Looks
        {
            public Material on, off, recordingOff, recordingOn;
            public GameObject badge;
            public TapButton leaderboardTap;
        }

        static Looks Furnish(MenuScene scene)
        {
            MenuSystem menu = scene.menu;
            Looks looks = new Looks();
            looks.on = scene.Material(0.9f);
            looks.off = scene.Material(0.1f);
            looks.recordingOff = scene.Material(0.2f);
            looks.recordingOn = scene.Material(0.8f);
            menu.leaderboardOnMaterial = looks.on;
            menu.leaderboardOffMaterial = looks.off;
            menu.leaderboardButton = scene.MakeRenderer("Leaderboard", 0.5f);
            looks.leaderboardTap = (TapButton)menu.leaderboardButton.gameObject.AddComponent(typeof(TapButton));
            looks.badge = scene.Make("Badge");
            menu.leaderboardBadge = looks.badge;
            menu.playButton = scene.MakeRenderer("Play", 0.5f).gameObject;
            menu.playButtonTarget = scene.Make("Play target");
            menu.playButtonTarget.AddComponent(typeof(TapButton));
            menu.playMaterials = new Material[] { scene.Material(0.3f), scene.Material(0.35f) };
            menu.editMaterials = new Material[] { scene.Material(0.6f), scene.Material(0.65f) };
            menu.titleText = scene.Text("Title");
            menu.descriptionText = scene.Text("Description");
            menu.noteGroup = scene.Make("Note group");
            menu.noteLabel = scene.Text("Note label");
            menu.noteText = scene.Text("Note text");
            menu.ownLevelActions = scene.Make("Own actions");
            menu.ownLevelActionButton = scene.Make("Own action").AddComponent(typeof(TapButton));
            menu.emptyMyLevelsHint = scene.Make("Empty hint");
            menu.recordingSwitch = scene.MakeRenderer("Recording", 0.5f).gameObject;
            menu.recordingMaterials = new Material[] { looks.recordingOff, looks.recordingOn };
            return looks;
        }

        static LevelInfo Level(string name, string leaderboardId)
        {
            LevelInfo level = MenuScene.Level(name);
            level.leaderboardId = leaderboardId;
            level.description = "about " + name;
            return level;
        }

        static void ShowOnPage(MenuScene scene, bool pageB, LevelInfo level)
        {
            Bucket pack = MenuScene.Pack(pageB ? MenuSystem.MyLevelsPackName : "A", "x", 0, false, true);
            pack.levels.Add(level);
            List<Bucket> page = new List<Bucket> { pack };
            if (pageB)
                MenuSystem.MyLevelsPage = page;
            else
                MenuSystem.BuiltInPacks = page;
            scene.menu.ShowPage(page);
            Assert.AreSame(level, scene.menu.selectedLevel);
        }

        struct LookCase
        {
            public int platform;
            public bool pageB;
            public string leaderboardId;
            public bool on, badge;
            public LookCase(int platform, bool pageB, string leaderboardId, bool on, bool badge)
            {
                this.platform = platform; this.pageB = pageB; this.leaderboardId = leaderboardId; this.on = on; this.badge = badge;
            }
        }

        [Test]
        public void TheLeaderboardButtonIsOnForAnIPadLevelWithALeaderboardOnPageAAndAlwaysOnTheDesktop()
        {
            LookCase[] cases =
            {
                new LookCase(8, false, "board1", true, true),
                new LookCase(8, false, "", false, false),
                new LookCase(8, true, "board1", false, false),
                // The desktop leaves the badge as the empty selection before left it: hidden.
                new LookCase(2, false, "", true, false),
                new LookCase(2, true, "board1", true, false),
            };
            foreach (LookCase c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, c.platform, false))
                {
                    string what = "platform " + c.platform + (c.pageB ? " page B" : " page A") + " '" + c.leaderboardId + "'";
                    Looks looks = Furnish(scene);
                    ShowOnPage(scene, c.pageB, Level("L", c.leaderboardId));
                    Assert.AreSame(c.on ? looks.on : looks.off, scene.menu.leaderboardButton.sharedMaterial, what);
                    Assert.AreEqual(c.on, looks.leaderboardTap.interactable, what);
                    Assert.AreEqual(c.badge, looks.badge.activeSelf, what);
                    scene.menu.SetSelectedLevel(null);
                    Assert.AreSame(looks.off, scene.menu.leaderboardButton.sharedMaterial, what + ": no level");
                    Assert.IsFalse(looks.leaderboardTap.interactable, what + ": no level");
                    Assert.IsFalse(scene.menu.playButton.activeSelf, what + ": no level, no play button");
                    Assert.AreEqual("", scene.menu.titleText.text, what);
                }
        }

        [Test]
        public void WithoutGameCenterItsWordsAreReplacedOnPageAOnly()
        {
            bool[] supported = { true, false };
            foreach (bool on in supported)
                for (int page = 0; page < 2; ++page)
                    using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, true))
                    {
                        SwitchableMenu.supported = on;
                        Furnish(scene);
                        LevelInfo level = Level(MenuSystem.GameCenterWord + " Run " + MenuSystem.GameCenterWord, "");
                        level.description = "Beat it " + MenuSystem.GameCenterPhrase + ", twice " + MenuSystem.GameCenterPhrase;
                        ShowOnPage(scene, page == 1, level);
                        bool swapped = !on && page == 0;
                        string what = (on ? "supported" : "not supported") + ", page " + (page == 0 ? "A" : "B");
                        string word = swapped ? MenuSystem.GameCenterReplacement : MenuSystem.GameCenterWord;
                        string phrase = swapped ? MenuSystem.GameCenterPhraseReplacement : MenuSystem.GameCenterPhrase;
                        Assert.AreEqual(word + " Run " + word, scene.menu.titleText.text, what);
                        Assert.AreEqual("Beat it " + phrase + ", twice " + phrase, scene.menu.descriptionText.text, what);
                        Assert.AreEqual(MenuSystem.GameCenterWord + " Run " + MenuSystem.GameCenterWord, level.name, what + ": the level keeps its name");
                    }
        }

        // The test's own online manager over the test's store, with `count` new own levels.
        static OnlineManager OwnLevels(MenuScene scene, int count)
        {
            OnlineManager.instance = null;
            OnlineManager online = (OnlineManager)scene.Make("Online").AddComponent(typeof(OnlineManager));
            for (int i = 0; i < count; ++i)
                online.AddNewLevel("NoSuchTemplate");
            MenuSystem.MyLevelsPage = null;
            scene.menu.EnsureMyLevelsPage();
            Assert.AreSame(online.myLevels, MenuSystem.MyLevelsPage[0].levels, "page B shows the manager's list");
            scene.menu.ShowPage(MenuSystem.MyLevelsPage);
            return online;
        }

        [Test]
        public void DeletingSelectsTheLevelThatTookItsPlaceOrTheNewLastAndTheOnlyOneLeavesAnEmptyPage()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            using (StoreScene store = new StoreScene())
            {
                Furnish(scene);
                scene.Start();
                MenuSystem menu = scene.menu;
                try
                {
                    OnlineManager online = OwnLevels(scene, 3);
                    List<LevelInfo> mine = online.myLevels;
                    LevelInfo first = mine[0], second = mine[1], third = mine[2];

                    Assert.IsTrue(menu.SelectLevel(0, 2));
                    Assert.IsTrue(menu.ownLevelActions.activeSelf, "a local level on page B offers its actions");
                    menu.DeleteSelectedLevel();
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(new[] { first, second }, mine.ToArray());
                    Assert.AreSame(second, menu.selectedLevel, "the new last level");
                    Assert.AreEqual(1, menu.selectedLevelB);
                    Assert.IsNull(store.store.LoadLevel(third.id), "gone from the store");

                    Assert.IsTrue(menu.SelectLevel(0, 0));
                    menu.DeleteSelectedLevel();
                    Frames.Run(1, 0.02);
                    Assert.AreSame(second, menu.selectedLevel, "the level that moved up");
                    Assert.IsFalse(menu.emptyMyLevelsHint.activeSelf);

                    menu.DeleteSelectedLevel();
                    Frames.Run(1, 0.02);
                    Assert.IsEmpty(mine);
                    Assert.IsNull(menu.selectedLevel);
                    Assert.IsTrue(menu.IsOnPageB());
                    Assert.IsFalse(menu.ownLevelActions.activeSelf);
                    Assert.IsFalse(menu.ownLevelActionButton.gameObject.activeSelf);
                    Assert.IsTrue(menu.emptyMyLevelsHint.activeSelf, "the empty page says so");
                }
                finally
                {
                    OnlineManager.instance = null;
                }
            }
        }

        [Test]
        public void OnlyALocalLevelIsOfferedForDeletionAndAPublishedOneGetsANoticeWithOneButton()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            using (StoreScene store = new StoreScene())
            {
                Furnish(scene);
                MenuSystem menu = scene.menu;
                scene.Start();
                PopupGUI.instance = null;
                PopupGUI popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
                try
                {
                    OnlineManager online = OwnLevels(scene, 2);
                    menu.SelectLevel(0, 0);
                    menu.ConfirmDeleteLevel();
                    Assert.IsTrue(popup.IsMessageVisible());
                    Assert.AreEqual(MenuSystem.DeleteTitle, popup.messageTitle);
                    Assert.IsTrue(popup.messageTwoButtons, "a question");
                    Assert.IsNotNull(popup.onConfirm);
                    popup.SetMessageVisible(false);

                    online.myLevels[1].ownership = Ownership.Changed;
                    menu.SelectLevel(0, 1);
                    menu.ConfirmDeleteLevel();
                    Assert.IsTrue(popup.IsMessageVisible());
                    Assert.AreEqual(MenuSystem.PublishedTitle, popup.messageTitle);
                    Assert.AreEqual(MenuSystem.PublishedText, popup.messageText);
                    Assert.IsFalse(popup.messageTwoButtons, "a notice, not a question");
                    Assert.IsNull(popup.onConfirm, "nothing to confirm");
                    popup.SetMessageVisible(false);

                    // Reached all the same, the delete refuses and the level stays.
                    Frames.WatchLog();
                    menu.DeleteSelectedLevel();
                    Frames.Run(1, 0.02);
                    Assert.AreEqual(2, online.myLevels.Count);
                    StringAssert.Contains(MenuSystem.CannotDeleteText, Frames.WatchedMessages());
                    Frames.UnwatchLog();

                    online.myLevels[1].ownership = Ownership.Online;
                    menu.SelectLevel(0, 1);
                    Frames.WatchLog();
                    menu.ConfirmDeleteLevel();
                    Assert.AreEqual(1, Frames.WatchedErrors());
                    Assert.IsFalse(popup.IsMessageVisible(), "no box for a level of the service");
                }
                finally
                {
                    OnlineManager.instance = null;
                    PopupGUI.instance = null;
                }
            }
        }

        [Test]
        public void ANewLevelIsMadeOnPageBOnlyAndSelectedAsTheLast()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            using (StoreScene store = new StoreScene())
            {
                Furnish(scene);
                try
                {
                    OnlineManager online = OwnLevels(scene, 1);
                    scene.menu.AddNewLevel("NoSuchTemplate");
                    Assert.AreEqual(2, online.myLevels.Count);
                    Assert.AreSame(online.myLevels[1], scene.menu.selectedLevel);
                    Assert.AreSame(online.myLevels[1], online.currentLevel);

                    scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                    Frames.WatchLog();
                    scene.menu.AddNewLevel("NoSuchTemplate");
                    Assert.AreEqual(2, online.myLevels.Count);
                    StringAssert.Contains(MenuSystem.NotOnMyLevelsText, Frames.WatchedMessages());
                }
                finally
                {
                    OnlineManager.instance = null;
                }
            }
        }

        [Test]
        public void TheRecordingSwitchTurnsTwiceBackToItsLookAndKeepsTheOfferRemembered()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Looks looks = Furnish(scene);
                Renderer look = scene.menu.recordingSwitch.renderer;
                scene.menu.ShowRecordingSwitch();
                Assert.AreSame(looks.recordingOff, look.sharedMaterial);
                scene.menu.ToggleRecording();
                Assert.AreSame(looks.recordingOn, look.sharedMaterial);
                Assert.AreEqual(1, PlayerPrefs.GetInt(MenuSystem.RecordingEnabledKey, -1));
                Assert.AreEqual(1, PlayerPrefs.GetInt(MenuSystem.RecordingOfferedKey, -1));
                scene.menu.ToggleRecording();
                Assert.AreSame(looks.recordingOff, look.sharedMaterial);
                Assert.AreEqual(0, PlayerPrefs.GetInt(MenuSystem.RecordingEnabledKey, -1));
                Assert.AreEqual(1, PlayerPrefs.GetInt(MenuSystem.RecordingOfferedKey, -1), "switching off keeps the offer");
                scene.menu.EnableRecording();
                Assert.AreSame(looks.recordingOn, look.sharedMaterial);
                Assert.AreEqual(1, PlayerPrefs.GetInt(MenuSystem.RecordingEnabledKey, -1));
            }
        }

        [Test]
        public void AVoteEqualToTheCachedOneSendsNothingAndANewOneHidesTheHintAndIsSent()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Furnish(scene);
                LevelInfo level = Level("Voted", "");
                scene.Own(GameNames.Preferences.VotePrefix + level.name);
                level.SetPrefInt(3);
                Renderer hint = scene.MakeRenderer(MenuSystem.RatingHintObject, 0.5f);
                Bucket pack = MenuScene.Pack(MenuSystem.DownloadedPackName, "x", 0, false, true);
                pack.levels.Add(level);
                MenuSystem.DownloadedPage = new List<Bucket> { pack };
                scene.menu.ShowPage(MenuSystem.DownloadedPage);

                Frames.WatchLog();
                scene.menu.RateSelectedLevel(3);
                Frames.Run(2, 0.02);
                StringAssert.DoesNotContain("SubmitLevelAction", Frames.WatchedMessages());
                Assert.AreEqual(-1, PlayerPrefs.GetInt(MenuSystem.RatingHintSeenKey, -1));
                Assert.IsTrue(hint.enabled);
                Frames.UnwatchLog();

                Frames.WatchLog();
                scene.menu.RateSelectedLevel(5);
                StringAssert.Contains("SubmitLevelAction", Frames.WatchedMessages());
                Assert.AreEqual(1, PlayerPrefs.GetInt(MenuSystem.RatingHintSeenKey, -1));
                Assert.IsFalse(hint.enabled);
                Frames.Run(2, 0.02);
                Frames.UnwatchLog();

                scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                Frames.WatchLog();
                scene.menu.RateSelectedLevel(1);
                StringAssert.DoesNotContain("SubmitLevelAction", Frames.WatchedMessages(), "page A takes no votes");
            }
        }

        [Test]
        public void TheRateAlertShowsOnceOnTheTwentiethCountdownAfterTheCounterIsSetToTwenty()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 8, false))
            {
                Assert.AreEqual(GameNames.Preferences.RatePromptCounter, MenuSystem.RatePromptCountdownKey,
                                "the countdown is the counter a reset and the alert's later button set");
                Native.TakeNativeAlertCalls();
                PlayerPrefs.SetInt(iPhoneUtilities.RatePromptKey, 20);
                try
                {
                    for (int call = 1; call <= 25; ++call)
                    {
                        scene.menu.CountDownRatePrompt();
                        string alerts = Native.TakeNativeAlertCalls();
                        Assert.AreEqual(call == 20 ? "ShowAlert(1)" : "", alerts, "countdown " + call);
                    }
                    Assert.AreEqual(-5, PlayerPrefs.GetInt(iPhoneUtilities.RatePromptKey, 0));
                }
                finally
                {
                    iPhoneUtilities.Instance.AlertViewCanceled("");
                }
            }
        }

        static PressButtonVisual Tab(MenuScene scene, string name)
        {
            GameObject tab = scene.Make(name);
            return (PressButtonVisual)tab.AddComponent(typeof(PressButtonVisual));
        }

        [Test]
        public void EachPagePressesItsTabShowsItsGroupsAndGivesThePlayButtonItsIdAndLooks()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Furnish(scene);
                MenuSystem menu = scene.menu;
                menu.builtInTab = Tab(scene, "Built-in tab");
                menu.myLevelsTab = Tab(scene, "My levels tab");
                menu.onlineTab = Tab(scene, "Online tab");
                menu.myLevelsGroup = scene.Make("My levels group");
                menu.onlineGroup = scene.Make("Online group");
                menu.emptyDownloadedHint = scene.Make("Empty downloaded hint");
                menu.searchGroup = scene.Make("Search group");
                TapButton play = (TapButton)menu.playButtonTarget.GetComponent(typeof(TapButton));
                MenuSystem.BuiltInPacks = new List<Bucket> { MenuScene.Pack("A", "a", 2, false, true) };
                MenuSystem.MyLevelsPage = new List<Bucket> { MenuScene.Pack(MenuSystem.MyLevelsPackName, "m", 0, false, true) };
                MenuSystem.DownloadedPage = new List<Bucket> { MenuScene.Pack(MenuSystem.DownloadedPackName, "d", 1, false, true) };
                List<Bucket>[] pages = { MenuSystem.BuiltInPacks, MenuSystem.MyLevelsPage, MenuSystem.DownloadedPage };
                PressButtonVisual[] tabs = { menu.builtInTab, menu.myLevelsTab, menu.onlineTab };
                string[] names = { "A", "B", "C" };
                for (int page = 0; page < 3; ++page)
                {
                    string what = "page " + names[page];
                    menu.searchGroup.SetActive(true);
                    menu.ShowPage(pages[page]);
                    for (int t = 0; t < 3; ++t)
                        Assert.AreEqual(t == page ? -0.1f : 0.1f, tabs[t].transform.localPosition.z, 1e-6, what + ", tab " + t);
                    Assert.AreEqual(page == 1, menu.myLevelsGroup.activeSelf, what);
                    Assert.AreEqual(page == 2, menu.onlineGroup.activeSelf, what);
                    Assert.AreEqual(page == 1, menu.emptyMyLevelsHint.activeSelf, what + ": page B is empty");
                    Assert.IsFalse(menu.emptyDownloadedHint.activeSelf, what + ": page C has a level");
                    Assert.IsFalse(menu.searchGroup.activeSelf, what);
                    Assert.AreEqual(page == 1 ? MenuSystem.EditLevelButtonId : MenuSystem.PlayLevelButtonId, play.buttonId, what);
                    Material[] looks = page == 1 ? menu.editMaterials : menu.playMaterials;
                    Assert.AreSame(looks, play.stateMaterials, what);
                    Assert.AreSame(looks[0], menu.playButton.renderer.sharedMaterial, what);
                    Assert.AreEqual(page != 1, menu.selectedLevel != null, what + ": the page's remembered level");
                    Assert.AreEqual(page != 1, menu.playButton.activeSelf, what + ": a play button only with a level");
                }
                Assert.AreEqual(new[] { "SetPacks normal", "SetPacks normal", "SetPacks alternate" },
                                scene.list.calls.FindAll(call => call.StartsWith("SetPacks", System.StringComparison.Ordinal)).ToArray(),
                                "the online pages use the list's other view");
            }
        }

        [Test]
        public void TheTutorialHasNoPlayHighlightAndCategoriesShowOnlyForOrdinaryLevelsOffPageB()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Furnish(scene);
                MenuSystem menu = scene.menu;
                menu.playHighlight = scene.MakeRenderer("Highlight", 0.5f);
                Assert.IsFalse(menu.ShowCategory(0), "no level");
                string[] levels = { LevelHeader.TutorialLevelId, LevelHeader.SpecialLevelName, "Ordinary" };
                bool[] shows = { false, false, true };
                for (int c = 0; c < levels.Length; ++c)
                {
                    ShowOnPage(scene, false, Level(levels[c], ""));
                    bool tutorial = c == 0;
                    Assert.AreEqual(!tutorial, menu.playButton.activeSelf, levels[c]);
                    Assert.AreEqual(!tutorial, menu.playButtonTarget.activeSelf, levels[c]);
                    Assert.AreEqual(!tutorial, menu.playHighlight.enabled, levels[c]);
                    Assert.AreEqual(shows[c], menu.ShowCategory(2), levels[c]);
                }
                ShowOnPage(scene, true, Level("Mine", ""));
                Assert.IsFalse(menu.ShowCategory(2), "page B shows no categories");
            }
        }

        [Test]
        public void WithoutGameCenterTheFourthMedalAndTheRewardLabelsTakeTheirPlainForms()
        {
            bool[] supported = { true, false };
            foreach (bool on in supported)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, true))
                {
                    SwitchableMenu.supported = on;
                    MenuSystem menu = scene.menu;
                    menu.EarnedMaterials = new Material[5];
                    menu.UnearnedMaterials = new Material[5];
                    menu.gameCenterEarnedMaterial = scene.Material(0.9f);
                    menu.gameCenterUnearnedMaterial = scene.Material(0.8f);
                    menu.plainEarnedMaterial = scene.Material(0.2f);
                    menu.plainUnearnedMaterial = scene.Material(0.1f);
                    scene.ShowBuiltIn(MenuScene.Pack("A", "a", 2, false, true));
                    menu.SelectLevel(0, 1);
                    menu.OnGlobalNotification();
                    Assert.AreSame(on ? menu.gameCenterEarnedMaterial : menu.plainEarnedMaterial, menu.EarnedMaterials[3], "supported " + on);
                    Assert.AreSame(on ? menu.gameCenterUnearnedMaterial : menu.plainUnearnedMaterial, menu.UnearnedMaterials[3], "supported " + on);
                    Assert.IsNull(menu.EarnedMaterials[2], "only the fourth medal changes");
                    Assert.AreEqual(new[] { MenuSystem.RewardLabel0, MenuSystem.RewardLabel1, MenuSystem.RewardLabel2,
                                            on ? MenuSystem.RewardLabel3 : MenuSystem.RewardLabel3Plain,
                                            on ? MenuSystem.RewardLabel4 : MenuSystem.RewardLabel4Plain, MenuSystem.RewardLabel5 },
                                    menu.rewardLabels, "supported " + on);
                    Assert.AreEqual("a1", menu.GetSelectedLevelName(), "the selection is shown again");
                    Assert.Contains("RefreshLevelNames", scene.list.calls);
                }
        }
    }
}

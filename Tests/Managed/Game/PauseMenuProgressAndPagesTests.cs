using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The menu controller's progress reset, its tab and list buttons, which switch the menu's
    // pages, and the promotion button, which asks the ad controller for its button placement.
    [TestFixture]
    public class PauseMenuProgressAndPagesTests
    {
        [Test]
        public void ResetProgressPutsTheSavedProgressBackToTheFirstRunAndShowsTheBuiltInLevelsOnce()
        {
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                Bucket pack = MenuScene.Pack("A", "a", 2, false, true);
                menu.scene.Start();
                menu.scene.ShowBuiltIn(pack);
                string result = LevelResult.KeyFor(pack.levels[1]);
                menu.scene.Own(result);
                PlayerPrefs.SetString(result, "played");
                PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, 7);
                PlayerPrefs.SetInt(GameNames.Preferences.RatePromptCounter, 3);
                menu.scene.Own(GameNames.Preferences.RatePromptCounter);
                PlayerPrefs.SetInt(GameNames.Preferences.LevelOnceFlag, 1);
                menu.scene.menu.onlineTutorialSeen = true;
                // The player looks at the own levels when the reset is confirmed.
                menu.scene.menu.EnsureMyLevelsPage();
                menu.scene.menu.ShowPage(MenuSystem.MyLevelsPage);
                Frames.Run(1, 0.02);

                Frames.WatchLog();
                menu.pause.ResetProgress();
                string log = Frames.WatchedMessages();
                StringAssert.DoesNotContain("has no receiver", log, "the reset is called, not sent by name");
                Assert.AreEqual("", PlayerPrefs.GetString(result, "kept"), "the built-in level's result is gone");
                Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.LevelsUnlocked, -1));
                Assert.AreEqual(20, PlayerPrefs.GetInt(GameNames.Preferences.RatePromptCounter, -1), "the first run's count");
                Assert.AreEqual(0, PlayerPrefs.GetInt(GameNames.Preferences.LevelOnceFlag, -1));
                Assert.IsFalse(menu.scene.menu.onlineTutorialSeen, "the online tutorial shows again");
                Assert.IsNull(GameObject.Find("Progress Reset"), "the reset's holder goes at once");

                for (int i = 0; i < 30; ++i)
                    Frames.Run(1, 0.02);
                Assert.IsTrue(menu.scene.menu.IsOnPageA(), "the built-in levels are shown");
                Assert.IsTrue(menu.taps.GetAllowA(), "the list's fades are over");

                // A run of frames later the reset has not run again: what the player earns stays.
                PlayerPrefs.SetInt(GameNames.Preferences.LevelsUnlocked, 4);
                Frames.Run(3, 0.02);
                Assert.AreEqual(4, PlayerPrefs.GetInt(GameNames.Preferences.LevelsUnlocked, -1), "the reset ran once");
                Frames.UnwatchLog();
            }
        }

        // Each tab or list button from the page the menu shows: whether the list fades (a page
        // switch starts) and what the menu shows once it is over.
        [Test]
        public void TabAndListButtonsSwitchToTheirPageOnlyWhenItIsNotAlreadyShown()
        {
            const string a = "A", b = "B", c = "C", d = "D";
            // id, page shown first, a switch starts, page shown after, online list named after (or null)
            object[][] cases =
            {
                new object[] { GameNames.MenuButtons.BuiltInTabButton, b, true, a, null },
                new object[] { GameNames.MenuButtons.BuiltInTabButton, a, false, a, null },
                new object[] { GameNames.MenuButtons.MyLevelsTabButton, a, true, b, null },
                new object[] { GameNames.MenuButtons.MyLevelsTabButton, b, false, b, null },
                new object[] { GameNames.MenuButtons.OnlineTabButton, a, true, c, null },
                new object[] { GameNames.MenuButtons.OnlineTabButton, c, false, c, null },
                new object[] { GameNames.MenuButtons.DownloadedButton, a, true, c, null },
                new object[] { GameNames.MenuButtons.DownloadedButton, c, false, c, null },
                new object[] { GameNames.MenuButtons.OnlineListBButton, a, true, d, MenuSystem.OnlineListBName },
                new object[] { GameNames.MenuButtons.OnlineListAButton, a, true, d, MenuSystem.OnlineListAName },
                new object[] { GameNames.MenuButtons.SearchButton, a, true, d, MenuSystem.SearchListName },
            };
            foreach (object[] row in cases)
                using (PauseScene menu = new PauseScene(2, true, 1f))
                {
                    string id = (string)row[0];
                    string what = id + " from page " + row[1];
                    PopupGUI popup = menu.Popup();
                    MenuSystem system = menu.scene.menu;
                    menu.scene.Start();
                    menu.scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                    system.EnsureMyLevelsPage();
                    system.EnsureDownloadedPage();
                    Dictionary<string, List<Bucket>> pages = new Dictionary<string, List<Bucket>>
                    {
                        { a, MenuSystem.BuiltInPacks }, { b, MenuSystem.MyLevelsPage }, { c, MenuSystem.DownloadedPage },
                    };
                    system.ShowPage(pages[(string)row[1]]);
                    Frames.Run(1, 0.02);
                    Assert.IsTrue(menu.taps.GetAllowA(), what);

                    Frames.WatchLog();
                    menu.pause.OnButton(id);
                    // A switch fades the list out first, holding the menu's taps meanwhile.
                    Assert.AreEqual((bool)row[2], !menu.taps.GetAllowA(), what + ": a switch starts");
                    for (int i = 0; i < 30; ++i)
                        Frames.Run(1, 0.02);
                    string log = Frames.WatchedMessages();
                    Frames.UnwatchLog();
                    StringAssert.DoesNotContain("Exception", log, what);
                    StringAssert.DoesNotContain("Unbuilt", log, what);

                    string after = (string)row[3];
                    Assert.AreEqual(after == a, system.IsOnPageA(), what + ": page A");
                    Assert.AreEqual(after == b, system.IsOnPageB(), what + ": page B");
                    Assert.AreEqual(after == c, system.IsOnPageC(), what + ": page C");
                    Assert.AreEqual(after == d, system.IsOnPageD(), what + ": page D");
                    string list = (string)row[4];
                    if (list != null)
                        Assert.AreEqual(list, system.currentPage[0].name, what + ": the online list");
                    // Only the search opens its dialog over the list.
                    Assert.AreEqual(id == GameNames.MenuButtons.SearchButton, popup.IsDialogBVisible(), what + ": the search dialog");
                }
        }

        [Test]
        public void ThePromotionButtonAsksTheAdControllerForItsButtonPlacementAndWithoutOneOnlyLogs()
        {
            using (AdServicesBed ads = new AdServicesBed())
            using (PauseScene menu = new PauseScene(2, true, 1f))
            {
                Frames.WatchLog();
                menu.pause.OnButton(GameNames.MenuButtons.PromotionButton);
                StringAssert.Contains("PauseMenu: no ad service for the promotion button", Frames.WatchedMessages());
                Assert.AreEqual(0, Frames.WatchedErrors(), "no controller is no fault");

                ads.Provider(1);
                InterstitialController controller = ads.Make<InterstitialController>();
                Assert.IsTrue(InterstitialController.Initialised);
                menu.pause.OnButton(GameNames.MenuButtons.PromotionButton);
                menu.pause.OnButton(GameNames.MenuButtons.PromotionButton);
                Assert.IsNotNull(controller.RequesterA, "the button's placement");
                Assert.AreEqual(GameNames.Promotions.PlacementA, controller.RequesterA.placement);
                Assert.AreEqual(2, controller.RequesterA.RequestCount, "asked on every tap");
                Assert.IsNull(controller.RequesterB, "no other placement");
                Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
                Frames.UnwatchLog();
            }
        }
    }
}

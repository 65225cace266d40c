using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The menu's life: one copy, its place in each scene, and the way into a level.
    [TestFixture]
    public class MenuLifeCycleTests
    {
        [Test]
        public void ASecondMenuDestroysItselfAndTheFirstKeepsItsSelection()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.Start();
                scene.ShowBuiltIn(MenuScene.Pack("A", "a", 3, false, true));
                Assert.IsTrue(scene.menu.SelectLevel(0, 2));
                GameObject second = scene.Make("Second menu");
                second.AddComponent(typeof(MenuSystem));
                Frames.Run(2, 0.02);
                Assert.IsFalse(second, "the copy a scene brings along goes");
                Assert.AreSame(scene.menu, MenuSystem.instance);
                Assert.AreSame(scene.menu, MenuSystem.Instance);
                Assert.AreEqual("a2", scene.menu.GetSelectedLevelName());
                Assert.AreSame(MenuSystem.BuiltInPacks, scene.menu.currentPage, "the copy did not rebuild the pages");
            }
        }

        [Test]
        public void TheMenuParksBesideThePlayAreaInTheLevelAndEditorScenesAndHangsFromItsAnchorInTheMenu()
        {
            string[] parkedIn = { GameNames.Scenes.Play, GameNames.Scenes.Editor };
            foreach (string sceneName in parkedIn)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    scene.Start();
                    MenuSystem menu = scene.menu;
                    GameObject panel = scene.Make("Panel");
                    panel.transform.parent = menu.transform;
                    panel.transform.localPosition = new Vector3(1, 2, 3);
                    menu.slideOffsets = new PositionRecord[] { new PositionRecord(new Vector3(0, 40, 0), panel.transform) };
                    menu.restPoses = new PositionRecord[] { new PositionRecord(new Vector3(1, 2, 3), panel.transform) };
                    GameObject anchor = scene.Make(MenuSystem.MenuAnchorName);
                    anchor.transform.position = new Vector3(-7, 3, 11);
                    menu.transform.parent = anchor.transform;
                    scene.list.SetShown(true);
                    scene.list.SetAlpha(0.2f);
                    scene.list.SetDarkness(0.7f);

                    Frames.SetLoadedLevelName(sceneName);
                    menu.PlaceForScene();
                    Assert.IsNull(menu.transform.parent, sceneName + ": detached");
                    Assert.AreEqual(new Vector3(105, 0, 0), menu.transform.localPosition, sceneName);
                    Vector3 euler = menu.transform.localEulerAngles;
                    Assert.AreEqual(0f, euler.x, 1e-3, sceneName);
                    Assert.AreEqual(90f, euler.y, 1e-3, sceneName);
                    Assert.AreEqual(0f, euler.z, 1e-3, sceneName);
                    Assert.AreEqual(new Vector3(1, 42, 3), panel.transform.localPosition, sceneName + ": children moved away");
                    Assert.IsFalse(scene.list.GetShown(), sceneName + ": the list hides");
                    Assert.IsFalse(scene.list.inputEnabled, sceneName);
                    Assert.AreEqual(0f, scene.list.GetDarkness(), sceneName);
                    Assert.AreEqual(1f, scene.list.GetAlpha(), sceneName);

                    Frames.SetLoadedLevelName(GameNames.Scenes.Menu);
                    menu.PlaceForScene();
                    Assert.AreSame(anchor.transform, menu.transform.parent, sceneName + ": back on the anchor");
                    Assert.AreEqual(Vector3.zero, menu.transform.localPosition);
                    Assert.AreEqual(new Vector3(-7, 3, 11), menu.transform.position);
                    Assert.AreEqual(new Vector3(1, 2, 3), panel.transform.localPosition, sceneName + ": children at rest");
                    menu.transform.parent = null;
                }
        }

        [Test]
        public void StartRemembersEachDirectChildsRestPositionAndSelectsTheLastPlayedLevel()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                MenuSystem menu = scene.menu;
                Vector3[] rests = { new Vector3(1, 0, 0), new Vector3(0, -4, 2) };
                for (int i = 0; i < rests.Length; ++i)
                {
                    GameObject child = scene.Make("Child " + i);
                    child.transform.parent = menu.transform;
                    child.transform.localPosition = rests[i];
                }
                GameObject grandChild = scene.Make("Grandchild");
                grandChild.transform.parent = menu.transform.GetChild(0);
                PlayerPrefs.SetString(MenuSystem.LastPlayedLevelKey, "a1");
                // Page A as the pack list would give it, before the first frame opens it.
                menu.gameObject.SetActive(true);
                MenuSystem.BuiltInPacks = new List<Bucket> { MenuScene.Pack("A", "a", 3, false, true) };
                Frames.Run(2, 0.02);
                Assert.AreEqual(2, menu.restPoses.Length, "direct children only");
                for (int i = 0; i < rests.Length; ++i)
                {
                    Assert.AreSame(menu.transform.GetChild(i), menu.restPoses[i].transform);
                    Assert.AreEqual(rests[i], menu.restPoses[i].position);
                }
                Assert.IsTrue(menu.IsOnPageA());
                Assert.AreEqual("a1", menu.GetSelectedLevelName());
            }
        }

        [Test]
        public void PlayingFromPageARemembersTheLevelHandsItToTheLevelAndLoadsTheSceneAskedAndWithoutOneRemembersNothing()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.ShowBuiltIn(MenuScene.Pack("A", "a", 3, false, true));
                MenuSystem menu = scene.menu;
                GameObject anchor = scene.Make("Anchor");
                menu.transform.parent = anchor.transform;
                // Without a selection nothing is remembered and the level scene opens its own level.
                PlayerPrefs.SetString(MenuSystem.LastPlayedLevelKey, "a0");
                menu.SelectLevel(0, 9);
                Frames.WatchLog();
                menu.PlaySelectedLevel(GameNames.Scenes.Play);
                Assert.AreEqual("a0", PlayerPrefs.GetString(MenuSystem.LastPlayedLevelKey, ""));
                Assert.IsNull(LevelController.CurrentLevel);
                StringAssert.Contains("'" + GameNames.Scenes.Play + "'", Frames.WatchedMessages());
                Frames.UnwatchLog();
                menu.transform.parent = anchor.transform;
                menu.SelectLevel(0, 2);
                Frames.WatchLog();
                menu.PlaySelectedLevel(GameNames.Scenes.Play);
                Assert.AreEqual("a2", PlayerPrefs.GetString(MenuSystem.LastPlayedLevelKey, ""));
                Assert.AreSame(menu.selectedLevel, LevelController.CurrentLevel);
                Assert.IsNull(menu.transform.parent, "the menu leaves its anchor with the scene");
                // The test bed's build holds only the menu scene: the load asked for is named in its refusal.
                StringAssert.Contains("'" + GameNames.Scenes.Play + "'", Frames.WatchedMessages());
            }
        }

        [Test]
        public void ShiftAndControlOpenTheEditorOnlyBehindTheDeveloperSwitch()
        {
            bool[] switchOn = { false, true };
            foreach (bool on in switchOn)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    scene.ShowBuiltIn(MenuScene.Pack("A", "a", 1, false, true));
                    scene.menu.SelectLevel(0, 0);
                    MenuSystem.DeveloperShortcuts = on;
                    Frames.SetKey((int)KeyCode.LeftShift, true);
                    Frames.SetKey(306, true);
                    Frames.Run(1, 0.02);
                    Assert.IsTrue(Input.GetKey(KeyCode.LeftShift) && Input.GetKey((KeyCode)306), "both keys held");
                    Frames.WatchLog();
                    scene.menu.PlaySelectedLevel(GameNames.Scenes.Play);
                    string log = Frames.WatchedMessages();
                    Frames.SetKey((int)KeyCode.LeftShift, false);
                    Frames.SetKey(306, false);
                    Frames.Run(1, 0.02);
                    string expected = on ? GameNames.Scenes.Editor : GameNames.Scenes.Play;
                    string other = on ? GameNames.Scenes.Play : GameNames.Scenes.Editor;
                    StringAssert.Contains("'" + expected + "'", log, "switch " + on);
                    StringAssert.DoesNotContain("'" + other + "'", log, "switch " + on);
                }
        }

        [Test]
        public void AnOwnLevelWithoutItsTextIsFetchedForTheEditorAndAFailureGivesTheMenuBack()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            using (StoreScene store = new StoreScene())
            {
                PopupGUI.instance = null;
                GameObject popupObject = scene.Make("Popup");
                PopupGUI popup = (PopupGUI)popupObject.AddComponent(typeof(PopupGUI));
                PopupGUI.instance = popup;
                GameObject dimmerObject = scene.Make("Dimmer");
                dimmerObject.SetActive(false);
                ScreenDimmer dimmer = (ScreenDimmer)dimmerObject.AddComponent(typeof(ScreenDimmer));
                ScreenDimmer.instance = dimmer;
                dimmer.SetEasing(0.5f);
                GameObject tapsObject = scene.Make("Taps");
                tapsObject.SetActive(false);
                TapInput taps = (TapInput)tapsObject.AddComponent(typeof(TapInput));
                TapInput.Current = taps;
                try
                {
                    LevelInfo unfetched = MenuScene.Level("Remote");
                    Bucket mine = MenuScene.Pack(MenuSystem.MyLevelsPackName, "m", 0, false, true);
                    mine.levels.Add(unfetched);
                    MenuSystem.MyLevelsPage = new List<Bucket> { mine };
                    scene.menu.ShowPage(MenuSystem.MyLevelsPage);
                    Assert.AreSame(unfetched, scene.menu.selectedLevel);
                    Assert.IsTrue(string.IsNullOrEmpty(unfetched.levelText));

                    taps.SetAllowC(false);
                    Time.timeScale = 0;
                    Frames.WatchLog();
                    scene.menu.PlaySelectedLevel(GameNames.Scenes.Editor);
                    Assert.AreEqual(GameNames.Scenes.Editor, scene.menu.pendingScene);
                    Assert.IsTrue(popup.IsBusyVisible());
                    Assert.AreEqual(MenuSystem.LoadingText, popup.busyText);
                    Assert.IsFalse(popup.busyCancellable);
                    StringAssert.DoesNotContain("couldn't be loaded", Frames.WatchedMessages(), "nothing loads before the level arrives");

                    // No service address is set: nothing is sent and the request fails on the next frame.
                    Frames.Run(2, 0.02);
                    Assert.IsFalse(popup.IsBusyVisible());
                    Assert.IsTrue(popup.IsMessageVisible());
                    Assert.AreEqual(MenuSystem.ErrorTitle, popup.messageTitle);
                    Assert.AreEqual(GameNames.Online.DownloadFailed, popup.messageText);
                    Assert.IsTrue(taps.GetAllowC(), "the menu takes taps again");
                    Assert.AreEqual(1f, Time.timeScale, "at normal speed");
                    Assert.AreEqual(0.2f, dimmer.GetEasing(), "the dimmer eases back at its default rate");
                    StringAssert.DoesNotContain("couldn't be loaded", Frames.WatchedMessages());
                }
                finally
                {
                    TapInput.Current = null;
                    PopupGUI.instance = null;
                    ScreenDimmer.instance = null;
                }
            }
        }

        [Test]
        public void AReceivedLevelGoesToTheSceneAskedForAndNoLevelCountsAsAFailedRequest()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                PopupGUI.instance = null;
                PopupGUI popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
                try
                {
                    string[] scenes = { GameNames.Scenes.Play, GameNames.Scenes.Editor };
                    foreach (string asked in scenes)
                    {
                        scene.menu.pendingLevelName = "";
                        scene.menu.pendingScene = asked;
                        popup.SetBusyVisible(true);
                        LevelInfo level = MenuScene.Level("Fetched");
                        Frames.WatchLog();
                        scene.menu.OnLevelReceived(level);
                        Assert.IsFalse(popup.IsBusyVisible(), asked);
                        Assert.AreSame(level, LevelController.CurrentLevel, asked);
                        Assert.AreEqual(asked == GameNames.Scenes.Play ? "Fetched" : "", scene.menu.pendingLevelName,
                                        asked + ": only a played level is selected after the load");
                        StringAssert.Contains("'" + asked + "'", Frames.WatchedMessages());
                        Frames.UnwatchLog();
                    }

                    LevelController.CurrentLevel = null;
                    scene.menu.pendingScene = GameNames.Scenes.Play;
                    Frames.WatchLog();
                    scene.menu.OnLevelReceived(null);
                    Assert.IsTrue(popup.IsMessageVisible(), "no level is a failed request");
                    Assert.AreEqual(MenuSystem.ErrorTitle, popup.messageTitle);
                    Assert.IsNull(LevelController.CurrentLevel);
                    StringAssert.DoesNotContain("couldn't be loaded", Frames.WatchedMessages(), "nothing loads");
                }
                finally
                {
                    PopupGUI.instance = null;
                }
            }
        }
    }
}

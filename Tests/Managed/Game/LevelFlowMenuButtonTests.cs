using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The level controller's buttons that act on the menu: the page and list tabs (each only when
    // the menu is not already there), the level and option rows by index, the two dialogs.
    [TestFixture]
    public class LevelFlowMenuButtonTests
    {
        sealed class Rig
        {
            public RequestRecordingMenu menu;
            public PopupGUI popup;
            public LevelController controller;
        }

        // The controller sits on an inactive object: its buttons are what is tested, not its
        // level building.
        static Rig Furnish(MenuScene scene)
        {
            Rig rig = new Rig();
            MenuOnlinePageTests.FreshOnlineManager(scene);
            rig.popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
            GameObject menuObject = scene.Make("Recording menu");
            menuObject.SetActive(false);
            rig.menu = (RequestRecordingMenu)menuObject.AddComponent(typeof(RequestRecordingMenu));
            MenuSystem.instance = rig.menu;
            rig.menu.onlineTutorialSeen = true;
            menuObject.SetActive(true);
            Frames.Run(2, 0.02);
            rig.controller = Controller(scene);
            return rig;
        }

        static LevelController Controller(MenuScene scene)
        {
            GameObject controllerObject = scene.Make("Controller");
            controllerObject.SetActive(false);
            LevelController controller = (LevelController)controllerObject.AddComponent(typeof(LevelController));
            controller.clickSound = AudioClip.Create("click", 441, 1, 44100, false, false);
            return controller;
        }

        static int ClicksOf(AudioClip clip)
        {
            SoundManager sounds = SoundManager.instance;
            if (sounds == null || sounds.pool == null)
                return 0;
            int count = 0;
            foreach (AudioSource source in sounds.pool)
                if (source.clip == clip)
                    ++count;
            return count;
        }

        static void ForgetClicks()
        {
            SoundManager sounds = SoundManager.instance;
            if (sounds != null && sounds.pool != null)
                foreach (AudioSource source in sounds.pool)
                    source.clip = null;
        }

        [Test]
        public void TheTabsGoToTheirPagesAndListsAndATabOfThePageShownDoesNothing()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Rig rig = Furnish(scene);
                RequestRecordingMenu menu = rig.menu;
                scene.ShowBuiltIn(MenuScene.Pack("Pack1", "a", 3, false, true));
                // button, the list requests it sends, the page it shows after, whether the list fades
                object[][] rows =
                {
                    new object[] { LevelController.Buttons.PageC, new string[0], "C", true },
                    new object[] { LevelController.Buttons.PageCOrD, new string[0], "C", false },
                    new object[] { LevelController.Buttons.ListToggle1, new[] { MenuSystem.OnlineListBName + " 0" }, "D", true },
                    new object[] { LevelController.Buttons.ListToggle2, new[] { MenuSystem.OnlineListAName + " 0" }, "D", true },
                    new object[] { LevelController.Buttons.PageB, new string[0], "B", true },
                    new object[] { LevelController.Buttons.PageB, new string[0], "B", false },
                    new object[] { LevelController.Buttons.PageA, new string[0], "A", true },
                    new object[] { LevelController.Buttons.PageA, new string[0], "A", false },
                    new object[] { LevelController.Buttons.ListToggle3, new string[0], "D", true },
                };
                foreach (object[] row in rows)
                {
                    string button = (string)row[0];
                    menu.requests.Clear();
                    rig.controller.OnButton(button);
                    // A fade takes the list's input away at once.
                    Assert.AreEqual((bool)row[3], !scene.list.inputEnabled, button + " fades");
                    Frames.Run(8, 0.05);
                    CollectionAssert.AreEqual((string[])row[1], menu.requests.ToArray(), button);
                    if (menu.onlineRequestPending)
                        menu.OnOnlineListFailed();
                    string page = menu.IsOnPageA() ? "A" : menu.IsOnPageB() ? "B" : menu.IsOnPageC() ? "C" : menu.IsOnPageD() ? "D" : "none";
                    Assert.AreEqual((string)row[2], page, button);
                    Assert.IsTrue(scene.list.inputEnabled, button + " gives the input back");
                }
                Assert.IsTrue(menu.IsOnSearchList());
                Assert.IsTrue(rig.popup.IsDialogBVisible(), "the search tab opens the search dialog");
                TapInput.Current = null;
            }
        }

        [Test]
        public void AnIndexedLevelClicksOnlyWhenTheMenuTakesItAndTheLevelRowIsTestedBeforeTheOptionRow()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                // The scene's own menu, not started: the selection is all this row needs.
                MenuSystem menu = scene.menu;
                scene.ShowBuiltIn(MenuScene.Pack("Pack1", "a", 3, false, true));
                menu.SelectLevel(0, 0);
                Assert.AreEqual("a0", menu.selectedLevel.name);
                LevelController controller = Controller(scene);
                string mark = LevelController.Buttons.IndexedLevelMark, option = LevelController.Buttons.IndexedOptionPrefix;
                // button, selected level after, clicks heard
                object[][] rows =
                {
                    new object[] { "Row" + mark + "2", "a2", 1 },
                    new object[] { option + "x" + mark + "1", "a1", 1 },   // both rows match: the level row wins
                    new object[] { option + "3", "a1", 0 },                // a category: the selection stays
                    new object[] { "Row" + mark + "7", null, 0 },          // the pack has no eighth level: refused
                    new object[] { "Row" + mark + "one", null, 0 },        // not a number: refused
                };
                foreach (object[] row in rows)
                {
                    ForgetClicks();
                    controller.OnButton((string)row[0]);
                    Assert.AreEqual((string)row[1], menu.selectedLevel != null ? menu.selectedLevel.name : null, (string)row[0]);
                    Assert.AreEqual((int)row[2], ClicksOf(controller.clickSound), (string)row[0]);
                }
            }
        }

        [Test]
        public void TheDialogButtonsOpenTheNewLevelKindsAndTheResetConfirmation()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                Rig rig = Furnish(scene);
                Assert.IsFalse(rig.popup.kindChoiceVisible || rig.popup.resetConfirmVisible);
                rig.controller.OnButton(LevelController.Buttons.DialogC);
                Assert.IsTrue(rig.popup.kindChoiceVisible);
                Assert.IsFalse(rig.popup.resetConfirmVisible);
                rig.controller.OnButton(LevelController.Buttons.ConfirmDialog);
                Assert.IsTrue(rig.popup.resetConfirmVisible);
            }
        }
    }
}

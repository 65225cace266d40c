using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The menu operations the level flow's buttons reach: a named entry, a level or a category
    // by index, two dialogs, and the list's drag cleared when a level starts.
    [TestFixture]
    public class MenuFlowButtonTests
    {
        struct IndexCase
        {
            public int pack, index;
            public bool accepted;
            public string selected;
            public IndexCase(int pack, int index, bool accepted, string selected)
            {
                this.pack = pack;
                this.index = index;
                this.accepted = accepted;
                this.selected = selected;
            }
        }

        [Test]
        public void ALevelByIndexIsTakenFromTheSelectedPackAndAPlaceItDoesNotHaveIsRefused()
        {
            IndexCase[] cases =
            {
                new IndexCase(0, 0, true, "a0"),
                new IndexCase(0, 2, true, "a2"),
                new IndexCase(1, 1, true, "b1"),
                new IndexCase(1, 2, false, null),
                new IndexCase(0, -1, false, null),
            };
            foreach (IndexCase c in cases)
                using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
                {
                    scene.ShowBuiltIn(MenuScene.Pack("A", "a", 3, false, true), MenuScene.Pack("B", "b", 2, false, true));
                    MenuSystem menu = scene.menu;
                    menu.SelectLevel(c.pack, 0);
                    string what = "pack " + c.pack + " place " + c.index;
                    Assert.AreEqual(c.accepted, menu.SelectLevelByIndex(c.index), what);
                    Assert.AreEqual(c.selected, menu.selectedLevel != null ? menu.selectedLevel.name : null, what);
                }
        }

        [Test]
        public void ANamedEntryOpensThatSceneWithTheSelectedLevelAndNoNameOpensNothing()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                scene.ShowBuiltIn(MenuScene.Pack("A", "a", 3, false, true));
                MenuSystem menu = scene.menu;
                menu.SelectLevel(0, 1);
                Frames.WatchLog();
                menu.OpenNamedEntry("");
                Assert.AreEqual(1, Frames.WatchedErrors());
                Assert.IsNull(LevelController.CurrentLevel);
                menu.OpenNamedEntry(GameNames.Scenes.Play);
                Assert.AreSame(menu.selectedLevel, LevelController.CurrentLevel);
                Assert.AreEqual("a1", PlayerPrefs.GetString(MenuSystem.LastPlayedLevelKey, ""));
                // The test bed's build holds only the menu scene: the load asked for is named in its refusal.
                StringAssert.Contains("'" + GameNames.Scenes.Play + "'", Frames.WatchedMessages());
            }
        }

        [Test]
        public void TheDialogButtonsOpenTheNewLevelKindAndTheResetConfirmation()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                PopupGUI popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
                scene.menu.OpenDialogC();
                Assert.IsTrue(popup.kindChoiceVisible);
                Assert.IsFalse(popup.resetConfirmVisible);
                scene.menu.ShowConfirmDialog();
                Assert.IsTrue(popup.resetConfirmVisible);
                Assert.IsTrue(popup.IsModal());
            }
        }

        [Test]
        public void ClearingTheDragLeavesTheListWithoutADragOrAFling()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                RecordingList list = scene.list;
                list.SetDragging(true);
                Assert.IsTrue(list.touching);
                list.dragDelta = 40f;
                list.velocity = 12f;
                list.SetDragging(false);
                Assert.IsFalse(list.touching);
                Assert.AreEqual(0f, list.dragDelta);
                Assert.AreEqual(0f, list.velocity);
            }
        }
    }
}

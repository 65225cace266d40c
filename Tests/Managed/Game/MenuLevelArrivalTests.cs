using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // A level the online service sends while no scene waits for it (a developer tool fetching
    // levels from the menu) must leave the menu as it is.
    [TestFixture]
    public class MenuLevelArrivalTests
    {
        [Test]
        public void ALevelArrivingWithNoSceneWaitingLoadsNothingAndTheMenuKeepsItsLevel()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                PopupGUI.instance = null;
                PopupGUI popup = (PopupGUI)scene.Make("Popup").AddComponent(typeof(PopupGUI));
                try
                {
                    LevelInfo before = MenuScene.Level("Playing");
                    LevelController.CurrentLevel = before;
                    scene.menu.pendingScene = "";
                    scene.menu.pendingLevelName = "";
                    popup.SetBusyVisible(true);
                    Frames.WatchLog();
                    scene.menu.OnLevelReceived(MenuScene.Level("Fetched"));
                    string log = Frames.WatchedMessages();
                    Frames.UnwatchLog();
                    Assert.IsFalse(popup.IsBusyVisible(), "the busy box goes");
                    Assert.IsFalse(popup.IsMessageVisible(), "an arrival is no failure");
                    Assert.AreSame(before, LevelController.CurrentLevel, "the level to play is not replaced");
                    Assert.AreEqual("", scene.menu.pendingLevelName);
                    StringAssert.DoesNotContain("couldn't be loaded", log, "no scene is loaded");
                    StringAssert.Contains("no scene waiting", log);
                }
                finally
                {
                    PopupGUI.instance = null;
                    LevelController.CurrentLevel = null;
                }
            }
        }
    }
}

using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // A menu made from its prefab at the end of a level is asked for its slides in the frame it
    // is made, before its Start has recorded where its children rest.
    [TestFixture]
    public class MenuEarlySlideTests
    {
        [Test]
        public void ASlideAskedForBeforeStartFindsTheChildWhereItStandsAndLogsNothing()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                MenuSystem menu = scene.menu;
                menu.restPoses = null;
                Transform panel = scene.Make(GameNames.Objects.ListPanel).transform;
                panel.parent = menu.transform;
                panel.localPosition = new Vector3(2f, -1f, 0f);
                Frames.WatchLog();
                menu.SlideChildToRest(GameNames.Objects.ListPanel, 0.5f);
                string logged = Frames.WatchedMessages();
                Frames.UnwatchLog();
                StringAssert.DoesNotContain("no child named", logged);
                Assert.IsNotNull(menu.restPoses);
                Assert.AreEqual(1, menu.restPoses.Length, "its one direct child");
                Assert.AreSame(panel, menu.restPoses[0].transform);
                Assert.AreEqual(new Vector3(2f, -1f, 0f), menu.restPoses[0].position);

                // A name it lacks is still reported.
                Frames.WatchLog();
                menu.SlideChildToRest("Nowhere", 0.5f);
                StringAssert.Contains("'Nowhere'", Frames.WatchedMessages());
                Frames.UnwatchLog();
            }
        }
    }
}

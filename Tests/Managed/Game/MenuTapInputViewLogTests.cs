using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The menu tap input's line per view shown: what a run's log says of where the player went.
    [TestFixture]
    public class MenuTapInputViewLogTests
    {
        [Test]
        public void EachViewShownIsLoggedOnceAndANameWithoutAViewIsNot()
        {
            using (MenuScene scene = new MenuScene(GameNames.Scenes.Menu, 2, false))
            {
                TapInput.Current = null;
                GameObject holder = scene.Make("Menu Taps");
                holder.SetActive(false);
                MenuTapInput taps = (MenuTapInput)holder.AddComponent(typeof(MenuTapInput));
                taps.rayCamera = (Camera)scene.Make("Menu Camera").AddComponent(typeof(Camera));
                string[] names = { MenuTapInput.MainView, MenuTapInput.LevelSelectView };
                taps.views = new TapView[names.Length];
                for (int i = 0; i < names.Length; ++i)
                {
                    taps.views[i] = new TapView();
                    taps.views[i].name = names[i];
                    taps.views[i].anchor = scene.Make(names[i] + " anchor").transform;
                }
                string main = "MenuTapInput: the view '" + MenuTapInput.MainView + "' is shown";
                string list = "MenuTapInput: the view '" + MenuTapInput.LevelSelectView + "' is shown";
                try
                {
                    Frames.WatchLog();
                    holder.SetActive(true);
                    Frames.Run(1, 0.02);
                    StringAssert.Contains(main, Frames.WatchedMessages(), "the first view, at the start");
                    Frames.UnwatchLog();

                    Frames.WatchLog();
                    taps.ShowView(MenuTapInput.LevelSelectView);
                    taps.ShowView("NoSuchView");
                    string log = Frames.WatchedMessages();
                    Frames.UnwatchLog();
                    Assert.AreEqual(log.IndexOf(list, System.StringComparison.Ordinal),
                                    log.LastIndexOf(list, System.StringComparison.Ordinal), "one line");
                    StringAssert.Contains(list, log);
                    StringAssert.DoesNotContain("NoSuchView", log, "no view of that name, no line");
                    StringAssert.DoesNotContain(main, log);
                    Assert.AreEqual(MenuTapInput.LevelSelectView, taps.currentViewName, "the unknown name changed nothing");
                }
                finally
                {
                    TapInput.Current = null;
                }
            }
        }
    }
}

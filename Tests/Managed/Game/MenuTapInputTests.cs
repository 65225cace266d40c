using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // A menu tap input that counts its initialisations.
    public class CountingMenuTapInput : MenuTapInput
    {
        public int inits;

        public override void Init()
        {
            ++inits;
            base.Init();
        }
    }

    [TestFixture]
    public class MenuTapInputTests
    {
        // The menu's four views, each at an anchor of its own, on a menu test bed with a
        // recording list; the tap input awake and started.
        sealed class MenuTaps : System.IDisposable
        {
            public readonly MenuScene scene;
            public readonly CountingMenuTapInput taps;
            public readonly Camera camera;

            static readonly string[] kViews = { MenuTapInput.MainView, MenuTapInput.LevelSelectView, GameNames.Views.CreditsView, MenuTapInput.ExtrasView };

            public MenuTaps()
            {
                scene = new MenuScene(GameNames.Scenes.Menu, 2, false);
                TapInput.Current = null;
                GameObject eye = scene.Make("Menu Camera");
                camera = (Camera)eye.AddComponent(typeof(Camera));
                GameObject holder = scene.Make("Menu Taps");
                holder.SetActive(false);
                taps = (CountingMenuTapInput)holder.AddComponent(typeof(CountingMenuTapInput));
                taps.rayCamera = camera;
                taps.axisMask = new AxisMask3(1, 1, 1);
                taps.views = new TapView[kViews.Length];
                for (int i = 0; i < kViews.Length; ++i)
                {
                    TapView view = new TapView();
                    view.name = kViews[i];
                    view.anchor = scene.Make(kViews[i] + " anchor").transform;
                    view.anchor.position = new Vector3(100 * i, 5, -10);
                    taps.views[i] = view;
                }
                holder.SetActive(true);
                Frames.Run(1, 0.02);
            }

            public int Refreshes() { return scene.list.calls.FindAll(call => call == "RefreshLevelNames").Count; }

            public void Dispose()
            {
                TapInput.Current = null;
                scene.Dispose();
            }
        }

        [Test]
        public void AwakeMakesItTheCurrentTapInputAndStartInitialisesOnceOnTheFirstView()
        {
            using (MenuTaps menu = new MenuTaps())
            {
                Assert.AreSame(menu.taps, TapInput.Current);
                Assert.AreEqual(1, menu.taps.inits, "its own start replaces the base class's");
                Assert.AreEqual(MenuTapInput.MainView, menu.taps.currentViewName);
                Assert.AreEqual(new Vector3(0, 5, -10), menu.camera.transform.position);
                Assert.IsFalse(menu.scene.list.shown, "the first view is not the level list");
            }
        }

        [Test]
        public void EveryViewButTheLevelListHidesAndFreezesTheListAndTheLevelListRefreshesEachTime()
        {
            // view shown, the list shown and taking input afterwards
            object[][] cases =
            {
                new object[] { MenuTapInput.LevelSelectView, true },
                new object[] { MenuTapInput.LevelSelectView, true },
                new object[] { MenuTapInput.MainView, false },
                new object[] { MenuTapInput.MainView, false },
                new object[] { MenuTapInput.LevelSelectView, true },
                new object[] { GameNames.Views.CreditsView, false },
                new object[] { MenuTapInput.LevelSelectView, true },
                new object[] { MenuTapInput.ExtrasView, false },
                new object[] { MenuTapInput.ExtrasView, false },
                new object[] { MenuTapInput.LevelSelectView, true },
                new object[] { "NoSuchView", false },
            };
            using (MenuTaps menu = new MenuTaps())
            {
                RecordingList list = menu.scene.list;
                int refreshes = menu.Refreshes();
                for (int i = 0; i < cases.Length; ++i)
                {
                    string view = (string)cases[i][0];
                    bool levelList = (bool)cases[i][1];
                    list.inputEnabled = !levelList;
                    list.shown = !levelList;
                    list.offset = 40 + i;
                    list.restOffset = 0;
                    menu.taps.ShowView(view);
                    string what = "step " + i + ": " + view;
                    Assert.AreEqual(levelList, list.shown, what);
                    Assert.AreEqual(levelList, list.inputEnabled, what);
                    if (levelList)
                    {
                        ++refreshes;
                        Assert.AreEqual(0f, list.restOffset, what + ": the list keeps scrolling");
                    }
                    else
                        Assert.AreEqual(40f + i, list.restOffset, what + ": frozen where it stands");
                    Assert.AreEqual(refreshes, menu.Refreshes(), what + ": the menu texts refresh for the level list only");
                }
            }
        }

        [Test]
        public void APlatformLookChangeLeavesTheExtrasViewOnly()
        {
            using (MenuTaps menu = new MenuTaps())
            {
                menu.taps.ShowView(MenuTapInput.ExtrasView);
                MenuSwitches.Notify();
                Assert.AreEqual(MenuTapInput.MainView, menu.taps.currentViewName);
                menu.taps.ShowView(MenuTapInput.LevelSelectView);
                MenuSwitches.Notify();
                Assert.AreEqual(MenuTapInput.LevelSelectView, menu.taps.currentViewName, "other views stay");

                // Gone, it is no longer called.
                Object.DestroyImmediate(menu.taps.gameObject);
                Assert.DoesNotThrow(MenuSwitches.Notify);
                FieldInfo field = typeof(GlobalNotifier).GetField("Notified", BindingFlags.NonPublic | BindingFlags.Instance);
                System.Delegate handlers = (System.Delegate)field.GetValue(GlobalNotifier.Instance);
                if (handlers != null)
                    foreach (System.Delegate handler in handlers.GetInvocationList())
                        Assert.IsFalse(handler.Target is MenuTapInput, "unsubscribed");
            }
        }
    }
}

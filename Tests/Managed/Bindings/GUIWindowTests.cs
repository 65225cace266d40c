using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // A GUI script without automatic layout calls whose OnGUI is the test's.
    public class GUIWindowScript : MonoBehaviour
    {
        public Action body;

        void OnGUI()
        {
            if (body != null)
                body();
        }
    }

    // Windows through the real GUI manager: ordering and focus by clicks, the background and
    // modal blocks, life time, dragging, the errors, and where windows sit among the scripts.
    [TestFixture]
    public class GUIWindowTests
    {
        static readonly List<string> Log = new List<string>();
        readonly List<GameObject> made = new List<GameObject>();
        GUIStyle plain;

        [SetUp]
        public void Clear()
        {
            Log.Clear();
            plain = new GUIStyle();
            GUIUtility.hotControl = 0;
            Native.GUINewPassState();
        }

        [TearDown]
        public void Restore()
        {
            foreach (GameObject go in made)
                MirelEngine.Object.DestroyImmediate(go);
            made.Clear();
            // A pass without scripts' windows drops every window.
            Native.GUISendEvent((int)EventType.KeyUp, 0, 0, 0, 0, 0);
            GUIUtility.hotControl = 0;
        }

        GUIWindowScript AddScript(Action body)
        {
            var go = new GameObject("windows");
            made.Add(go);
            GUIWindowScript script = go.AddComponent<GUIWindowScript>();
            script.body = body;
            return script;
        }

        static void Press(float x, float y)
        {
            Native.GUISendEvent((int)EventType.MouseDown, x, y, 0, 0, 0);
        }

        // A window function that logs "<id> <event>".
        static GUI.WindowFunction Logging(Action<int> more = null)
        {
            return id =>
            {
                Log.Add(id + " " + Event.current.type);
                if (more != null)
                    more(id);
            };
        }

        List<string> Repainted()
        {
            Log.Clear();
            Native.GUIRepaint();
            return Log.FindAll(line => char.IsDigit(line[0]) && line.EndsWith(" Repaint"));
        }

        [Test]
        public void AClickRaisesAndFocusesAWindowAndEqualOrdersDrawInCreationOrder()
        {
            GUI.WindowFunction function = Logging();
            AddScript(() =>
            {
                GUI.Window(1, new Rect(0, 0, 100, 100), function, "one", plain);
                GUI.Window(2, new Rect(50, 50, 100, 100), function, "two", plain);
                GUI.Window(3, new Rect(300, 0, 50, 50), function, "three", plain);
            });
            for (int i = 0; i < 3; ++i)
                CollectionAssert.AreEqual(new[] { "3 Repaint", "2 Repaint", "1 Repaint" }, Repainted(), "back to front, again and again");

            Press(120, 120);
            CollectionAssert.AreEqual(new[] { "3 Repaint", "1 Repaint", "2 Repaint" }, Repainted(), "the clicked window is in front");
            Log.Clear();
            Native.GUISendEvent((int)EventType.KeyDown, 0, 0, 0, 'a', 0);
            CollectionAssert.Contains(Log, "2 KeyDown", "keys go to the focused window");
            CollectionAssert.DoesNotContain(Log, "1 KeyDown");

            Press(600, 400);
            Log.Clear();
            Native.GUISendEvent((int)EventType.KeyDown, 0, 0, 0, 'a', 0);
            Assert.IsFalse(Log.Exists(line => line.EndsWith("KeyDown")), "a click on nothing clears the focus: " + string.Join(",", Log.ToArray()));
        }

        [Test]
        public void ABackgroundClickStopsAtTheWindowAndAModalWindowTakesEveryClickAndUsesIt()
        {
            var backed = new GUIStyle();
            Native.GUIStyleSetNormalBackground(backed, new Texture2D(2, 2).GetInstanceID());
            bool modal = false;
            GUI.WindowFunction function = Logging();
            AddScript(() =>
            {
                Log.Add("script " + Event.current.type);
                GUI.Window(1, new Rect(0, 0, 100, 100), function, "plain", plain);
                GUI.Window(2, new Rect(200, 0, 100, 100), function, "backed", backed);
                if (modal)
                    GUI.ModalWindow(3, new Rect(400, 300, 50, 50), function, "modal", plain);
            });
            Native.GUIRepaint();
            // (press x, y, what the window saw, what the script saw)
            string[][] cases =
            {
                new[] { "50", "50", "1 MouseDown", "script MouseDown" },
                new[] { "250", "50", "2 MouseDown", "script Ignore" },
            };
            foreach (string[] c in cases)
            {
                Log.Clear();
                Press(float.Parse(c[0]), float.Parse(c[1]));
                CollectionAssert.Contains(Log, c[2], string.Join(",", Log.ToArray()));
                CollectionAssert.Contains(Log, c[3], string.Join(",", Log.ToArray()));
            }

            modal = true;
            Native.GUIRepaint(); // the pass that shows it first
            Log.Clear();
            Native.GUIRepaint();
            Assert.IsTrue(Log.Contains("3 Repaint"), string.Join(",", Log.ToArray()));
            // (x, y, what the modal window sees: a press outside its clip reads as Ignore)
            foreach (object[] at in new[] { new object[] { 50f, 50f, "3 Ignore" }, new object[] { 600f, 10f, "3 Ignore" }, new object[] { 420f, 320f, "3 MouseDown" } })
            {
                Log.Clear();
                Press((float)at[0], (float)at[1]);
                CollectionAssert.Contains(Log, at[2], string.Join(",", Log.ToArray()));
                CollectionAssert.DoesNotContain(Log, "1 MouseDown");
                CollectionAssert.Contains(Log, "script Used");
            }
            List<string> drawn = Repainted();
            Assert.AreEqual("3 Repaint", drawn[drawn.Count - 1], "the modal window is drawn last");
        }

        [Test]
        public void ADraggedWindowKeepsItsPlaceUntilAPassDoesNotShowItThenItIsGone()
        {
            bool show = true;
            var rects = new List<Rect>();
            GUI.WindowFunction function = id => GUI.DragWindow();
            AddScript(() =>
            {
                if (show)
                    rects.Add(GUI.Window(1, new Rect(10, 10, 100, 50), function, "drag", plain));
            });
            Native.GUIRepaint();
            Press(20, 20);
            Native.GUISendEvent((int)EventType.MouseDrag, 50, 45, 0, 0, 0);
            Native.GUISendEvent((int)EventType.MouseUp, 50, 45, 0, 0, 0);
            rects.Clear();
            Native.GUIRepaint();
            Assert.AreEqual(new Rect(40, 35, 100, 50), rects[rects.Count - 1], "moved by the drag's (30, 25)");
            Native.GUIRepaint();
            Assert.AreEqual(new Rect(40, 35, 100, 50), rects[rects.Count - 1], "kept although the script passes its old rect");

            show = false;
            Native.GUIRepaint();
            show = true;
            rects.Clear();
            Native.GUIRepaint();
            Assert.AreEqual(new Rect(10, 10, 100, 50), rects[0], "a new window takes the given rect");
        }

        [Test]
        public void TheThreeErrorsAreLoggedVerbatimAndChangeNothing()
        {
            GUI.WindowFunction function = Logging();
            int step = 0;
            var rects = new List<Rect>();
            AddScript(() =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                if (step == 0)
                {
                    GUI.ModalWindow(1, new Rect(0, 0, 10, 10), function, "a", plain);
                    rects.Add(GUI.ModalWindow(2, new Rect(5, 5, 10, 10), function, "b", plain));
                }
                else if (step == 1)
                {
                    GUI.ModalWindow(1, new Rect(0, 0, 10, 10), function, "a", plain);
                    GUI.Window(3, new Rect(0, 0, 10, 10), function, "c", plain);
                    GUI.ModalWindow(3, new Rect(0, 0, 10, 10), function, "c", plain);
                }
                else
                    GUI.DragWindow();
            });
            // (step, message)
            string[] messages =
            {
                "You cannot show two modal windows at once",
                "Attempting to show modal windows at once; the newer windows will not be modal",
                "Dragwindow can only be called within a window callback",
            };
            for (step = 0; step < 3; ++step)
            {
                Native.WatchConsole();
                Native.GUIRepaint();
                string console = Native.UnwatchConsole();
                StringAssert.Contains(messages[step], console, "step " + step);
            }
            Assert.AreEqual(new Rect(5, 5, 10, 10), rects[0], "the refused modal window's rect comes back unchanged");
        }

        [Test]
        public void WindowScriptReferencesAreHeldOnlyWhileThePassRuns()
        {
            var style = new GUIStyle();
            var during = new List<int>();
            GUI.WindowFunction function = id => during.Add(Native.GUIWindowReferencesHeld());
            AddScript(() => GUI.Window(7, new Rect(0, 0, 10, 10), function, "w", style));
            foreach (EventType type in new[] { EventType.MouseDown, EventType.KeyDown })
                Native.GUISendEvent((int)type, 5, 5, 0, 'a', 0);
            Native.GUIRepaint();
            Assert.IsTrue(during.Count >= 3, "the window ran on every pass");
            foreach (int held in during)
                Assert.GreaterOrEqual(held, 2, "at least the function and the style while the pass runs");
            Assert.AreEqual(0, Native.GUIWindowReferencesHeld(), "released at the end of the pass");
        }

        [Test]
        public void FocusingANamedControlFocusesItsWindow()
        {
            bool focus = false;
            GUI.WindowFunction function = Logging(id =>
            {
                GUI.SetNextControlName("inside " + id);
                GUIUtility.GetControlID(FocusType.Keyboard);
            });
            AddScript(() =>
            {
                GUI.Window(1, new Rect(0, 0, 100, 100), function, "one", plain);
                GUI.Window(2, new Rect(200, 0, 100, 100), function, "two", plain);
                if (focus && Event.current.type == EventType.Repaint)
                {
                    GUI.FocusControl("inside 2");
                    focus = false;
                }
            });
            Native.GUIRepaint();
            focus = true;
            Native.GUIRepaint();
            Log.Clear();
            Native.GUISendEvent((int)EventType.KeyDown, 0, 0, 0, 'a', 0);
            CollectionAssert.Contains(Log, "2 KeyDown", string.Join(",", Log.ToArray()));
            CollectionAssert.DoesNotContain(Log, "1 KeyDown");
        }

        static Rect LayoutRect(GUIStyle style, params GUILayoutOption[] options)
        {
            return (Rect)Layout.Static("GetLayoutRect", GUIContent.none, style, options);
        }

        [Test]
        public void AWindowLaysItsControlsOutInItsOwnCacheAcrossItsWidth()
        {
            var rects = new List<string>();
            GUI.WindowFunction function = id =>
            {
                Rect across = LayoutRect(plain, GUILayout.Height(12));
                Rect small = LayoutRect(plain, GUILayout.Width(40), GUILayout.Height(10));
                if (Event.current.type == EventType.Repaint)
                    rects.Add("window " + across + " " + small);
            };
            AddScript(() =>
            {
                Rect mine = LayoutRect(plain, GUILayout.Width(20), GUILayout.Height(8));
                GUI.Window(4, new Rect(30, 40, 200, 100), function, "layout", plain);
                if (Event.current.type == EventType.Repaint)
                    rects.Add("script " + mine);
            });
            Native.GUIRepaint();
            Native.GUIRepaint();
            CollectionAssert.Contains(rects, "window " + new Rect(0, 0, 200, 12) + " " + new Rect(0, 12, 40, 10),
                                      "in window coordinates, the root as wide as the window: " + string.Join(",", rects.ToArray()));
            CollectionAssert.Contains(rects, "script " + new Rect(0, 0, 20, 8));
        }

        [Test]
        public void InputReachesWindowsWithTheFirstScriptOfDepthOneOrMoreAndRepaintDrawsThemAfterTheLastSuch()
        {
            GUI.WindowFunction function = Logging();
            AddScript(() =>
            {
                GUI.depth = 0;
                Log.Add("front " + Event.current.type);
                GUI.Window(1, new Rect(0, 0, 100, 100), function, "w", plain);
            });
            AddScript(() =>
            {
                GUI.depth = 2;
                Log.Add("back " + Event.current.type);
            });
            AddScript(() =>
            {
                GUI.depth = 3;
                Log.Add("deepest " + Event.current.type);
            });
            Native.GUIRepaint();
            Log.Clear();
            Native.GUIRepaint();
            CollectionAssert.AreEqual(new[] { "deepest Repaint", "back Repaint", "1 Repaint", "front Repaint" },
                                      Log.FindAll(line => !line.Contains("Layout")));
            Log.Clear();
            Press(50, 50);
            CollectionAssert.AreEqual(new[] { "front MouseDown", "1 MouseDown", "back MouseDown", "deepest MouseDown" },
                                      Log.FindAll(line => !line.Contains("Layout")));
        }
    }
}

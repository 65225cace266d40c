using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // A layout script whose OnGUI is the test's; it logs the rects its controls get per event.
    public class GUILayoutScript : MonoBehaviour
    {
        public static readonly List<string> Log = new List<string>();
        public Action<GUILayoutScript> body;

        void OnGUI()
        {
            if (body != null)
                body(this);
        }
    }

    // The layout passes around OnGUI: caches, recording on Layout, the rects handed back on the
    // later events, areas, and the errors of unbalanced or mismatched calls.
    [TestFixture]
    public class GUILayoutPassTests
    {
        static readonly MethodInfo s_BeginGUI = typeof(GUIUtility).GetMethod("BeginGUI", BindingFlags.Static | BindingFlags.NonPublic);
        static readonly MethodInfo s_EndGUI = typeof(GUIUtility).GetMethod("EndGUI", BindingFlags.Static | BindingFlags.NonPublic);
        readonly List<GameObject> made = new List<GameObject>();
        int savedWidth, savedHeight;

        [SetUp]
        public void Clear()
        {
            GUILayoutScript.Log.Clear();
            savedWidth = Screen.width;
            savedHeight = Screen.height;
            Native.SetScreen(640, 480, false);
        }

        [TearDown]
        public void Restore()
        {
            foreach (GameObject go in made)
                MirelEngine.Object.DestroyImmediate(go);
            made.Clear();
            Native.SetScreen(savedWidth, savedHeight, false);
        }

        // One GUI pass of a layout script with the given instance ID, as the engine brackets it:
        // BeginGUI, OnGUI, EndGUI (skipped when OnGUI throws, as the engine does).
        static void ScriptPass(EventType type, int instanceID, Action onGUI, int layoutMode = 1)
        {
            Native.GUIBeginPass((int)type, 0, 0);
            try
            {
                s_BeginGUI.Invoke(null, new object[] { 0, instanceID, 1 });
                onGUI();
                s_EndGUI.Invoke(null, new object[] { layoutMode });
            }
            finally
            {
                Native.GUIEndPass();
            }
        }

        static Rect LayoutRect(GUIStyle style, params GUILayoutOption[] options)
        {
            return (Rect)Layout.Static("GetLayoutRect", GUIContent.none, style, options);
        }

        static object Current { get { return Layout.StaticField("current"); } }
        static object TopGroup { get { return Layout.Get(Current, "topGroup"); } }
        static int StackDepth { get { return ((Stack)Layout.Get(Current, "groupStack")).Count; } }
        static IList Items(object group) { return (IList)Layout.Get(group, "items"); }

        [Test]
        public void ControlsGetThePlaceholderOnLayoutAndUsedAndTheirPlacedRectsAfterwards()
        {
            var plain = new GUIStyle();
            var spaced = Layout.Style(0, 0, 4, 0);
            var rects = new List<Rect>();
            Action onGUI = () =>
            {
                rects.Add(LayoutRect(plain, GUILayout.Width(50), GUILayout.Height(20)));
                rects.Add(LayoutRect(spaced, GUILayout.Width(30), GUILayout.Height(10)));
            };
            // Every event comes after a Layout pass, as the engine sends them.
            foreach (EventType type in new[] { EventType.Repaint, EventType.MouseDown, EventType.Used })
            {
                rects.Clear();
                ScriptPass(EventType.Layout, 9001, onGUI);
                ScriptPass(type, 9001, onGUI);
                Rect first = type == EventType.Used ? new Rect(0, 0, 1, 1) : new Rect(0, 0, 50, 20);
                Rect second = type == EventType.Used ? new Rect(0, 0, 1, 1) : new Rect(0, 24, 30, 10);
                CollectionAssert.AreEqual(new[] { new Rect(0, 0, 1, 1), new Rect(0, 0, 1, 1), first, second }, rects, type.ToString());
            }
        }

        [Test]
        public void TheRootGetsAtMostTheScreenOrAllOfItInFullScreenMode()
        {
            Native.SetScreen(300, 200, false);
            var plain = new GUIStyle(); // stretches in width
            // (content width, layout mode, root width)
            object[][] rows =
            {
                new object[] { 500f, 1, 300f },
                new object[] { 120f, 1, 120f },
                new object[] { 120f, 2, 300f },
                new object[] { 500f, 2, 300f },
            };
            foreach (object[] row in rows)
            {
                Rect placed = new Rect();
                ScriptPass(EventType.Layout, 9002, () => LayoutRect(plain, GUILayout.Width((float)row[0]), GUILayout.Height(30)), (int)row[1]);
                ScriptPass(EventType.Repaint, 9002, () => placed = LayoutRect(plain, GUILayout.Width((float)row[0]), GUILayout.Height(30)), (int)row[1]);
                string what = "width " + row[0] + " mode " + row[1];
                Assert.AreEqual(row[2], Layout.RectOf(TopGroup).width, what);
                Assert.AreEqual(row[1].Equals(2) ? 200f : 30f, Layout.RectOf(TopGroup).height, what + ": height");
                Assert.AreEqual(new Rect(0, 0, (float)row[0], 30), placed, what + ": a fixed-width control keeps its width");
            }
        }

        // Every field of a group, by name: values as they are, lists by their length, offsets by
        // whether one was made; the style by reference.
        static Dictionary<string, object> GroupState(object group)
        {
            var state = new Dictionary<string, object>();
            for (Type type = group.GetType(); type != typeof(object); type = type.BaseType)
                foreach (FieldInfo field in type.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
                {
                    object value = field.GetValue(group);
                    if (value is IList)
                        value = "count " + ((IList)value).Count;
                    else if (value is RectOffset)
                        value = "made";
                    state[type.Name + "." + field.Name] = value;
                }
            return state;
        }

        [Test]
        public void ALayoutEventStartsFromARootAndAreasAsNewWhateverTheLastOneRecorded()
        {
            var plain = new GUIStyle();
            var spaced = Layout.Style(3, 5, 7, 2);
            Action busy = () =>
            {
                GUILayout.BeginVertical(GUIContent.none, spaced, GUILayout.Width(220));
                LayoutRect(spaced, GUILayout.Width(90), GUILayout.Height(40));
                LayoutRect(Layout.Style(0, 0, 0, 0, true), GUILayout.Height(12));
                GUILayout.EndVertical();
                GUILayout.BeginArea(new Rect(5, 6, 70, 80));
                LayoutRect(spaced, GUILayout.Width(30), GUILayout.Height(10));
                GUILayout.EndArea();
            };
            Rect placed = new Rect();
            Action small = () => placed = LayoutRect(plain, GUILayout.Width(20), GUILayout.Height(8));
            // 9020 records a busy frame before the small one; 9021 only ever records the small one.
            ScriptPass(EventType.Layout, 9020, busy);
            ScriptPass(EventType.Repaint, 9020, busy);
            ScriptPass(EventType.Layout, 9020, small);
            Dictionary<string, object> reused = GroupState(TopGroup);
            Dictionary<string, object> reusedAreas = GroupState(Layout.Get(Current, "areas"));
            ScriptPass(EventType.Repaint, 9020, small);
            Rect afterBusy = placed;
            ScriptPass(EventType.Layout, 9021, small);
            Dictionary<string, object> fresh = GroupState(TopGroup);
            Dictionary<string, object> freshAreas = GroupState(Layout.Get(Current, "areas"));
            ScriptPass(EventType.Repaint, 9021, small);

            Assert.AreEqual(new Rect(0, 0, 20, 8), placed);
            Assert.AreEqual(placed, afterBusy);
            CollectionAssert.AreEquivalent(fresh.Keys, reused.Keys);
            foreach (KeyValuePair<string, object> field in fresh)
            {
                Assert.AreEqual(field.Value, reused[field.Key], "root " + field.Key);
                Assert.AreEqual(freshAreas[field.Key], reusedAreas[field.Key], "areas " + field.Key);
            }
        }

        [Test]
        public void AnAreaPlacesItsChildrenInItsOwnSpace()
        {
            var plain = new GUIStyle();
            Rect first = new Rect(), second = new Rect();
            Vector2 origin = new Vector2(-1, -1);
            Action onGUI = () =>
            {
                LayoutRect(plain, GUILayout.Width(10), GUILayout.Height(10));
                GUILayout.BeginArea(new Rect(50, 60, 200, 100));
                first = LayoutRect(plain, GUILayout.Width(30), GUILayout.Height(10));
                second = LayoutRect(plain, GUILayout.Width(40), GUILayout.Height(15));
                origin = GUIUtility.GUIToScreenPoint(Vector2.zero);
                GUILayout.EndArea();
            };
            ScriptPass(EventType.Layout, 9003, onGUI);
            object area = Items(Layout.Get(Current, "areas"))[0];
            Assert.AreEqual(new Rect(50, 60, 200, 100), Layout.RectOf(area), "after the pass");
            ScriptPass(EventType.Repaint, 9003, onGUI);
            Assert.AreEqual(new Rect(0, 0, 30, 10), first);
            Assert.AreEqual(new Rect(0, 10, 40, 15), second);
            Assert.AreEqual(new Vector2(50, 60), origin, "the area's group moves the origin");
        }

        [Test]
        public void AnAreaLeavesBothStacksBalancedOnEveryEventTheUsedOneIncluded()
        {
            var plain = new GUIStyle();
            Action onGUI = () =>
            {
                int stack = StackDepth, clips = Native.GUIClipDepth();
                GUILayout.BeginArea(new Rect(10, 10, 100, 100), new GUIContent("panel"), plain);
                LayoutRect(plain, GUILayout.Width(30), GUILayout.Height(10));
                GUILayout.BeginVertical();
                LayoutRect(plain, GUILayout.Width(30), GUILayout.Height(10));
                GUILayout.EndVertical();
                GUILayout.EndArea();
                GUILayoutScript.Log.Add(Event.current.type + " " + (StackDepth - stack) + " " + (Native.GUIClipDepth() - clips));
            };
            Native.WatchConsole();
            foreach (EventType type in new[] { EventType.Used, EventType.Repaint, EventType.MouseDown })
            {
                ScriptPass(EventType.Layout, 9004, onGUI);
                ScriptPass(type, 9004, onGUI);
            }
            string console = Native.UnwatchConsole();
            CollectionAssert.AreEqual(new[] { "Layout 0 0", "Used 0 0", "Layout 0 0", "Repaint 0 0", "Layout 0 0", "MouseDown 0 0" }, GUILayoutScript.Log);
            StringAssert.DoesNotContain("GUIClip", console);
        }

        [Test]
        public void OnlyStylesWhoseHeightDependsOnTheWidthRecordAWordWrapSizer()
        {
            // (word wrap, fixed height, image position, sizer recorded)
            object[][] rows =
            {
                new object[] { true, 0f, 0, true },
                new object[] { true, 0f, 3, true },
                new object[] { true, 25f, 0, false },
                new object[] { true, 0f, 2, false },
                new object[] { false, 0f, 0, false },
            };
            foreach (object[] row in rows)
            {
                var style = new GUIStyle();
                style.wordWrap = (bool)row[0];
                Native.GUIStyleSetFixedSize(style, 0, (float)row[1]);
                Native.GUIStyleSetImagePosition(style, (int)row[2]);
                Type recorded = null;
                ScriptPass(EventType.Layout, 9005, () =>
                {
                    GUILayoutScript.Log.Clear();
                    Layout.Static("GetLayoutRect", new GUIContent("some words"), style, null);
                    recorded = Items(TopGroup)[0].GetType();
                });
                Assert.AreEqual((bool)row[3] ? Layout.SizerType : Layout.EntryType, recorded,
                                "wrap " + row[0] + " fixed height " + row[1] + " image position " + row[2]);
            }
        }

        [Test]
        public void ScriptsAndWindowsKeepSeparateCaches()
        {
            ScriptPass(EventType.Layout, 9006, () => { });
            object script = Layout.Static("SelectLayoutCache", 9006, false);
            Assert.AreSame(script, Layout.Static("SelectLayoutCache", 9006, false));
            Assert.AreNotSame(script, Layout.Static("SelectLayoutCache", 9006, true), "a window with the script's number");
            Assert.AreNotSame(script, Layout.Static("SelectLayoutCache", 9007, false));
            Assert.AreSame(Layout.Static("SelectLayoutCache", 9006, true), Layout.Static("SelectLayoutCache", 9006, true));

            // Two scripts laid out one after the other each read their own records back.
            var plain = new GUIStyle();
            var seen = new List<Rect>();
            Action one = () => seen.Add(LayoutRect(plain, GUILayout.Width(10), GUILayout.Height(10)));
            Action two = () =>
            {
                LayoutRect(plain, GUILayout.Width(20), GUILayout.Height(20));
                seen.Add(LayoutRect(plain, GUILayout.Width(30), GUILayout.Height(30)));
            };
            ScriptPass(EventType.Layout, 9006, one);
            ScriptPass(EventType.Layout, 9007, two);
            seen.Clear();
            ScriptPass(EventType.Repaint, 9006, one);
            ScriptPass(EventType.Repaint, 9007, two);
            CollectionAssert.AreEqual(new[] { new Rect(0, 0, 10, 10), new Rect(0, 20, 30, 30) }, seen);
        }

        [Test]
        public void UnbalancedAndMismatchedCallsRaiseTheirErrors()
        {
            var plain = new GUIStyle();
            // An extra end pops the root, and the empty stack cannot be read; a second one fails
            // on the pop itself.
            ScriptPass(EventType.Layout, 9008, () =>
            {
                GUILayout.BeginVertical();
                GUILayout.EndVertical();
                Assert.Throws<InvalidOperationException>(() => GUILayout.EndVertical());
                Assert.Throws<InvalidOperationException>(() => GUILayout.EndVertical());
            });
            // A group where a control was recorded, and a control past the last record.
            Action recorded = () => LayoutRect(plain, GUILayout.Width(10), GUILayout.Height(10));
            ScriptPass(EventType.Layout, 9008, recorded);
            ScriptPass(EventType.Repaint, 9008, () => Assert.Throws<ArgumentException>(() => GUILayout.BeginVertical()));
            ScriptPass(EventType.Layout, 9008, recorded);
            ScriptPass(EventType.Repaint, 9008, () =>
            {
                recorded();
                var error = Assert.Throws<ArgumentException>(() => recorded());
                StringAssert.Contains("control 1's position", error.Message);
                StringAssert.Contains("Repaint", error.Message);
            });
            Assert.Throws<ArgumentException>(() => Layout.Static("CreateGroup", typeof(GUIStyle)));
            Assert.AreEqual(Layout.ScrollGroupType, Layout.Static("CreateGroup", Layout.ScrollGroupType).GetType());
        }

        [Test]
        public void AGroupMovesTheOriginAndClipsAndOnlyOneWithALookTakesThePointer()
        {
            var look = new GUIStyle();
            var rect = new Rect(20, 30, 100, 50);
            // (content, style, event, pointer x, y, mouse used afterwards)
            object[][] rows =
            {
                new object[] { GUIContent.none, GUIStyle.none, EventType.MouseDown, 40f, 40f, false },
                new object[] { new GUIContent("panel"), GUIStyle.none, EventType.MouseDown, 40f, 40f, true },
                new object[] { GUIContent.none, look, EventType.MouseDown, 40f, 40f, true },
                new object[] { GUIContent.none, look, EventType.MouseDown, 10f, 40f, false },
                // On Repaint the look is drawn, and drawing under the pointer marks it used too.
                new object[] { GUIContent.none, look, EventType.Repaint, 40f, 40f, true },
                new object[] { GUIContent.none, GUIStyle.none, EventType.Repaint, 40f, 40f, false },
            };
            foreach (object[] row in rows)
            {
                string what = row[1] + " " + row[2] + " at " + row[3] + "," + row[4];
                Native.GUIBeginPass((int)(EventType)row[2], (float)row[3], (float)row[4]);
                try
                {
                    GUIUtility.mouseUsed = false;
                    int clips = Native.GUIClipDepth();
                    GUI.BeginGroup(rect, (GUIContent)row[0], (GUIStyle)row[1]);
                    Assert.AreEqual(clips + 1, Native.GUIClipDepth(), what);
                    Assert.AreEqual(new Vector2(20, 30), GUIUtility.GUIToScreenPoint(Vector2.zero), what + ": the origin");
                    Assert.AreEqual(new Vector2((float)row[3] - 20, (float)row[4] - 30), Event.current.mousePosition, what + ": the pointer");
                    GUI.EndGroup();
                    Assert.AreEqual(clips, Native.GUIClipDepth(), what);
                    Assert.AreEqual(row[5], GUIUtility.mouseUsed, what + ": mouse used");
                }
                finally
                {
                    Native.GUIEndPass();
                }
            }
            Assert.Throws<ArgumentException>(() => GUI.BeginGroup(rect));
        }

        [Test]
        public void LayoutCallsOutsideOnGUIRaiseAndChangeNothing()
        {
            Assert.Throws<ArgumentException>(() => LayoutRect(new GUIStyle()));
            Assert.Throws<ArgumentException>(() => GUILayout.BeginArea(new Rect(0, 0, 10, 10)));
            Assert.Throws<ArgumentException>(() => GUILayout.EndArea());
        }

        GUILayoutScript AddScript(Action<GUILayoutScript> body)
        {
            var go = new GameObject("layout");
            made.Add(go);
            GUILayoutScript script = go.AddComponent<GUILayoutScript>();
            script.body = body;
            return script;
        }

        [Test]
        public void AnExtraControlOnALaterEventIsLoggedOnceAndTheNextLayoutRebuilds()
        {
            var plain = new GUIStyle();
            bool extra = false;
            AddScript(s =>
            {
                Rect r = LayoutRect(plain, GUILayout.Width(40), GUILayout.Height(12));
                if (extra && Event.current.type == EventType.Repaint)
                    LayoutRect(plain, GUILayout.Width(40), GUILayout.Height(12));
                r = LayoutRect(plain, GUILayout.Width(20), GUILayout.Height(8));
                GUILayoutScript.Log.Add(Event.current.type + " " + r);
            });
            extra = true;
            Native.WatchConsole();
            Native.GUIRepaint();
            string console = Native.UnwatchConsole();
            Assert.AreEqual(1, Count(console, "Getting control 2's position in a group with only 2 controls when doing Repaint"), console);
            extra = false;
            GUILayoutScript.Log.Clear();
            Native.WatchConsole();
            Native.GUIRepaint();
            console = Native.UnwatchConsole();
            StringAssert.DoesNotContain("Getting control", console);
            CollectionAssert.AreEqual(new[] { "Layout " + new Rect(0, 0, 1, 1), "Repaint " + new Rect(0, 12, 20, 8) }, GUILayoutScript.Log);
        }

        static int Count(string text, string part)
        {
            int count = 0;
            for (int at = text.IndexOf(part, StringComparison.Ordinal); at >= 0; at = text.IndexOf(part, at + 1, StringComparison.Ordinal))
                ++count;
            return count;
        }

        [Test]
        public void CachesOfDestroyedScriptsGo()
        {
            var plain = new GUIStyle();
            Action<GUILayoutScript> body = s => LayoutRect(plain, GUILayout.Width(10), GUILayout.Height(10));
            GUILayoutScript kept = AddScript(body);
            Native.GUIRepaint();
            object keptCache = Layout.Static("SelectLayoutCache", kept.GetInstanceID(), false);
            int before = (int)Layout.UtilityType.GetProperty("scriptCacheCount", BindingFlags.Static | BindingFlags.NonPublic).GetValue(null, null);
            for (int load = 0; load < 100; ++load)
            {
                // What a level load does to a level's GUI script: a new one, with a new ID.
                var go = new GameObject("level GUI " + load);
                go.AddComponent<GUILayoutScript>().body = body;
                Native.GUIRepaint();
                Native.GUIRepaint();
                MirelEngine.Object.DestroyImmediate(go);
            }
            // A few frames later.
            for (int frame = 0; frame < 10; ++frame)
                Native.GUIRepaint();
            int after = (int)Layout.UtilityType.GetProperty("scriptCacheCount", BindingFlags.Static | BindingFlags.NonPublic).GetValue(null, null);
            Assert.LessOrEqual(after, before + 1, "the caches of the destroyed scripts are gone");
            Assert.AreSame(keptCache, Layout.Static("SelectLayoutCache", kept.GetInstanceID(), false), "a live script keeps its cache");
        }
    }
}

using System;
using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The script-facing Event over its native record, key descriptions, value semantics, and the
    // GUI utilities around OnGUI (ids, state objects, clip conversions, pivots).
    [TestFixture]
    public class EventBindingTests
    {
        [Test]
        public void ANewEventIsIgnoreWithoutNameAndUseMarksItUsed()
        {
            var e = new Event();
            Assert.AreEqual(EventType.Ignore, e.rawType);
            Assert.AreEqual("", e.commandName);
            e.Use();
            Assert.AreEqual(EventType.Used, e.rawType);
            e.commandName = "Copy";
            e.commandName = "Paste";
            Assert.AreEqual("Paste", e.commandName);
            e.commandName = null;
            Assert.AreEqual("", e.commandName);
        }

        [Test]
        public void KeyCodesKeepSixteenBitsAndCopiesOwnTheirRecord()
        {
            var e = new Event();
            e.keyCode = (KeyCode)(65536 + 97);
            Assert.AreEqual((KeyCode)97, e.keyCode);
            e.commandName = "Cut";
            e.mousePosition = new Vector2(3, 4);
            var copy = new Event(e);
            e.commandName = "Other";
            Assert.AreEqual("Cut", copy.commandName);
            Assert.AreEqual(new Vector2(3, 4), copy.mousePosition);
            Assert.Throws<ArgumentException>(() => new Event(null));
        }

        [Test]
        public void AnEventWithoutRecordRaisesAnEmptyNullReference()
        {
            var e = new Event();
            typeof(Event).GetField("m_Ptr", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic)
                .SetValue(e, IntPtr.Zero);
            var accessors = new List<Action>
            {
                () => { var unused = e.rawType; },
                () => e.button = 1,
                () => { var unused = e.mousePosition; },
                () => e.Use(),
                () => e.GetTypeForControl(1),
                () => { var unused = e.commandName; },
            };
            foreach (Action accessor in accessors)
            {
                var thrown = Assert.Throws<NullReferenceException>(() => accessor());
                Assert.AreEqual("", thrown.Message);
            }
        }

        struct KeyCase
        {
            public string text;
            public int keyCode;
            public int character;
            public EventModifiers modifiers;
            public int errors;
        }

        [Test]
        public void KeyDescriptionsBecomeKeyDownEvents()
        {
            KeyCase[] cases =
            {
                new KeyCase { text = "", keyCode = 0, character = 0, modifiers = EventModifiers.None },
                new KeyCase { text = null, keyCode = 0, character = 0, modifiers = EventModifiers.None },
                new KeyCase { text = "#a", keyCode = 97, character = 0, modifiers = EventModifiers.Shift },
                new KeyCase { text = "a", keyCode = 97, character = 97, modifiers = EventModifiers.None },
                new KeyCase { text = "A", keyCode = 97, character = 97, modifiers = EventModifiers.None },
                new KeyCase { text = "^", keyCode = 0, character = 0, modifiers = EventModifiers.Modifier2, errors = 1 },
                new KeyCase { text = "[enter]", keyCode = 271, character = 10, modifiers = EventModifiers.None },
                new KeyCase { text = "return", keyCode = 13, character = 10, modifiers = EventModifiers.None },
                new KeyCase { text = "&left", keyCode = 276, character = 0, modifiers = EventModifiers.Modifier4 | EventModifiers.FunctionKey },
                new KeyCase { text = "page up", keyCode = 280, character = 0, modifiers = EventModifiers.FunctionKey },
                new KeyCase { text = "pgdown", keyCode = 281, character = 0, modifiers = EventModifiers.FunctionKey },
                new KeyCase { text = "%f15", keyCode = 296, character = 0, modifiers = EventModifiers.Modifier8 | EventModifiers.FunctionKey },
                new KeyCase { text = "[7]", keyCode = 263, character = '7', modifiers = EventModifiers.None },
                new KeyCase { text = "space", keyCode = 32, character = ' ', modifiers = EventModifiers.None },
                new KeyCase { text = "tab", keyCode = 9, character = 0, modifiers = EventModifiers.None },
                new KeyCase { text = "Home", keyCode = 278, character = 0, modifiers = EventModifiers.FunctionKey },
                new KeyCase { text = "keypadmultiply", keyCode = 268, character = 0, modifiers = EventModifiers.None },
                new KeyCase { text = "$x", keyCode = 0, character = 0, modifiers = EventModifiers.None, errors = 1 },
            };
            foreach (KeyCase c in cases)
            {
                Native.WatchLog();
                Event e = Event.KeyboardEvent(c.text);
                int errors = Native.WatchedLogCount();
                Native.UnwatchLog();
                string name = c.text ?? "null";
                Assert.AreEqual(EventType.KeyDown, e.rawType, name);
                Assert.AreEqual(c.keyCode, (int)e.keyCode, name);
                Assert.AreEqual(c.character, (int)e.character, name);
                Assert.AreEqual(c.modifiers, e.modifiers, name);
                Assert.AreEqual(c.errors, errors, name);
            }
        }

        [Test]
        public void ModifierFlagsChangeOnlyTheirOwnBit()
        {
            var e = new Event();
            e.modifiers = EventModifiers.Shift | EventModifiers.Modifier2;
            e.shift = false;
            Assert.AreEqual(EventModifiers.Modifier2, e.modifiers);
            e.modifier32 = true;
            e.modifier16 = true;
            Assert.AreEqual(EventModifiers.Modifier2 | EventModifiers.Modifier32 | EventModifiers.Modifier16, e.modifiers);
            e.modifier2 = false;
            Assert.IsFalse(e.modifier2);
            Assert.IsTrue(e.modifier16);
        }

        [Test]
        public void KeyEventsCompareByKeyRepaintsNeverMatch()
        {
            Event a = Event.KeyboardEvent("#x"), b = Event.KeyboardEvent("#x"), c = Event.KeyboardEvent("x");
            Assert.IsTrue(a.Equals(b));
            Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
            Assert.IsFalse(a.Equals(c));
            var lookup = new Dictionary<Event, string> { { a, "shift x" } };
            Assert.AreEqual("shift x", lookup[b]);
            var r1 = new Event { type = EventType.Repaint };
            var r2 = new Event { type = EventType.Repaint };
            Assert.IsFalse(r1.Equals(r2));
            Assert.IsTrue(r1.Equals(r1));
        }

        [Test]
        public void CurrentFallsBackToTheMasterEvent()
        {
            Native.GUIBeginPass((int)EventType.MouseDown, 7, 8);
            Event master = Event.current;
            Assert.IsNotNull(master);
            Assert.AreEqual(new Vector2(7, 8), master.mousePosition);
            var mine = new Event { type = EventType.KeyUp };
            Event.current = mine;
            Assert.AreSame(mine, Event.current);
            Assert.AreEqual(EventType.KeyUp, Event.current.type);
            Event.current = null;
            Assert.AreSame(master, Event.current);
            Native.GUIEndPass();
        }

        [Test]
        public void AnEventOutsideTheClipReadsAsIgnoreToTheGUI()
        {
            Native.GUIBeginPass((int)EventType.MouseDown, 500, 500);
            GUILogScript.PushClip(new Rect(0, 0, 100, 100));
            Assert.AreEqual(EventType.Ignore, Event.current.type);
            Assert.AreEqual(EventType.MouseDown, Event.current.rawType);
            typeof(GUIUtility).Assembly.GetType("MirelEngine.GUIClip")
                .GetMethod("Pop", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic)
                .Invoke(null, null);
            Assert.AreEqual(EventType.MouseDown, Event.current.type);
            Native.GUIEndPass();
        }

        // Records made by scripts are finalised on the runtime's thread while passes run; none
        // may be freed or read there (the sanitizer build checks the races).
        [Test]
        public void ScriptMadeEventsCollectedDuringPassesAreFreedSafely()
        {
            for (int round = 0; round < 10; ++round)
            {
                for (int i = 0; i < 1000; ++i)
                {
                    var e = new Event(Event.KeyboardEvent("#a"));
                    e.commandName = "made " + i;
                }
                GC.Collect();
                Native.GUIRepaint();
                Native.GUISendEvent((int)EventType.KeyUp, 0, 0, 0, 0, 0);
            }
            GC.WaitForPendingFinalizers();
            Native.GUIRepaint();
            Assert.AreEqual("x", Event.KeyboardEvent("x").keyCode.ToString().ToLowerInvariant());
        }
    }

    [TestFixture]
    public class GUIUtilityBindingTests
    {
        // An engine-internal static member, called as the engine's own classes call it.
        static object Internal(Type type, string name, params object[] arguments)
        {
            const System.Reflection.BindingFlags any = System.Reflection.BindingFlags.Static |
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Public;
            return type.GetMethod(name, any).Invoke(null, arguments);
        }

        [Test]
        public void PermanentIdsAreConsecutiveAndRequestsOutsideOnGUIAreFresh()
        {
            int first = GUIUtility.GetPermanentControlID();
            Assert.AreEqual(first + 1, GUIUtility.GetPermanentControlID());
            Assert.AreEqual(first + 2, GUIUtility.GetControlID(FocusType.Passive));
        }

        [Test]
        public void ControlIdsRepeatAcrossPassesAndAUsedEventGetsMinusOne()
        {
            Native.GUIBeginPass((int)EventType.Layout, 0, 0);
            int a = GUIUtility.GetControlID(11, FocusType.Keyboard);
            int b = GUIUtility.GetControlID(12, FocusType.Keyboard, new Rect(0, 0, 5, 5));
            Native.GUIEndPass();
            Native.GUIBeginPass((int)EventType.Repaint, 0, 0);
            Assert.AreEqual(a, GUIUtility.GetControlID(11, FocusType.Keyboard));
            Assert.AreEqual(b, GUIUtility.GetControlID(12, FocusType.Keyboard));
            Native.GUIEndPass();
            Native.GUIBeginPass((int)EventType.Used, 0, 0);
            Assert.AreEqual(-1, GUIUtility.GetControlID(11, FocusType.Keyboard));
            Native.GUIEndPass();
        }

        static Vector3 Transform(Matrix4x4 m, float x, float y)
        {
            return new Vector3(m.m00 * x + m.m01 * y + m.m03, m.m10 * x + m.m11 * y + m.m13, 0);
        }

        class StateA { public int value; }
        class StateB { }

        [Test]
        public void StateObjectsAreKeptPerIdUntilAnotherTypeReplacesThem()
        {
            int id = GUIUtility.GetPermanentControlID();
            var first = (StateA)GUIUtility.GetStateObject(typeof(StateA), id);
            first.value = 3;
            Assert.AreSame(first, GUIUtility.GetStateObject(typeof(StateA), id));
            Assert.AreSame(first, GUIUtility.QueryStateObject(typeof(object), id));
            var other = GUIUtility.GetStateObject(typeof(StateB), id);
            Assert.IsInstanceOf<StateB>(other);
            Assert.IsNull(GUIUtility.QueryStateObject(typeof(StateA), id));
            Assert.AreNotSame(first, GUIUtility.GetStateObject(typeof(StateA), id));
            Assert.Throws<KeyNotFoundException>(() => GUIUtility.QueryStateObject(typeof(StateA), id + 1000000));
        }

        [Test]
        public void TooltipsAreNullWhenUnsetAndAfterTheEmptyText()
        {
            Native.GUIBeginPass((int)EventType.Repaint, 0, 0);
            Assert.IsNull(Internal(typeof(GUI), "Internal_GetTooltip"));
            GUI.tooltip = "t";
            Assert.AreEqual("t", Internal(typeof(GUI), "Internal_GetTooltip"));
            GUI.tooltip = "";
            Assert.IsNull(Internal(typeof(GUI), "Internal_GetTooltip"));
            Native.GUIEndPass();
        }

        [Test]
        public void RotatingAboutAPivotTurnsPointsAboutIt()
        {
            Native.GUIBeginPass((int)EventType.Repaint, 0, 0);
            GUIUtility.RotateAroundPivot(90, new Vector2(100, 50));
            Vector3 pivot = Transform(GUI.matrix, 100, 50);
            Vector3 right = Transform(GUI.matrix, 110, 50);
            Assert.AreEqual(100, pivot.x, 1e-4);
            Assert.AreEqual(50, pivot.y, 1e-4);
            Assert.AreEqual(100, right.x, 1e-4);
            Assert.AreEqual(60, right.y, 1e-4);
            // The pointer follows: a screen point 10 below the pivot is 10 right of it in GUI space.
            Vector2 gui = GUIUtility.ScreenToGUIPoint(new Vector2(100, 60));
            Assert.AreEqual(110, gui.x, 1e-3);
            Assert.AreEqual(50, gui.y, 1e-3);
            GUI.matrix = Matrix4x4.identity;
            Native.GUIEndPass();
        }

        [Test]
        public void StateOutsideAndInsideOnGUI()
        {
            Assert.AreEqual(0, (int)Internal(typeof(GUIUtility), "Internal_GetGUIDepth"));
            Native.GUIBeginPass((int)EventType.Repaint, 0, 0);
            Assert.AreEqual(1, (int)Internal(typeof(GUIUtility), "Internal_GetGUIDepth"));
            Assert.AreEqual(1, GUI.depth);
            Assert.IsTrue(GUI.enabled);
            GUI.color = new Color(0.5f, 0.25f, 1, 1);
            Assert.AreEqual(0.25f, GUI.color.g);
            Assert.IsFalse(GUIUtility.hasModalWindow);
            GUI.SetNextControlName("field");
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            GUI.FocusControl("field");
            Assert.AreEqual(id, GUIUtility.keyboardControl);
            Assert.AreEqual("field", GUI.GetNameOfFocusedControl());
            GUI.FocusControl("none");
            Assert.AreEqual(0, GUIUtility.keyboardControl);
            Native.GUIEndPass();
        }
    }
}

using System;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The script-facing controls over passes of a stand-in script: repeat buttons, text fields
    // with the on-screen keyboard, password fields, boxes and the texture fitting.
    [TestFixture]
    public class GUIControlTests
    {
        static readonly FieldInfo s_HotTextField = typeof(GUI).GetField("s_HotTextField", BindingFlags.Static | BindingFlags.NonPublic);
        static readonly MethodInfo s_FitTexture = typeof(GUI).GetMethod("FitTexture", BindingFlags.Static | BindingFlags.NonPublic);
        GUIStyle style;

        [SetUp]
        public void Clear()
        {
            style = new GUIStyle();
            Native.GUINewPassState();
            Native.KeyboardReset();
            s_HotTextField.SetValue(null, -1);
            GUIUtility.hotControl = 0;
        }

        [TearDown]
        public void Reset()
        {
            Native.KeyboardReset();
            GUIUtility.hotControl = 0;
        }

        static int HotTextField { get { return (int)s_HotTextField.GetValue(null); } }

        // One pass of the stand-in script with the event at (x, y).
        static T Pass<T>(EventType type, float x, float y, Func<T> body)
        {
            Native.GUIBeginPass((int)type, x, y);
            try
            {
                return body();
            }
            finally
            {
                Native.GUIEndPass();
            }
        }

        [Test]
        public void ARepeatButtonIsTrueWhileHeldInsideAndOnTheReleaseInside()
        {
            var rect = new Rect(10, 10, 50, 20);
            Func<bool> button = () => GUI.RepeatButton(rect, "hold", style);
            // (event, x, y, result, hot afterwards)
            object[][] steps =
            {
                new object[] { EventType.Repaint, 20f, 15f, false, false },
                new object[] { EventType.MouseDown, 20f, 15f, false, true },
                new object[] { EventType.Repaint, 20f, 15f, true, true },
                new object[] { EventType.Repaint, 30f, 25f, true, true },
                new object[] { EventType.Repaint, 100f, 15f, false, true },
                new object[] { EventType.Repaint, 20f, 15f, true, true },
                new object[] { EventType.MouseUp, 20f, 15f, true, false },
                new object[] { EventType.Repaint, 20f, 15f, false, false },
                new object[] { EventType.MouseDown, 20f, 15f, false, true },
                new object[] { EventType.MouseUp, 200f, 15f, false, false },
                new object[] { EventType.MouseDown, 200f, 15f, false, false },
            };
            int step = 0;
            foreach (object[] s in steps)
            {
                string what = "step " + step++ + " " + s[0];
                Assert.AreEqual(s[3], Pass((EventType)s[0], (float)s[1], (float)s[2], button), what);
                Assert.AreEqual(s[4], GUIUtility.hotControl != 0, what + ": hot");
            }
        }

        [Test]
        public void ATextFieldOfMaximumLengthThreeKeepsThreeCharactersOnEveryEvent()
        {
            var rect = new Rect(10, 10, 100, 20);
            Func<string> field = () => GUI.TextField(rect, "abcdef", 3, style);
            foreach (EventType type in new[] { EventType.Layout, EventType.MouseDown, EventType.KeyDown, EventType.Repaint, EventType.MouseUp })
                Assert.AreEqual("abc", Pass(type, 500, 500, field), type.ToString());

            Assert.AreEqual("abc", Pass(EventType.MouseDown, 20, 15, field));
            StringAssert.StartsWith("1 0 0 0 1 0 0 0 1|abc|", Native.KeyboardView(), "a press opens the keyboard with the cut text");
            Native.KeyboardType("defgh");
            Assert.IsFalse(Pass(EventType.Repaint, 0, 0, () => { GUI.changed = false; field(); return GUI.changed; }));
            Assert.AreEqual("abc", Pass(EventType.Repaint, 0, 0, field), "the keyboard's text is cut alike");
            Native.KeyboardBackspace();
            Native.KeyboardBackspace();
            Native.KeyboardBackspace();
            Native.KeyboardBackspace();
            Native.KeyboardBackspace();
            Native.KeyboardBackspace();
            Assert.AreEqual("ab", Pass(EventType.Repaint, 0, 0, field));
            Native.KeyboardFinish();
            Assert.IsTrue(Pass(EventType.Repaint, 0, 0, () => { GUI.changed = false; field(); return GUI.changed; }), "finishing sets changed");
            Assert.AreEqual("abc", Pass(EventType.Repaint, 0, 0, field), "once finished the field shows the caller's text again");
        }

        [Test]
        public void PressingASecondFieldMovesTheKeyboardToIt()
        {
            var first = new Rect(10, 10, 100, 20);
            var second = new Rect(10, 40, 100, 20);
            string a = "a", b = "b";
            Func<string> both = () =>
            {
                a = GUI.TextField(first, "a", style);
                b = GUI.TextField(second, "b", style);
                return a + "," + b;
            };
            Pass(EventType.MouseDown, 20, 15, both);
            int firstID = HotTextField;
            Assert.AreNotEqual(-1, firstID);
            Native.KeyboardType("x");
            Assert.AreEqual("ax,b", Pass(EventType.Repaint, 0, 0, both));

            Pass(EventType.MouseDown, 20, 45, both);
            int secondID = HotTextField;
            Assert.AreNotEqual(firstID, secondID);
            Assert.IsNull(((TextEditor)GUIUtility.QueryStateObject(typeof(TextEditor), firstID)).onScreenKeyboard);
            Assert.IsNotNull(((TextEditor)GUIUtility.QueryStateObject(typeof(TextEditor), secondID)).onScreenKeyboard);
            Native.KeyboardType("y");
            Assert.AreEqual("a,by", Pass(EventType.Repaint, 0, 0, both), "the first field no longer follows the keyboard");
            Assert.AreEqual(secondID, Pass(EventType.Layout, 0, 0, () => GUIUtility.keyboardControl));
        }

        [Test]
        public void APasswordFieldReturnsThePasswordUnlessEditedAndKeepsChanged()
        {
            var rect = new Rect(10, 10, 100, 20);
            Func<string> field = () => GUI.PasswordField(rect, "secret", '*', style);
            FieldInfo shared = typeof(GUIContent).GetField("s_Text", BindingFlags.Static | BindingFlags.NonPublic);
            foreach (EventType type in new[] { EventType.Layout, EventType.Repaint, EventType.MouseDown, EventType.KeyDown })
            {
                Assert.AreEqual("secret", Pass(type, 500, 500, field), type.ToString());
                bool masked = type == EventType.Repaint || type == EventType.MouseDown;
                Assert.AreEqual(masked ? "******" : "secret", ((GUIContent)shared.GetValue(null)).text, type + ": what the field shows");
                Assert.IsTrue(Pass(type, 500, 500, () => { GUI.changed = true; field(); return GUI.changed; }), type + " keeps changed");
            }

            Pass(EventType.MouseDown, 20, 15, field);
            StringAssert.StartsWith("1 0 0 0 1 0 1 0 1|secret|", Native.KeyboardView(), "a secure keyboard with the password");
            Native.KeyboardType("!");
            Assert.AreEqual("secret", Pass(EventType.Repaint, 0, 0, field), "unchanged until the keyboard is done");
            Native.KeyboardFinish();
            bool changed = false;
            Assert.AreEqual("secret!", Pass(EventType.Repaint, 0, 0, () => { GUI.changed = false; string r = field(); changed = GUI.changed; return r; }));
            Assert.IsTrue(changed);
        }

        [Test]
        public void APasswordDoesNotStayInItsEditor()
        {
            var rect = new Rect(10, 10, 100, 20);
            Func<string> field = () => GUI.PasswordField(rect, "secret", '*', style);
            Pass(EventType.MouseDown, 20, 15, field);
            int id = HotTextField;
            var editor = (TextEditor)GUIUtility.QueryStateObject(typeof(TextEditor), id);
            Assert.IsTrue(editor.isPasswordField);
            Pass(EventType.Layout, 0, 0, field);
            Assert.AreEqual("secret", editor.content.text, "while it is edited");

            // The focus goes elsewhere: from then on the editor holds neither the text nor a backup.
            Pass(EventType.Layout, 0, 0, () => { GUIUtility.keyboardControl = 0; return 0; });
            foreach (EventType type in new[] { EventType.Layout, EventType.KeyDown, EventType.Repaint })
            {
                Pass(type, 0, 0, field);
                Assert.AreEqual("", editor.content.text, type.ToString());
                Assert.IsNull(GUIStyleBindingTests.Call(editor, "get_backup"), type.ToString());
            }
            // A plain field keeps its text: only secure fields drop it.
            Func<string> plain = () => { field(); return GUI.TextField(new Rect(10, 40, 100, 20), "visible", style); };
            Pass(EventType.MouseDown, 20, 45, plain);
            var plainEditor = (TextEditor)GUIUtility.QueryStateObject(typeof(TextEditor), HotTextField);
            Assert.IsFalse(plainEditor.isPasswordField);
            Pass(EventType.Layout, 0, 0, () => { GUIUtility.keyboardControl = 0; return 0; });
            Pass(EventType.Layout, 0, 0, plain);
            Assert.AreEqual("visible", plainEditor.content.text);
        }

        [Test]
        public void TexturesFitTheirRect()
        {
            var rect = new Rect(10, 20, 100, 100);
            // (scale mode, image aspect, screen rect, source rect)
            object[][] rows =
            {
                new object[] { ScaleMode.StretchToFill, 2f, rect, new Rect(0, 0, 1, 1) },
                new object[] { ScaleMode.ScaleAndCrop, 2f, rect, new Rect(0.25f, 0, 0.5f, 1) },
                new object[] { ScaleMode.ScaleAndCrop, 0.5f, rect, new Rect(0, 0.25f, 1, 0.5f) },
                new object[] { ScaleMode.ScaleAndCrop, float.NaN, rect, new Rect(float.NaN, 0, float.NaN, 1) },
                new object[] { ScaleMode.ScaleToFit, 2f, new Rect(10, 45, 100, 50), new Rect(0, 0, 1, 1) },
                new object[] { ScaleMode.ScaleToFit, 0.5f, new Rect(35, 20, 50, 100), new Rect(0, 0, 1, 1) },
            };
            Type argumentsType = typeof(GUI).Assembly.GetType("MirelEngine.InternalDrawTextureArguments");
            foreach (object[] row in rows)
            {
                object[] call = { rect, row[0], row[1], Activator.CreateInstance(argumentsType) };
                Assert.IsTrue((bool)s_FitTexture.Invoke(null, call), row[0].ToString());
                Rect screen = (Rect)argumentsType.GetField("screenRect").GetValue(call[3]);
                Rect source = (Rect)argumentsType.GetField("sourceRect").GetValue(call[3]);
                string what = row[0] + " at aspect " + row[1];
                Assert.AreEqual(row[2], screen, what + ": screen");
                Rect expected = (Rect)row[3];
                if (float.IsNaN(expected.x))
                    Assert.IsTrue(float.IsNaN(source.x) && source.y == 0 && source.height == 1, what + ": source " + source);
                else
                    Assert.AreEqual(expected, source, what + ": source");
            }
            object[] unknown = { rect, (ScaleMode)3, 2f, Activator.CreateInstance(argumentsType) };
            Assert.IsFalse((bool)s_FitTexture.Invoke(null, unknown));
        }

        [Test]
        public void DrawTextureDrawsOnlyOnRepaintAndWarnsOfANullTexture()
        {
            var rect = new Rect(0, 0, 10, 10);
            Native.WatchLog();
            try
            {
                foreach (EventType type in new[] { EventType.Layout, EventType.MouseDown, EventType.KeyDown })
                    Pass(type, 0, 0, () => { GUI.DrawTexture(rect, null); return 0; });
                Assert.AreEqual(0, Native.WatchedLogCount(), "nothing happens outside Repaint");
                Pass(EventType.Repaint, 0, 0, () => { GUI.DrawTexture(rect, null, ScaleMode.ScaleToFit); return 0; });
                Assert.AreEqual(1, Native.WatchedLogCount());
                StringAssert.Contains("null", Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
        }

        [Test]
        public void ControlsThatCheckRaiseOutsideOnGUI()
        {
            Assert.Throws<ArgumentException>(() => GUI.Box(new Rect(0, 0, 10, 10), "box", style));
            Assert.Throws<ArgumentException>(() => GUI.TextField(new Rect(0, 0, 10, 10), "text", style));
            Assert.Throws<ArgumentException>(() => { GUISkin s = GUI.skin; });
            Assert.AreEqual("", GUI.tooltip);
        }
    }
}

using System;
using System.Reflection;
using System.Runtime.Serialization;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The two managed keyboards over the shell's one keyboard: what a request shows, handles
    // without a request, closing and reopening, and handles freed by their finalisers.
    [TestFixture]
    public class KeyboardBindingTests
    {
        [SetUp]
        public void Clear() { Native.KeyboardReset(); }

        [TearDown]
        public void Reset() { Native.KeyboardReset(); }

        // The keyboard's view: the flags and numbers, the text, the placeholder.
        static string[] View()
        {
            string[] parts = Native.KeyboardView().Split('|');
            return new[] { parts[0], parts[1], parts[2] };
        }

        static void Destroy(object handle)
        {
            handle.GetType().GetMethod("Destroy", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(handle, null);
        }

        [Test]
        public void AHandleWithoutARequestReportsNothing()
        {
            var touch = (TouchScreenKeyboard)FormatterServices.GetUninitializedObject(typeof(TouchScreenKeyboard));
            Assert.AreEqual("", touch.text);
            Assert.IsFalse(touch.done);
            var phone = (iPhoneKeyboard)FormatterServices.GetUninitializedObject(typeof(iPhoneKeyboard));
            Assert.IsFalse(phone.active);
            Assert.IsFalse(phone.done);
            phone.active = true;
            Assert.AreEqual("0 0 0 0 0 0 0 0 0", View()[0], "nothing was shown");

            // A destroyed handle is one without a request; destroying twice does nothing.
            TouchScreenKeyboard open = TouchScreenKeyboard.Open("typed", TouchScreenKeyboardType.Default, false, false, false);
            Assert.AreEqual("typed", open.text);
            Destroy(open);
            Destroy(open);
            Assert.AreEqual("", open.text);
            Assert.IsFalse(open.done);
            Assert.IsTrue(iPhoneKeyboard.visible, "destroying does not hide the keyboard");
        }

        [Test]
        public void TheOpenFormsPassTheirSettingsAndEachFlagAlone()
        {
            TouchScreenKeyboard.Open("five", TouchScreenKeyboardType.NumberPad, true, true, true);
            CollectionAssert.AreEqual(new[] { "1 0 0 4 1 1 1 0 1", "five", "" }, View(), "alert false, no placeholder");
            // (autocorrection, multiline, secure, alert) -> the view's four flags
            bool[][] rows =
            {
                new[] { true, false, false, false },
                new[] { false, true, false, false },
                new[] { false, false, true, false },
                new[] { false, false, false, true },
                new[] { false, false, false, false },
            };
            int requests = 1;
            foreach (bool[] row in rows)
            {
                TouchScreenKeyboard.Open("t", TouchScreenKeyboardType.URL, row[0], row[1], row[2], row[3], "hint");
                ++requests;
                string flags = string.Join(" ", Array.ConvertAll(row, b => b ? "1" : "0"));
                // A multi-line text view shows no placeholder.
                string placeholder = row[1] ? "" : "hint";
                CollectionAssert.AreEqual(new[] { "1 0 0 3 " + flags + " " + requests, "t", placeholder }, View(), flags);
            }
        }

        [Test]
        public void TwoHandlesReportTheOneKeyboard()
        {
            TouchScreenKeyboard first = TouchScreenKeyboard.Open("one", TouchScreenKeyboardType.Default, true, false, false);
            TouchScreenKeyboard second = TouchScreenKeyboard.Open("two", TouchScreenKeyboardType.Default, true, false, false);
            Native.KeyboardType("!");
            Assert.AreEqual("two!", first.text);
            Assert.AreEqual("two!", second.text);
            Native.KeyboardFinish();
            Assert.IsTrue(first.done);
            Assert.IsTrue(second.done);
        }

        [Test]
        public void ClosingAndReopeningAGameKeyboard()
        {
            iPhoneKeyboard keyboard = iPhoneKeyboard.Open("Level 1", iPhoneKeyboardType.ASCIICapable, false, false, false, true, "Level name");
            Assert.IsTrue(iPhoneKeyboard.visible);
            Assert.IsTrue(keyboard.active);
            keyboard.active = false;
            Assert.IsFalse(iPhoneKeyboard.visible);
            Assert.IsFalse(keyboard.active);
            Assert.IsTrue(keyboard.done);
            keyboard.active = true;
            Assert.IsTrue(iPhoneKeyboard.visible);
            Assert.IsFalse(keyboard.done);
            CollectionAssert.AreEqual(new[] { "1 0 0 1 0 0 0 1 2", "", "Level name" }, View(), "the stored settings, an empty text");
            iPhoneKeyboard.hideInput = true;
            StringAssert.StartsWith("1 0 1 ", View()[0]);
            iPhoneKeyboard.hideInput = false;
            StringAssert.StartsWith("1 0 0 ", View()[0]);
        }

        // The keyboard keeps its own copies of what it shows: requests freed by their finalisers are
        // never read again (the sanitizer build checks it).
        [Test]
        public void AThousandCollectedHandlesLeaveTheKeyboardWhole()
        {
            Native.RunMainThreadReleases();
            OpenMany(1000);
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            Native.RunMainThreadReleases();
            CollectionAssert.AreEqual(new[] { "1 0 0 2 0 0 0 1 1000", "text 999", "placeholder 999" }, View());
            Native.KeyboardType(" more");
            Assert.AreEqual("text 999 more", View()[1]);
            iPhoneKeyboard fresh = iPhoneKeyboard.Open("again", iPhoneKeyboardType.Default, true, false, false, false, "");
            Assert.AreEqual("again", View()[1]);
            GC.KeepAlive(fresh);
        }

        // The open record as the managed side hands it over, with raw words for the flags.
        static object OpenArguments(string text, uint type, uint flagWord)
        {
            Type record = typeof(TouchScreenKeyboard).Assembly.GetType("MirelEngine.KeyboardOpenArguments");
            object arguments = Activator.CreateInstance(record);
            record.GetField("text").SetValue(arguments, text);
            record.GetField("textPlaceholder").SetValue(arguments, "");
            record.GetField("keyboardType").SetValue(arguments, type);
            foreach (string flag in new[] { "autocorrection", "multiline", "secure", "alert" })
                record.GetField(flag).SetValue(arguments, flagWord);
            return arguments;
        }

        static iPhoneKeyboard OpenRaw(string text, uint type, uint flagWord)
        {
            var keyboard = (iPhoneKeyboard)FormatterServices.GetUninitializedObject(typeof(iPhoneKeyboard));
            typeof(iPhoneKeyboard).GetMethod("iPhoneKeyboard_InternalConstructorHelper", BindingFlags.Instance | BindingFlags.NonPublic)
                .Invoke(keyboard, new[] { OpenArguments(text, type, flagWord) });
            return keyboard;
        }

        [Test]
        public void EveryFlagWordButZeroIsTrueAndATypeBeyondTheLayoutsOpensTheDefault()
        {
            // (flag word) -> the four flags; (type word) -> the type opened
            uint[] words = { 0, 1, 2, 255, 0x80000000 };
            foreach (uint word in words)
            {
                iPhoneKeyboard keyboard = OpenRaw("w", 3, word);
                string flags = word != 0 ? "1 1 1 1" : "0 0 0 0";
                StringAssert.StartsWith("1 0 0 3 " + flags + " ", View()[0], word.ToString());
                GC.KeepAlive(keyboard);
            }
            uint[] types = { 8, 12, 0xFFFFFFFF };
            foreach (uint type in types)
            {
                Native.WatchLog();
                iPhoneKeyboard keyboard = OpenRaw("t", type, 0);
                int warnings = Native.WatchedLogCount();
                Native.UnwatchLog();
                StringAssert.StartsWith("1 0 0 0 ", View()[0], type.ToString());
                Assert.AreEqual(1, warnings, type.ToString());
                Assert.IsTrue(keyboard.active);
            }
        }

        [Test]
        public void CancelReadsTheInitialTextAndALevelNameTypedAndFinished()
        {
            iPhoneKeyboard.hideInput = true;
            iPhoneKeyboard named = iPhoneKeyboard.Open("", iPhoneKeyboardType.Default, true, false, false, false, "Name");
            Native.KeyboardType("Level 7");
            Native.KeyboardFinish();
            Assert.IsTrue(named.done);
            Assert.IsFalse(named.active);
            Assert.IsFalse(iPhoneKeyboard.visible);
            iPhoneKeyboard.hideInput = false;
            var touch = TouchScreenKeyboard.Open("Level 7", TouchScreenKeyboardType.Default, true, false, false);
            Native.KeyboardType(" and more");
            Assert.AreEqual("Level 7 and more", touch.text);
            Native.KeyboardCancel();
            Assert.IsTrue(touch.done);
            Assert.AreEqual("Level 7", touch.text);
            Assert.IsTrue(named.done, "both handles read the one keyboard");
            GC.KeepAlive(named);
        }

        [Test]
        public void TheGenerationFollowsTheDeviceModel()
        {
            // (machine model) -> generation
            string[] models = { "iPad3,4", "iPad2,5", "iPhone9,1", "iPad9,9", "iPod9,1", "Pixel", "x86_64" };
            int[] generations = { 16, 15, 10001, 10002, 10003, 0, 0 };
            try
            {
                for (int i = 0; i < models.Length; ++i)
                {
                    Native.SetDeviceModel(models[i]);
                    Assert.AreEqual(generations[i], iPhone.generation, models[i]);
                }
            }
            finally
            {
                Native.SetDeviceModel("");
            }
        }

        [Test]
        public void GizmoCallsChangeNothing()
        {
            iPhoneKeyboard keyboard = iPhoneKeyboard.Open("kept", iPhoneKeyboardType.Default, true, false, false, false, "");
            string before = Native.KeyboardView();
            Native.WatchLog();
            Gizmos.color = new Color(1, 0, 0, 1);
            Gizmos.DrawLine(new Vector3(0, 0, 0), new Vector3(1, 2, 3));
            Gizmos.DrawLine(new Vector3(float.NaN, 0, 0), new Vector3(float.PositiveInfinity, 0, 0));
            int logged = Native.WatchedLogCount();
            Native.UnwatchLog();
            Assert.AreEqual(0, logged);
            Assert.AreEqual(before, Native.KeyboardView());
            GC.KeepAlive(keyboard);
        }

        static void OpenMany(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                // One line (a text view shows no placeholder); the last request is not secure, since
                // a secure one takes its text with it when it is collected.
                if (i % 2 == 0)
                    TouchScreenKeyboard.Open("text " + i, TouchScreenKeyboardType.NumbersAndPunctuation, false, false, true, true, "placeholder " + i);
                else
                    iPhoneKeyboard.Open("text " + i, iPhoneKeyboardType.NumbersAndPunctuation, false, false, false, true, "placeholder " + i);
            }
        }
    }
}

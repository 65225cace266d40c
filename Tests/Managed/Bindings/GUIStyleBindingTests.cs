using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The script-facing styles over their native records: offsets, states, style properties and
    // the offsets of a style's record, skins and their lookups, contents, the cursor blink, and
    // the native button reached through its binding.
    [TestFixture]
    public class GUIStyleBindingTests
    {
        const BindingFlags kAny = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

        internal static object Call(object target, string method, params object[] arguments)
        {
            Type type = target as Type ?? target.GetType();
            MethodInfo info = null;
            foreach (MethodInfo candidate in type.GetMethods(kAny))
            {
                ParameterInfo[] parameters = candidate.GetParameters();
                if (candidate.Name != method || parameters.Length != arguments.Length)
                    continue;
                bool fits = true;
                for (int i = 0; i < parameters.Length; ++i)
                    if (arguments[i] != null && !parameters[i].ParameterType.IsInstanceOfType(arguments[i]))
                        fits = false;
                if (fits)
                    info = candidate;
            }
            try
            {
                return info.Invoke(target is Type ? null : target, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        internal static IntPtr PtrOf(object wrapper)
        {
            return (IntPtr)wrapper.GetType().GetField("m_Ptr", kAny).GetValue(wrapper);
        }

        internal static void SetField(object target, string name, object value)
        {
            target.GetType().GetField(name, kAny).SetValue(target, value);
        }

        [Test]
        public void RectOffsetsGrowAndShrinkRects()
        {
            var fresh = new RectOffset();
            Assert.AreEqual(0, fresh.horizontal);
            Assert.AreEqual(0, fresh.vertical);
            var offset = new RectOffset(1, 2, 3, 4);
            Assert.AreEqual(3, offset.horizontal);
            Assert.AreEqual(7, offset.vertical);
            Assert.AreEqual(new Rect(9, 7, 103, 107), offset.Add(new Rect(10, 10, 100, 100)));
            Assert.AreEqual(new Rect(11, 13, 97, 93), offset.Remove(new Rect(10, 10, 100, 100)));
            StringAssert.Contains("1", offset.ToString());
        }

        [Test]
        public void ANewStateHasNoBackgroundAndOpaqueBlackText()
        {
            var state = new GUIStyleState();
            IntPtr record = PtrOf(state);
            Assert.AreNotEqual(IntPtr.Zero, record);
            Assert.AreEqual(0, Marshal.ReadInt32(record, 0), "background");
            var colour = new float[4];
            Marshal.Copy(new IntPtr(record.ToInt64() + 4), colour, 0, 4);
            CollectionAssert.AreEqual(new float[] { 0, 0, 0, 1 }, colour);
            state.textColor = new Color(0.25f, 0.5f, 0.75f, 1);
            Marshal.Copy(new IntPtr(record.ToInt64() + 4), colour, 0, 4);
            CollectionAssert.AreEqual(new float[] { 0.25f, 0.5f, 0.75f, 1 }, colour);
        }

        [Test]
        public void AStylesOffsetsAreItsBorderMarginPaddingAndOverflow()
        {
            var style = new GUIStyle();
            Assert.AreEqual(Call(style, "GetRectOffsetPtr", 2), PtrOf(style.padding));
            Assert.AreEqual(Call(style, "GetRectOffsetPtr", 0), PtrOf(style.border));
            Assert.AreEqual(Call(style, "GetRectOffsetPtr", 1), PtrOf(style.margin));
            Assert.AreEqual(Call(style, "GetRectOffsetPtr", 3), PtrOf(style.overflow));
            Assert.AreEqual(Call(style, "GetStyleStatePtr", 0), PtrOf(style.normal));
            Assert.AreEqual(Call(style, "GetStyleStatePtr", 7), PtrOf(style.onFocused));
            // The padding is what measuring adds around the content.
            style.padding.left = 5;
            style.padding.right = 6;
            style.padding.top = 1;
            style.padding.bottom = 2;
            Vector2 size = style.CalcSize(new GUIContent());
            Assert.AreEqual(11, size.x);
            Assert.AreEqual(3, size.y, 0.001f + style.lineHeight);
            // Assigning a border copies the four values; later changes stay with the copy.
            var source = new RectOffset(7, 8, 9, 10);
            Call(style, "AssignRectOffset", 0, PtrOf(source));
            Assert.AreEqual(7, style.border.left);
            Assert.AreEqual(10, style.border.bottom);
            style.margin = source;
            source.left = 99;
            Assert.AreEqual(7, style.margin.left);
        }

        [Test]
        public void IndicesOutsideTheStyleRaiseAndTouchNothing()
        {
            var style = new GUIStyle();
            style.padding.left = 3;
            foreach (int index in new[] { -1, 8, 1 << 20 })
                Assert.Throws<ArgumentException>(() => Call(style, "GetStyleStatePtr", index));
            foreach (int index in new[] { -1, 4, 100 })
            {
                Assert.Throws<ArgumentException>(() => Call(style, "GetRectOffsetPtr", index));
                Assert.Throws<ArgumentException>(() => Call(style, "AssignRectOffset", index, PtrOf(new RectOffset(1, 1, 1, 1))));
            }
            Assert.AreEqual(3, style.padding.left);
            Assert.AreEqual(0, style.border.left);
            Assert.AreEqual(0, style.overflow.right);
        }

        [Test]
        public void AZeroAddressRaisesAnEmptyNullReferenceAndCleanupDoesNothing()
        {
            var style = new GUIStyle();
            var offset = new RectOffset();
            var state = new GUIStyleState();
            IntPtr styleRecord = PtrOf(style), offsetRecord = PtrOf(offset), stateRecord = PtrOf(state);
            SetField(style, "m_Ptr", IntPtr.Zero);
            SetField(offset, "m_Ptr", IntPtr.Zero);
            SetField(state, "m_Ptr", IntPtr.Zero);
            var accessors = new List<Action>
            {
                () => { var unused = offset.left; },
                () => offset.bottom = 2,
                () => offset.Add(new Rect(0, 0, 1, 1)),
                () => state.textColor = Color.red,
                () => { var unused = style.name; },
                () => style.wordWrap = true,
                () => { var unused = style.contentOffset; },
                () => Call(style, "GetRectOffsetPtr", 1),
            };
            foreach (Action accessor in accessors)
            {
                var thrown = Assert.Throws<NullReferenceException>(() => accessor());
                Assert.AreEqual("", thrown.Message);
            }
            Call(style, "Cleanup");
            Call(offset, "Cleanup");
            Call(state, "Cleanup");
            // Put the records back so that the finalisers free them.
            SetField(style, "m_Ptr", styleRecord);
            SetField(offset, "m_Ptr", offsetRecord);
            SetField(state, "m_Ptr", stateRecord);
        }

        [Test]
        public void StylePropertiesReachTheRecord()
        {
            var style = new GUIStyle();
            Assert.AreEqual("", style.name);
            style.name = "Héllo";
            Assert.AreEqual("Héllo", style.name);
            Assert.IsTrue(style.stretchWidth);
            Assert.IsFalse(style.stretchHeight);
            style.stretchHeight = true;
            style.wordWrap = true;
            style.contentOffset = new Vector2(2, 3);
            style.fixedHeight = 20;
            Assert.IsTrue(style.stretchHeight);
            Assert.IsTrue(style.wordWrap);
            Assert.AreEqual(new Vector2(2, 3), style.contentOffset);
            Assert.AreEqual(20, style.fixedHeight);
            Assert.AreEqual(ImagePosition.ImageLeft, style.imagePosition);
            Assert.IsFalse(style.heightDependsOnWidth, "a fixed height");
            style.fixedHeight = 0;
            Assert.IsTrue(style.heightDependsOnWidth);
        }

        [Test]
        public void LayoutMetricsAreTheStylesFixedSizesStretchFlagsAndMargin()
        {
            MethodInfo read = typeof(GUIStyle).GetMethod("GetLayoutMetrics", kAny);
            // (fixed height, stretch width, stretch height, margin left, right, top, bottom, word wrap)
            object[][] cases =
            {
                new object[] { 0f, true, false, 0, 0, 0, 0, false },
                new object[] { 12.5f, false, true, 1, 2, 3, 4, true },
                new object[] { -3f, true, true, -1, 0, 70000, 2, false },
                new object[] { 0f, false, false, 5, 5, 5, 5, true },
            };
            var style = new GUIStyle();
            foreach (object[] c in cases)
            {
                style.fixedHeight = (float)c[0];
                style.stretchWidth = (bool)c[1];
                style.stretchHeight = (bool)c[2];
                style.margin = new RectOffset((int)c[3], (int)c[4], (int)c[5], (int)c[6]);
                style.wordWrap = (bool)c[7];
                object[] arguments = { null };
                read.Invoke(style, arguments);
                object metrics = arguments[0];
                Func<string, object> field = name => metrics.GetType().GetField(name).GetValue(metrics);
                string label = "case " + string.Join(", ", Array.ConvertAll(c, x => x.ToString()));
                Assert.AreEqual(style.fixedWidth, field("fixedWidth"), label);
                Assert.AreEqual(style.fixedHeight, field("fixedHeight"), label);
                Assert.AreEqual(style.stretchWidth ? 1 : 0, field("stretchWidth"), label);
                Assert.AreEqual(style.stretchHeight ? 1 : 0, field("stretchHeight"), label);
                Assert.AreEqual(style.margin.left, field("marginLeft"), label);
                Assert.AreEqual(style.margin.right, field("marginRight"), label);
                Assert.AreEqual(style.margin.top, field("marginTop"), label);
                Assert.AreEqual(style.margin.bottom, field("marginBottom"), label);
                Assert.AreEqual(style.wordWrap ? 1 : 0, field("wordWrap"), label);
                Assert.AreEqual((int)style.imagePosition, field("imagePosition"), label);
                Assert.AreEqual(style.heightDependsOnWidth,
                                metrics.GetType().GetProperty("heightDependsOnWidth").GetValue(metrics, null), label);
            }
            var gone = new GUIStyle();
            SetField(gone, "m_Ptr", IntPtr.Zero);
            var thrown = Assert.Throws<NullReferenceException>(() => Call(gone, "GetLayoutMetrics", new object[] { null }));
            Assert.AreEqual("", thrown.Message, "a style without its record, as its properties do");
        }

        [Test]
        public void ContentHashIsZeroForEmptyTextAndTempContentsAreShared()
        {
            var withImage = new GUIContent("");
            withImage.image = new Texture2D(2, 2);
            Assert.AreEqual(0, Call(withImage, "get_contentHash"));
            Assert.AreEqual(0, Call(new GUIContent(), "get_contentHash"));
            Assert.AreEqual("abc".GetHashCode() * 37, Call(new GUIContent("abc"), "get_contentHash"));
            object a = Call(typeof(GUIContent), "Temp", "a");
            object b = Call(typeof(GUIContent), "Temp", "b");
            Assert.AreSame(a, b);
            Assert.AreEqual("b", ((GUIContent)b).text);
            Assert.AreEqual("", GUIContent.none.text);
        }

        [Test]
        public void TheCursorBlinksAtTheSkinsSpeedOrThePlatformsAndNeverAtZero()
        {
            var settings = new GUISettings();
            Assert.AreEqual(2.0f, settings.cursorFlashSpeed, "negative: the platform's speed");
            Color visible = settings.cursorColor, hidden = new Color(0, 0, 0, 0);
            SetField(settings, "m_CursorFlashSpeed", 0.0f);
            foreach (float now in new[] { 0.0f, 0.3f, 0.7f, 12.9f })
                Assert.AreEqual(visible, Call(typeof(GUIStyle), "CursorColorAt", settings, now, 0.0f), "speed 0 at " + now);
            SetField(settings, "m_CursorFlashSpeed", 1.0f);
            Assert.AreEqual(visible, Call(typeof(GUIStyle), "CursorColorAt", settings, 10.25f, 10.0f));
            Assert.AreEqual(hidden, Call(typeof(GUIStyle), "CursorColorAt", settings, 10.75f, 10.0f));
            Assert.AreEqual(visible, Call(typeof(GUIStyle), "CursorColorAt", settings, 11.25f, 10.0f));
        }

        [Test]
        public void TheNativeButtonClicksOnAPressAndReleaseInside()
        {
            var style = new GUIStyle();
            var rect = new Rect(10, 10, 100, 20);
            var content = new GUIContent("ok");
            object[] down = { rect, content, PtrOf(style) };
            Native.GUIBeginPass((int)EventType.MouseDown, 20, 15);
            Assert.IsFalse((bool)Call(typeof(GUI), "DoButton", down));
            Assert.AreEqual(EventType.Used, Event.current.rawType);
            Native.GUIEndPass();
            Native.GUIBeginPass((int)EventType.MouseUp, 30, 15);
            Assert.IsTrue((bool)Call(typeof(GUI), "DoButton", down));
            Assert.IsTrue(GUI.changed);
            Native.GUIEndPass();
            Assert.AreEqual(0, GUIUtility.hotControl);
        }
    }

    // Skins need their script, which the C++ half of the test gives the class first.
    public static class GUISkinProbe
    {
        static GUISkin NewSkin(params GUIStyle[] custom)
        {
            var skin = ScriptableObject.CreateInstance<GUISkin>();
            Assert.IsTrue(skin, "the skin has its script");
            GUIStyleBindingTests.SetField(skin, "m_CustomStyles", custom);
            return skin;
        }

        public static void FindStyleIgnoresCaseAndFindsCustomStylesByTheirName()
        {
            var mine = new GUIStyle();
            mine.name = "TruckButton";
            GUISkin skin = NewSkin(mine, null);
            // The first lookup builds the cache, giving every missing built-in style a new one.
            GUIStyle found = skin.FindStyle("LABEL");
            Assert.IsNotNull(found);
            Assert.AreSame(skin.label, found);
            Assert.AreSame(skin.label, skin.FindStyle("label"));
            Assert.AreSame(skin.horizontalScrollbarThumb, skin.FindStyle("HorizontalScrollbarThumb"));
            Assert.AreSame(mine, skin.FindStyle("truckbutton"));
            Assert.IsNull(skin.FindStyle("nothing"));
            Assert.AreEqual("label", skin.label.name);
            // The twenty keys differ from each other, ignoring case.
            var seen = new HashSet<GUIStyle>();
            foreach (string key in new[] { "box", "button", "toggle", "label", "textfield", "textarea", "window",
                                           "horizontalslider", "horizontalsliderthumb", "verticalslider",
                                           "verticalsliderthumb", "horizontalscrollbar", "horizontalscrollbarthumb",
                                           "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
                                           "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton",
                                           "verticalscrollbardownbutton", "scrollview" })
                Assert.IsTrue(seen.Add(skin.FindStyle(key)), key);
        }

        public static void GetStyleOfAMissingNameWarnsAndGivesTheErrorStyle()
        {
            GUISkin skin = NewSkin();
            Native.WatchLog();
            try
            {
                GUIStyle style = skin.GetStyle("NoSuchStyle");
                Assert.AreSame(GUIStyleBindingTests.Call(typeof(GUISkin), "get_error"), style);
                Assert.IsTrue(style.stretchHeight);
                Assert.AreEqual(1, Native.WatchedLogCount());
                Assert.AreEqual(0x4200, Native.WatchedLogMode());
                StringAssert.Contains("NoSuchStyle", Native.WatchedLogMessage());
            }
            finally
            {
                Native.UnwatchLog();
            }
            // Red text: the error style's normal state.
            var colour = new float[4];
            var error = (GUIStyle)GUIStyleBindingTests.Call(typeof(GUISkin), "get_error");
            Marshal.Copy(new IntPtr(GUIStyleBindingTests.PtrOf(error.normal).ToInt64() + 4), colour, 0, 4);
            CollectionAssert.AreEqual(new float[] { 1, 0, 0, 1 }, colour);
        }

        static GUIStyle[] Parts(GUISkin skin, GUIStyle style, bool horizontal)
        {
            object[] arguments = { style, horizontal, null, null, null };
            typeof(GUISkin).GetMethod("GetScrollbarParts", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(skin, arguments);
            return new[] { (GUIStyle)arguments[2], (GUIStyle)arguments[3], (GUIStyle)arguments[4] };
        }

        // What a scrollbar draws its thumb and buttons with: the styles named after its own, found
        // again when its name or the skin's table changes, and a missing one warned of every time.
        public static void ScrollbarPartsFollowTheStyleNameAndTheSkinsTable()
        {
            GUISkin skin = NewSkin();
            skin.FindStyle("label"); // builds the table, which makes the missing built-in styles
            GUIStyle vertical = skin.verticalScrollbar;
            for (int pass = 0; pass < 2; ++pass)
            {
                CollectionAssert.AreEqual(new[] { skin.verticalScrollbarThumb, skin.verticalScrollbarUpButton,
                                                  skin.verticalScrollbarDownButton },
                                          Parts(skin, vertical, false), "pass " + pass);
                CollectionAssert.AreEqual(new[] { skin.horizontalScrollbarThumb, skin.horizontalScrollbarLeftButton,
                                                  skin.horizontalScrollbarRightButton },
                                          Parts(skin, skin.horizontalScrollbar, true), "pass " + pass);
            }
            // Renamed: the vertical parts are looked for under the new name; two of them are missing.
            vertical.name = "HorizontalScrollbar";
            GUIStyle error = (GUIStyle)GUIStyleBindingTests.Call(typeof(GUISkin), "get_error");
            Native.WatchLog();
            try
            {
                for (int pass = 0; pass < 2; ++pass)
                    CollectionAssert.AreEqual(new[] { skin.horizontalScrollbarThumb, error, error }, Parts(skin, vertical, false));
                Assert.AreEqual(4, Native.WatchedLogCount(), "each missing part warns on every lookup");
            }
            finally
            {
                Native.UnwatchLog();
            }
            // A custom style named like a part, entered when the table is built again, is found.
            var up = new GUIStyle();
            up.name = "horizontalscrollbarupbutton";
            GUIStyleBindingTests.SetField(skin, "m_CustomStyles", new[] { up });
            GUIStyleBindingTests.Call(skin, "Apply");
            Assert.AreEqual("verticalscrollbar", vertical.name, "building the table names the built-in styles again");
            vertical.name = "HorizontalScrollbar";
            Assert.AreSame(up, Parts(skin, vertical, false)[1]);
        }

        public static void ADestroyedSkinFindsNothingAndSaysSo()
        {
            GUISkin skin = NewSkin();
            MirelEngine.Object.DestroyImmediate(skin);
            Assert.IsNull(skin.FindStyle("label"));
        }
    }
}

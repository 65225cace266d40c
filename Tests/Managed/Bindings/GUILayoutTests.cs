using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The engine-internal layout records, reached by reflection: entries, groups, the word-wrap
    // sizer, the scroll group and GUILayoutUtility.
    internal static class Layout
    {
        const BindingFlags kAny = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;
        static readonly Assembly s_Engine = typeof(GUILayout).Assembly;
        public static readonly Type EntryType = s_Engine.GetType("MirelEngine.GUILayoutEntry");
        public static readonly Type GroupType = s_Engine.GetType("MirelEngine.GUILayoutGroup");
        public static readonly Type ScrollGroupType = s_Engine.GetType("MirelEngine.GUIScrollGroup");
        public static readonly Type SizerType = s_Engine.GetType("MirelEngine.GUIWordWrapSizer");
        public static readonly Type UtilityType = s_Engine.GetType("MirelEngine.GUILayoutUtility");
        static readonly Type s_OptionKind = typeof(GUILayoutOption).GetNestedType("Type", kAny);

        public static GUILayoutOption Option(int kind, object value)
        {
            return (GUILayoutOption)Activator.CreateInstance(typeof(GUILayoutOption), kAny, null,
                                                             new object[] { Enum.ToObject(s_OptionKind, kind), value }, null);
        }

        public static object Entry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, params GUILayoutOption[] options)
        {
            return Unwrapped(() => Activator.CreateInstance(EntryType, new object[] { minWidth, maxWidth, minHeight, maxHeight, style, options }));
        }

        // A fixed-size entry in its own style, which carries its margins and its stretch flags.
        public static object Box(float width, float height, GUIStyle style, params GUILayoutOption[] options)
        {
            return Entry(width, width, height, height, style, options);
        }

        public static object Group(bool vertical, GUIStyle style, params GUILayoutOption[] options)
        {
            return Group(GroupType, vertical, style, options);
        }

        public static object Group(Type type, bool vertical, GUIStyle style, params GUILayoutOption[] options)
        {
            object g = Activator.CreateInstance(type);
            Set(g, "vertical", vertical);
            if (style != null)
                type.GetProperty("style", kAny).SetValue(g, style, null);
            if (options != null && options.Length > 0)
                Call(g, "ApplyLayoutOptions", new object[] { options });
            return g;
        }

        public static object With(object group, params object[] children)
        {
            foreach (object child in children)
                Call(group, "Add", child);
            return group;
        }

        // The layout pass of a free group: measure and place widths, then heights.
        public static void Run(object group, float x, float y, float width, float height)
        {
            Call(group, "MeasureWidth");
            Call(group, "PlaceHorizontally", x, width);
            Call(group, "MeasureHeight");
            Call(group, "PlaceVertically", y, height);
        }

        public static object Call(object target, string name, params object[] arguments)
        {
            MethodInfo method = target.GetType().GetMethod(name, kAny);
            return Unwrapped(() => method.Invoke(target, arguments));
        }

        public static object Static(string name, params object[] arguments)
        {
            MethodInfo method = UtilityType.GetMethod(name, kAny);
            return Unwrapped(() => method.Invoke(null, arguments));
        }

        public static object StaticField(string name)
        {
            return UtilityType.GetField(name, kAny).GetValue(null);
        }

        public static object Unwrapped(Func<object> call)
        {
            try
            {
                return call();
            }
            catch (TargetInvocationException e)
            {
                System.Runtime.ExceptionServices.ExceptionDispatchInfo.Capture(e.InnerException).Throw();
                throw;
            }
        }

        public static object Get(object target, string name)
        {
            for (Type type = target.GetType(); type != null; type = type.BaseType)
            {
                FieldInfo field = type.GetField(name, kAny);
                if (field != null)
                    return field.GetValue(target);
            }
            throw new MissingFieldException(target.GetType().Name, name);
        }

        public static void Set(object target, string name, object value)
        {
            for (Type type = target.GetType(); type != null; type = type.BaseType)
            {
                FieldInfo field = type.GetField(name, kAny);
                if (field != null)
                {
                    field.SetValue(target, value);
                    return;
                }
            }
            throw new MissingFieldException(target.GetType().Name, name);
        }

        public static float F(object target, string name) { return Convert.ToSingle(Get(target, name)); }
        public static int I(object target, string name) { return (int)Get(target, name); }
        public static Rect RectOf(object target) { return (Rect)Get(target, "rect"); }
        public static RectOffset MarginOf(object target)
        {
            return (RectOffset)target.GetType().GetProperty("margin", kAny).GetValue(target, null);
        }

        // "minWidth maxWidth minHeight maxHeight stretchWidth stretchHeight"
        public static string Sizes(object entry)
        {
            return F(entry, "minWidth") + " " + F(entry, "maxWidth") + " " + F(entry, "minHeight") + " " + F(entry, "maxHeight") + " " +
                   I(entry, "stretchWidth") + " " + I(entry, "stretchHeight");
        }

        public static GUIStyle Style(int marginLeft, int marginRight, int marginTop, int marginBottom, bool stretchWidth = false)
        {
            var style = new GUIStyle();
            style.margin.left = marginLeft;
            style.margin.right = marginRight;
            style.margin.top = marginTop;
            style.margin.bottom = marginBottom;
            style.stretchWidth = stretchWidth;
            return style;
        }
    }

    // Measuring and placing of layout entries and groups, on records built directly.
    [TestFixture]
    public class GUILayoutGroupTests
    {
        [Test]
        public void OptionsSetTheSizesStretchAndGroupFlagsOfTheirKind()
        {
            // (kind, value, entry "minW maxW minH maxH stretchW stretchH" from 10 20 30 40 1 0,
            //  group flags "widthGiven heightGiven spacing")
            object[][] rows =
            {
                new object[] { 0, 15f, "15 15 30 40 0 0", "True False 0" },
                new object[] { 1, 35f, "10 20 35 35 1 0", "False True 0" },
                new object[] { 2, 25f, "25 25 30 40 1 0", "True False 0" },
                new object[] { 2, 5f, "5 20 30 40 1 0", "True False 0" },
                new object[] { 3, 5f, "5 5 30 40 0 0", "True False 0" },
                new object[] { 3, 50f, "10 50 30 40 0 0", "True False 0" },
                new object[] { 4, 45f, "10 20 45 45 1 0", "False True 0" },
                new object[] { 5, 25f, "10 20 25 25 1 0", "False True 0" },
                new object[] { 6, 3, "10 20 30 40 3 0", "False False 0" },
                new object[] { 7, 2, "10 20 30 40 1 2", "False False 0" },
                new object[] { 8, 99f, "10 20 30 40 1 0", "False False 0" },
                new object[] { 10, 99, "10 20 30 40 1 0", "False False 0" },
                new object[] { 12, "anything", "10 20 30 40 1 0", "False False 0" },
                new object[] { 13, 7, "10 20 30 40 1 0", "False False 7" },
                // NaN never triggers the clauses that keep minimum <= maximum.
                new object[] { 2, float.NaN, "NaN 20 30 40 1 0", "True False 0" },
                new object[] { 3, float.NaN, "10 NaN 30 40 0 0", "True False 0" },
                new object[] { 4, float.NaN, "10 20 NaN 40 1 0", "False True 0" },
                new object[] { 5, float.NaN, "10 20 30 NaN 1 0", "False True 0" },
            };
            var style = new GUIStyle(); // stretches in width, not in height
            foreach (object[] row in rows)
            {
                string what = "kind " + row[0] + " value " + row[1];
                GUILayoutOption option = Layout.Option((int)row[0], row[1]);
                object entry = Layout.Entry(10, 20, 30, 40, style, option);
                Assert.AreEqual(row[2], Layout.Sizes(entry), what + ": entry");

                object group = Layout.Group(true, style);
                Layout.Set(group, "minWidth", 10f);
                Layout.Set(group, "maxWidth", 20f);
                Layout.Set(group, "minHeight", 30f);
                Layout.Set(group, "maxHeight", 40f);
                Layout.Call(group, "ApplyLayoutOptions", new object[] { new[] { option } });
                Assert.AreEqual(row[2], Layout.Sizes(group), what + ": group");
                Assert.AreEqual(row[3], Layout.Get(group, "widthOptionGiven") + " " + Layout.Get(group, "heightOptionGiven") + " " +
                                            Layout.F(group, "spacing"), what + ": group flags");
            }
        }

        [Test]
        public void AWronglyBoxedOptionRaisesTheInvalidCastErrorAfterTheOptionsBeforeIt()
        {
            var style = new GUIStyle();
            // (kind, wrongly boxed value)
            object[][] rows =
            {
                new object[] { 0, 5 }, new object[] { 3, 5.0 }, new object[] { 5, 5 }, new object[] { 6, 2f }, new object[] { 7, 2L },
            };
            foreach (object[] row in rows)
            {
                object entry = Layout.Entry(10, 20, 30, 40, style);
                Assert.Throws<InvalidCastException>(() => Layout.Call(entry, "ApplyLayoutOptions",
                                                                      new object[] { new[] { Layout.Option(1, 33f), Layout.Option((int)row[0], row[1]) } }),
                                                    "kind " + row[0]);
                Assert.AreEqual(33, Layout.F(entry, "minHeight"), "the option before it stays applied");
            }
            // A spacing boxed as a float changes nothing on an entry but fails on a group.
            Assert.DoesNotThrow(() => Layout.Entry(1, 1, 1, 1, style, Layout.Option(13, 4f)));
            Assert.Throws<InvalidCastException>(() => Layout.Group(true, style, Layout.Option(13, 4f)));
        }

        [Test]
        public void AnEmptyGroupMeasuresAsItsPaddingWhateverItsOptions()
        {
            var style = new GUIStyle();
            style.padding.left = 3;
            style.padding.right = 4;
            style.padding.top = 5;
            style.padding.bottom = 6;
            style.stretchHeight = true;
            GUILayoutOption[][] cases =
            {
                new GUILayoutOption[0],
                new[] { GUILayout.Width(50), GUILayout.Height(60) },
                new[] { Layout.Option(2, 80f), Layout.Option(5, 2f) },
                new[] { Layout.Option(3, 1f), Layout.Option(4, 90f), Layout.Option(6, 4) },
            };
            foreach (GUILayoutOption[] options in cases)
            {
                object group = Layout.Group(true, style, options);
                int stretchWidth = Layout.I(group, "stretchWidth"), stretchHeight = Layout.I(group, "stretchHeight");
                Layout.Run(group, 0, 0, 100, 100);
                string what = options.Length + " options";
                Assert.AreEqual("7 7 11 11", Layout.F(group, "minWidth") + " " + Layout.F(group, "maxWidth") + " " +
                                                 Layout.F(group, "minHeight") + " " + Layout.F(group, "maxHeight"), what);
                Assert.AreEqual(stretchWidth, Layout.I(group, "stretchWidth"), what + ": the stretch stays as options and style set it");
                Assert.AreEqual(stretchHeight, Layout.I(group, "stretchHeight"), what);
            }
        }

        [Test]
        public void NeighbouringMarginsCollapseAndTheOuterOnesGoToTheGroupOrItsPadding()
        {
            // Two 20x10 children, the first with bottom margin 4, the second with top margin 10,
            // and outer margins 6 (top) and 9 (bottom).
            // (group style padding top/bottom or -1 for none, width option, expected first y,
            //  second y, group minHeight, group's own top/bottom margin)
            object[][] rows =
            {
                new object[] { -1, false, 0f, 20f, 30f, "6 9" },
                // A width option on a style-less group keeps the outer margins inside when
                // measuring; only a style adds them as padding when placing.
                new object[] { -1, true, 0f, 20f, 45f, "0 0" },
                new object[] { 0, false, 6f, 26f, 45f, "0 0" },
                new object[] { 8, false, 8f, 28f, 47f, "0 0" },
            };
            foreach (object[] row in rows)
            {
                int padding = (int)row[0];
                GUIStyle groupStyle = null;
                if (padding >= 0)
                {
                    groupStyle = new GUIStyle();
                    groupStyle.padding.top = padding;
                    groupStyle.padding.bottom = padding;
                }
                GUILayoutOption[] options = (bool)row[1] ? new[] { GUILayout.Width(100) } : null;
                object first = Layout.Box(20, 10, Layout.Style(0, 0, 6, 4));
                object second = Layout.Box(20, 10, Layout.Style(0, 0, 10, 9));
                object group = Layout.With(Layout.Group(true, groupStyle, options), first, second);
                Layout.Run(group, 0, 0, 100, 200);
                string what = "padding " + padding + (options != null ? " with a width option" : "");
                Assert.AreEqual(row[2], Layout.RectOf(first).y, what + ": first");
                Assert.AreEqual(row[3], Layout.RectOf(second).y, what + ": 10 apart, not 14");
                Assert.AreEqual(row[4], Layout.F(group, "minHeight"), what + ": height");
                RectOffset own = Layout.MarginOf(group);
                Assert.AreEqual(row[5], own.top + " " + own.bottom, what + ": own margin");
            }
        }

        [Test]
        public void CrossAxisSizesTakeTheWidestChildWithItsMarginsLessTheCommonOnes()
        {
            // A vertical group's width: the largest child width plus its margins, less the
            // smallest left and right margins (which become the group's own).
            object a = Layout.Box(30, 10, Layout.Style(5, 2, 0, 0));
            object b = Layout.Box(20, 10, Layout.Style(1, 8, 0, 0));
            object column = Layout.With(Layout.Group(true, null), a, b);
            Layout.Run(column, 0, 0, 300, 300);
            Assert.AreEqual(37 - 1 - 2, Layout.F(column, "minWidth"));
            Assert.AreEqual("1 2", Layout.MarginOf(column).left + " " + Layout.MarginOf(column).right);

            // A horizontal group's height ignores the children's vertical margins.
            object c = Layout.Box(20, 10, Layout.Style(0, 0, 7, 7));
            object d = Layout.Box(20, 15, Layout.Style(0, 0, 3, 9));
            object row = Layout.With(Layout.Group(false, null), c, d);
            Layout.Run(row, 0, 0, 300, 300);
            Assert.AreEqual(15, Layout.F(row, "minHeight"));
            Assert.AreEqual(15, Layout.F(row, "maxHeight"));
            Assert.AreEqual("3 7", Layout.MarginOf(row).top + " " + Layout.MarginOf(row).bottom);
        }

        [Test]
        public void SpaceIsSharedBetweenMinimumsAndMaximumsThenByStretchWeight()
        {
            // Three children of a row: a (10-30), b (20-60, weight 1), c (10, weight 3); the
            // sums are 40 and 100. (width, expected x and width of a, b, c)
            object[][] rows =
            {
                new object[] { 70f, new float[] { 0, 20, 20, 40, 60, 10 } },     // halfway: every midpoint
                new object[] { 100f, new float[] { 0, 30, 30, 60, 90, 10 } },    // exactly the maximums
                new object[] { 140f, new float[] { 0, 30, 30, 70, 100, 40 } },   // 40 more: 10 to b, 30 to c
                new object[] { 20f, new float[] { 0, 10, 10, 20, 30, 10 } },     // below: minimums, overflowing
            };
            var plain = new GUIStyle();
            plain.stretchWidth = false;
            foreach (object[] row in rows)
            {
                float width = (float)row[0];
                object a = Layout.Entry(10, 30, 5, 5, plain);
                object b = Layout.Entry(20, 60, 5, 5, plain, Layout.Option(6, 1));
                object c = Layout.Entry(10, 10, 5, 5, plain, Layout.Option(6, 3));
                object group = Layout.With(Layout.Group(false, null), a, b, c);
                Layout.Run(group, 0, 0, width, 50);
                var placed = new List<float>();
                foreach (object child in new[] { a, b, c })
                {
                    placed.Add(Layout.RectOf(child).x);
                    placed.Add(Layout.RectOf(child).width);
                }
                CollectionAssert.AreEqual((float[])row[1], placed, "width " + width);
                Assert.AreEqual(width, Layout.RectOf(group).width);
            }
        }

        [Test]
        public void AGroupStretchesUnlessAMaximumIsGivenAndAFixedWidthStyleOverridesOptions()
        {
            var plain = new GUIStyle();
            plain.stretchWidth = false;
            var stretching = new GUIStyle(); // stretches in width
            // (group style, options, child weight, expected group stretchWidth, min, max)
            object[][] rows =
            {
                // Left at 0, the maximum is measured and the weights add: 1 (style) + 2 + 1 (style again).
                new object[] { stretching, null, 2, 4, 40f, 40f },
                new object[] { plain, null, 2, 2, 40f, 40f },
                new object[] { plain, null, 0, 0, 40f, 40f },
                new object[] { stretching, new[] { Layout.Option(3, 70f) }, 2, 0, 40f, 70f },
                // A minimum raises the maximum with it, which then is given: no stretch either.
                new object[] { stretching, new[] { Layout.Option(2, 50f) }, 2, 0, 50f, 50f },
            };
            foreach (object[] row in rows)
            {
                object child = Layout.Entry(40, 40, 5, 5, plain, Layout.Option(6, (int)row[2]));
                object group = Layout.With(Layout.Group(true, (GUIStyle)row[0], (GUILayoutOption[])row[1]), child);
                Call(group, "MeasureWidth");
                string what = (ReferenceEquals(row[0], plain) ? "plain" : "stretching") + " weight " + row[2] +
                              (row[1] != null ? " with an option" : "");
                Assert.AreEqual(row[3], Layout.I(group, "stretchWidth"), what);
                Assert.AreEqual(row[4], Layout.F(group, "minWidth"), what + ": min");
                Assert.AreEqual(row[5], Layout.F(group, "maxWidth"), what + ": max");
            }

            var fixedStyle = new GUIStyle();
            Native.GUIStyleSetFixedSize(fixedStyle, 77, 0);
            object fixedGroup = Layout.With(Layout.Group(true, fixedStyle, Layout.Option(2, 100f), Layout.Option(6, 5)),
                                            Layout.Entry(200, 300, 5, 5, stretching));
            Layout.Run(fixedGroup, 0, 0, 500, 500);
            Assert.AreEqual("77 77", Layout.F(fixedGroup, "minWidth") + " " + Layout.F(fixedGroup, "maxWidth"));
            Assert.AreEqual(0, Layout.I(fixedGroup, "stretchWidth"));
        }

        static void Call(object target, string name) { Layout.Call(target, name); }

        [Test]
        public void PositionsAreRoundedHalfToEvenWhileTheRunningSumIsNot()
        {
            var plain = new GUIStyle();
            plain.stretchWidth = false;
            object a = Layout.Box(2.5f, 5, plain);
            object b = Layout.Box(1, 5, plain);
            object c = Layout.Box(1.5f, 5, plain);
            object d = Layout.Box(1, 5, plain);
            object group = Layout.With(Layout.Group(false, null), a, b, c, d);
            Layout.Run(group, 0, 0, 6, 5);
            // Unrounded positions 0, 2.5, 3.5 and 5; widths 2.5, 1, 1.5, 1.
            Assert.AreEqual(new Rect(0, 0, 2, 5), Layout.RectOf(a));
            Assert.AreEqual(new Rect(2, 0, 1, 5), Layout.RectOf(b), "2.5 goes to 2");
            Assert.AreEqual(new Rect(4, 0, 2, 5), Layout.RectOf(c), "3.5 goes to 4, not 2 + 1");
            Assert.AreEqual(new Rect(5, 0, 1, 5), Layout.RectOf(d));
        }

        [Test]
        public void AScrollGroupAsksForLittleAndLaysItsContentOutAtItsMeasuredSize()
        {
            var plain = new GUIStyle();
            plain.stretchWidth = false;
            var bar = new GUIStyle();
            Native.GUIStyleSetFixedSize(bar, 15, 12);
            bar.margin.top = 2;
            object content = Layout.Box(500, 300, plain);
            object scroll = Layout.With(Layout.Group(Layout.ScrollGroupType, true, null), content);
            Layout.Set(scroll, "horizontalScrollbarStyle", bar);
            Layout.Set(scroll, "verticalScrollbarStyle", bar);
            object outer = Layout.With(Layout.Group(true, null), scroll);

            Call(outer, "MeasureWidth");
            Assert.LessOrEqual(Layout.F(scroll, "minWidth"), 32, "a scrolling axis asks its parent for at most 32");
            Assert.AreEqual(500, Layout.F(scroll, "measuredMinWidth"));
            Layout.Call(outer, "PlaceHorizontally", 0f, 200f);
            Assert.IsTrue((bool)Layout.Get(scroll, "needsHorizontalScrollbar"));
            Assert.AreEqual(200, Layout.RectOf(scroll).width, "the group keeps the place it got");
            Assert.AreEqual(500, Layout.RectOf(content).width, "the content is laid out at its measured minimum");
            Assert.AreEqual(500, Layout.F(scroll, "clientWidth"));

            // Heights: the horizontal bar's height and margin join the request, which stays at
            // most 32; a place of 100 is too low for 300, so the content scrolls vertically too.
            Call(outer, "MeasureHeight");
            Assert.AreEqual(300, Layout.F(scroll, "measuredMinHeight"));
            Assert.LessOrEqual(Layout.F(scroll, "minHeight"), 32);
            Layout.Call(outer, "PlaceVertically", 0f, 100f);
            Assert.AreEqual(100, Layout.RectOf(scroll).height);
            Assert.AreEqual(300, Layout.RectOf(content).height);
            Assert.AreEqual(300, Layout.F(scroll, "clientHeight"));
            Assert.IsTrue((bool)Layout.Get(scroll, "needsVerticalScrollbar"));

            // Content that fits needs no bars and gets the client size.
            object small = Layout.Box(100, 50, plain, Layout.Option(6, 1));
            object fits = Layout.With(Layout.Group(Layout.ScrollGroupType, true, null), small);
            Layout.Set(fits, "verticalScrollbarStyle", bar);
            Layout.Run(fits, 0, 0, 200, 100);
            Assert.IsFalse((bool)Layout.Get(fits, "needsHorizontalScrollbar"));
            Assert.IsFalse((bool)Layout.Get(fits, "needsVerticalScrollbar"));
            Assert.AreEqual(new Rect(0, 0, 200, 50), Layout.RectOf(small));
        }

        [Test]
        public void AVerticalScrollbarTakesItsWidthFromTheChildrenOnce()
        {
            // Content 100 wide that stretches and is too high: the bar (15 wide, 3 margin) comes
            // off the children's width once, not twice.
            var bar = new GUIStyle();
            Native.GUIStyleSetFixedSize(bar, 15, 12);
            bar.margin.left = 3;
            object tall = Layout.Entry(100, 100, 400, 400, new GUIStyle());
            object scroll = Layout.With(Layout.Group(Layout.ScrollGroupType, true, null), tall);
            Layout.Set(scroll, "horizontalScrollbarStyle", bar);
            Layout.Set(scroll, "verticalScrollbarStyle", bar);
            Layout.Run(scroll, 0, 0, 300, 200);
            Assert.AreEqual(300 - 18, Layout.RectOf(tall).width);
            Assert.AreEqual(300, Layout.RectOf(scroll).width);
            Assert.AreEqual(282, Layout.F(scroll, "clientWidth"));
            Assert.IsTrue((bool)Layout.Get(scroll, "needsVerticalScrollbar"));
            Assert.IsFalse((bool)Layout.Get(scroll, "needsHorizontalScrollbar"));
        }

        [Test]
        public void AWordWrappedEntryTakesItsHeightAtItsPlacedWidthUnlessGivenOne()
        {
            var wrapping = new GUIStyle();
            wrapping.wordWrap = true;
            wrapping.padding.top = 2;
            wrapping.padding.bottom = 3;
            var content = new GUIContent("a few words that wrap when narrow");
            foreach (float width in new[] { 40f, 400f })
            {
                object free = Layout.Unwrapped(() => Activator.CreateInstance(Layout.SizerType, new object[] { wrapping, content, null }));
                object given = Layout.Unwrapped(() => Activator.CreateInstance(Layout.SizerType, new object[] { wrapping, content, new[] { GUILayout.Height(33) } }));
                object group = Layout.With(Layout.Group(true, null), free, given);
                Layout.Run(group, 0, 0, width, 500);
                float placed = Layout.RectOf(free).width;
                Assert.AreEqual(wrapping.CalcHeight(content, placed), Layout.F(free, "minHeight"), "width " + width);
                Assert.AreEqual((float)Math.Round(Layout.F(free, "minHeight")), Layout.RectOf(free).height);
                Assert.AreEqual(33, Layout.RectOf(given).height, "width " + width + ": the option's height stays");
                float min, max;
                wrapping.CalcMinMaxWidth(content, out min, out max);
                Assert.AreEqual(min + " " + max, Layout.F(free, "minWidth") + " " + Layout.F(free, "maxWidth"));
            }
            content.text = "changed afterwards";
            object copy = Layout.Unwrapped(() => Activator.CreateInstance(Layout.SizerType, new object[] { wrapping, content, null }));
            content.text = "the caller's content changes";
            Assert.AreEqual("changed afterwards", ((GUIContent)Layout.Get(copy, "content")).text, "the sizer keeps its own copy");
        }

        [Test]
        public void GetNextPastTheLastItemNamesThePositionTheCountAndTheEvent()
        {
            object group = Layout.With(Layout.Group(true, null), Layout.Box(1, 1, new GUIStyle()));
            Native.GUIBeginPass((int)EventType.Repaint, 0, 0);
            try
            {
                Assert.IsNotNull(Layout.Call(group, "GetNext"));
                var error = Assert.Throws<ArgumentException>(() => Layout.Call(group, "GetNext"));
                StringAssert.Contains("control 1's position", error.Message);
                StringAssert.Contains("only 1 controls", error.Message);
                StringAssert.Contains("Repaint", error.Message);
                Assert.AreEqual(1, Layout.I(group, "cursor"), "the group is unchanged");
            }
            finally
            {
                Native.GUIEndPass();
            }
        }
    }
}

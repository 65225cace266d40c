using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // Sliders, scrollbars, scroll views and button grids over passes of a stand-in script; times
    // come from the host's hand-moved clock.
    [TestFixture]
    public class GUIRangeControlTests
    {
        static readonly MethodInfo s_Scroller = typeof(GUI).GetMethod("Scroller", BindingFlags.Static | BindingFlags.NonPublic);
        static readonly FieldInfo s_ScrollControlId = typeof(GUI).GetField("scrollControlId", BindingFlags.Static | BindingFlags.NonPublic);

        static GUISkin s_Skin;

        [SetUp]
        public void Clear()
        {
            if (!s_Skin)
            {
                Native.GUIPrepareSkinScript();
                s_Skin = ScriptableObject.CreateInstance<GUISkin>();
            }
            GUIUtility.hotControl = 0;
            s_ScrollControlId.SetValue(null, 0);
            // The id counts below are this test's own, not matched against an earlier test's passes.
            Native.GUINewPassState();
        }

        [TearDown]
        public void Reset()
        {
            GUIUtility.hotControl = 0;
        }

        // One pass of the stand-in script, with the test's own skin.
        static T Pass<T>(EventType type, float x, float y, Func<T> body)
        {
            Native.GUIBeginPass((int)type, x, y);
            try
            {
                GUI.skin = s_Skin;
                return body();
            }
            finally
            {
                Native.GUIEndPass();
            }
        }

        // A style with the given padding and fixed size.
        static GUIStyle Style(int padding, float fixedWidth, float fixedHeight)
        {
            var style = new GUIStyle();
            style.padding.left = style.padding.right = style.padding.top = style.padding.bottom = padding;
            Native.GUIStyleSetFixedSize(style, fixedWidth, fixedHeight);
            return style;
        }

        // One control id taken with the slider's hint before the handler, as the sliders do.
        static float Handler(Rect track, float value, float size, float start, float end, GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID("Slider".GetHashCode(), FocusType.Native, track);
            return GUI.Slider(track, value, size, start, end, slider, thumb, true, id);
        }

        // ---- the slider handler ----

        [Test]
        public void NullStylesAndAnEmptyRangeLeaveTheValueAlone()
        {
            var track = new Rect(0, 0, 110, 20);
            GUIStyle style = Style(0, 10, 0);
            foreach (EventType type in new[] { EventType.MouseDown, EventType.MouseDrag, EventType.MouseUp, EventType.Repaint, EventType.Layout })
            {
                Assert.AreEqual(7f, Pass(type, 50, 10, () => Handler(track, 7, 0, 0, 10, null, style)), type + " null slider style");
                Assert.AreEqual(7f, Pass(type, 50, 10, () => Handler(track, 7, 0, 0, 10, style, null)), type + " null thumb style");
                float empty = Pass(type, 50, 10, () => Handler(track, 7, 0, 5, 5, style, style));
                Assert.AreEqual(7f, empty, type + " empty range");
                Assert.AreEqual(0, GUIUtility.hotControl, type + ": nothing takes the pointer");
            }
        }

        [Test]
        public void APressOnTheThumbKeepsTheValueAndDragsFromTheClampedValue()
        {
            // Track 110 wide, thumb 10: 100 px for 0..10, 10 px per unit. Value 15 clamps to 10,
            // whose thumb spans x 100..110.
            var track = new Rect(0, 0, 110, 20);
            GUIStyle slider = Style(0, 0, 0), thumb = Style(0, 10, 0);
            Assert.AreEqual(15f, Pass(EventType.MouseDown, 105, 10, () => Handler(track, 15, 0, 0, 10, slider, thumb)));
            Assert.AreNotEqual(0, GUIUtility.hotControl);
            Assert.AreEqual(8f, Pass(EventType.MouseDrag, 85, 10, () => Handler(track, 15, 0, 0, 10, slider, thumb)), 1e-5, "10 - 20 px / 10");
            Assert.AreEqual(15f, Pass(EventType.MouseUp, 85, 10, () => Handler(track, 15, 0, 0, 10, slider, thumb)));
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        [Test]
        public void ASliderJumpsItsThumbCentreToThePointerThenFollowsIt()
        {
            var track = new Rect(0, 0, 110, 20);
            GUIStyle slider = Style(0, 0, 0), thumb = Style(0, 10, 0);
            // Thumb centre under x 65: value (65 - 5) / 10 = 6.
            GUI.changed = false;
            Assert.AreEqual(6f, Pass(EventType.MouseDown, 65, 10, () => Handler(track, 0, 0, 0, 10, slider, thumb)), 1e-5);
            Assert.AreEqual(8.5f, Pass(EventType.MouseDrag, 90, 10, () => Handler(track, 6, 0, 0, 10, slider, thumb)), 1e-5);
            Assert.AreEqual(10f, Pass(EventType.MouseDrag, 300, 10, () => Handler(track, 8.5f, 0, 0, 10, slider, thumb)), 1e-5, "clamped");
            Pass(EventType.MouseUp, 300, 10, () => Handler(track, 10, 0, 0, 10, slider, thumb));
        }

        [Test]
        public void AThinThumbIsHitInATwelvePixelBandAboutItsCentre()
        {
            // Thumb 2 px wide at value 5: x 50..52, centre 51; the band is 45..57.
            var track = new Rect(0, 0, 102, 20);
            GUIStyle slider = Style(0, 0, 0), thumb = Style(0, 2, 0);
            // (pointer x, value after the press: 5 when the thumb was hit, else the jumped value)
            float[][] cases = { new[] { 45.5f, 5f }, new[] { 56.5f, 5f }, new[] { 44f, 4.3f }, new[] { 58f, 5.7f } };
            foreach (float[] c in cases)
            {
                GUIUtility.hotControl = 0;
                Assert.AreEqual(c[1], Pass(EventType.MouseDown, c[0], 10, () => Handler(track, 5, 0, 0, 10, slider, thumb)), 1e-4, "x " + c[0]);
            }
        }

        [Test]
        public void AScrollbarPagesByNineTenthsOfItsSizeTowardsThePointerEitherWayRound()
        {
            // Track 100 px, range 0..100, size 10: 0.9 px per unit, thumb 9 px at value 50 (x 45..54).
            var track = new Rect(0, 0, 100, 20);
            GUIStyle slider = Style(0, 0, 0), thumb = Style(0, 0, 0);
            // (start, end, value, pointer x, result)
            float[][] cases =
            {
                new[] { 0f, 100f, 50f, 90f, 59f },
                new[] { 0f, 100f, 50f, 10f, 41f },
                new[] { 100f, 0f, 50f, 90f, 41f },  // reversed: the thumb (x 36..45) moves right as the value drops
                new[] { 100f, 0f, 50f, 10f, 59f },
                new[] { 0f, 100f, 88f, 99f, 90f },  // clamped to end - size
            };
            foreach (float[] c in cases)
            {
                GUIUtility.hotControl = 0;
                float result = Pass(EventType.MouseDown, c[3], 10, () => Handler(track, c[2], 10, c[0], c[1], slider, thumb));
                Assert.AreEqual(c[4], result, 1e-4, string.Join(" ", Array.ConvertAll(c, v => v.ToString())));
            }
        }

        [Test]
        public void HeldPagingRepeatsAfter250MsThenEvery30MsAndStopsAtThePointer()
        {
            var track = new Rect(0, 0, 100, 20);
            GUIStyle slider = Style(0, 0, 0), thumb = Style(0, 0, 0);
            float value = 0; // thumb x 0..9
            value = Pass(EventType.MouseDown, 40, 10, () => Handler(track, value, 10, 0, 100, slider, thumb));
            Assert.AreEqual(9f, value, 1e-4);
            // (seconds to advance, value after the repaint)
            float[][] steps = { new[] { 0.2f, 9f }, new[] { 0.06f, 18f }, new[] { 0.02f, 18f }, new[] { 0.011f, 27f }, new[] { 0.031f, 36f } };
            foreach (float[] s in steps)
            {
                Native.AdvanceClock(s[0]);
                value = Pass(EventType.Repaint, 40, 10, () => Handler(track, value, 10, 0, 100, slider, thumb));
                Assert.AreEqual(s[1], value, 1e-4, "after " + s[0]);
            }
            // The thumb (x 32.4..41.4) now covers the pointer: paging ends and the pointer is free.
            Native.AdvanceClock(0.05);
            Assert.AreEqual(36f, Pass(EventType.Repaint, 40, 10, () => Handler(track, value, 10, 0, 100, slider, thumb)), 1e-4);
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        [Test]
        public void ASizeAboveTheRangeClampsEveryValueFromTheLowerLimitUpToTheUpperOne()
        {
            // Range 0..10 on 100 px, size 30: the upper limit is -20, so a drag from the clamped
            // start (0) gives 0 below it and -20 at or above it.
            var track = new Rect(0, 0, 100, 20);
            GUIStyle slider = Style(0, 0, 0), thumb = Style(0, 0, 0);
            // (pointer travel in px, value)
            float[][] cases = { new[] { -100f, 0f }, new[] { 0f, -20f }, new[] { 50f, -20f } };
            foreach (float[] c in cases)
            {
                GUIUtility.hotControl = 0;
                Assert.AreEqual(-5f, Pass(EventType.MouseDown, 50, 10, () => Handler(track, -5, 30, 0, 10, slider, thumb)), "the press is on the thumb");
                Assert.AreEqual(c[1], Pass(EventType.MouseDrag, 50 + c[0], 10, () => Handler(track, -5, 30, 0, 10, slider, thumb)), "travel " + c[0]);
            }
        }

        // ---- scrollbar arrows ----

        [Test]
        public void ArrowButtonsStepAtOnceThenAfter250MsThenEvery30MsAndAReversedBarStepsTheOtherWay()
        {
            GUIStyle bar = Style(0, 0, 0), thumb = Style(0, 0, 0), left = Style(0, 10, 0), right = Style(0, 10, 0);
            var rect = new Rect(0, 0, 120, 10);
            foreach (bool reversed in new[] { false, true })
            {
                GUIUtility.hotControl = 0;
                s_ScrollControlId.SetValue(null, 0);
                float value = 50;
                Func<float> scroller = () => (float)s_Scroller.Invoke(null, reversed
                    ? new object[] { rect, value, 10f, 100f, 0f, bar, thumb, left, right, true }
                    : new object[] { rect, value, 10f, 0f, 100f, bar, thumb, left, right, true });
                float step = reversed ? 10 : -10; // the left arrow
                value = Pass(EventType.MouseDown, 5, 5, scroller);
                Assert.AreEqual(50f, value, "a press alone does not step");
                double[] advances = { 0, 0.1, 0.16, 0.01, 0.02, 0.03 };
                float[] expected = { 50 + step, 50 + step, 50 + 2 * step, 50 + 2 * step, 50 + 3 * step, 50 + 4 * step };
                for (int i = 0; i < advances.Length; ++i)
                {
                    Native.AdvanceClock(advances[i]);
                    value = Pass(EventType.Repaint, 5, 5, scroller);
                    Assert.AreEqual(expected[i], value, 1e-4, (reversed ? "reversed " : "") + "repaint " + i);
                }
                Pass(EventType.MouseUp, 5, 5, scroller);
                Assert.AreEqual(0, (int)s_ScrollControlId.GetValue(null), "a used release lets the arrows go");
            }
        }

        // ---- scroll views ----

        // A scrollbar style named after the skin's own, so that its thumb and buttons are found.
        static GUIStyle Bar(float fixedWidth, float fixedHeight, int margin)
        {
            GUIStyle style = Style(0, fixedWidth, fixedHeight);
            style.name = fixedHeight != 0 ? "horizontalscrollbar" : "verticalscrollbar";
            style.margin = new RectOffset(margin, margin, margin, margin);
            return style;
        }

        [Test]
        public void AWideViewGetsAHorizontalBarAndAVerticalOneWhenThatBarMakesItTooHigh()
        {
            GUIStyle horizontal = Bar(0, 20, 0), vertical = Bar(20, 0, 0);
            var position = new Rect(0, 0, 200, 100);
            // (view height, clip width, clip height)
            object[][] cases =
            {
                new object[] { 70f, 200f, 80f },  // only the horizontal bar
                new object[] { 90f, 180f, 80f },  // the bar's 20 px push it over: both bars
            };
            foreach (object[] c in cases)
            {
                float viewHeight = (float)c[0];
                Rect visible = Pass(EventType.Repaint, 0, 0, () =>
                {
                    GUI.BeginScrollView(position, Vector2.zero, new Rect(0, 0, 300, viewHeight), horizontal, vertical);
                    Rect r = GUIUtility_VisibleClip();
                    GUI.EndScrollView();
                    return r;
                });
                Assert.AreEqual((float)c[1], visible.width, "view height " + viewHeight);
                Assert.AreEqual((float)c[2], visible.height, "view height " + viewHeight);
            }
        }

        // The clip the scroll view pushed, in its own coordinates: its size is the clip rect's.
        static Rect GUIUtility_VisibleClip()
        {
            return new Rect(0, 0, Native.GUIClipVisibleWidth(), Native.GUIClipVisibleHeight());
        }

        [Test]
        public void ContentThatFitsScrollsToZeroWithABarStyleAndIsClampedWithout()
        {
            var position = new Rect(0, 0, 200, 100);
            var view = new Rect(0, 0, 150, 80);
            GUIStyle bar = Bar(0, 10, 0);
            Vector2 withBars = Pass(EventType.Repaint, 0, 0, () =>
            {
                Vector2 v = GUI.BeginScrollView(position, new Vector2(30, 40), view, bar, bar);
                GUI.EndScrollView();
                return v;
            });
            Assert.AreEqual(Vector2.zero, withBars);
            Vector2 without = Pass(EventType.Repaint, 0, 0, () =>
            {
                Vector2 v = GUI.BeginScrollView(position, new Vector2(30, -40), new Rect(0, 0, 250, 80), false, false, GUIStyle.none, GUIStyle.none);
                GUI.EndScrollView();
                return v;
            });
            Assert.AreEqual(new Vector2(30, 0), without, "x clamped to 0..50, y to 0..0");
        }

        [Test]
        public void LayoutTakesSixIdsAndLayoutAndUsedKeepTheCallersPosition()
        {
            var position = new Rect(0, 0, 200, 100);
            foreach (EventType type in new[] { EventType.Layout, EventType.Used })
            {
                int[] ids = Pass(type, 0, 0, () =>
                {
                    int before = GUIUtility.GetControlID(FocusType.Passive);
                    Vector2 v = GUI.BeginScrollView(position, new Vector2(500, -3), new Rect(0, 0, 300, 300), GUIStyle.none, GUIStyle.none);
                    GUI.EndScrollView();
                    int after = GUIUtility.GetControlID(FocusType.Passive);
                    return new[] { after - before, (int)v.x, (int)v.y };
                });
                if (type == EventType.Layout)
                    Assert.AreEqual(8, ids[0], "the view's own id, six for the bars, then the next");
                Assert.AreEqual(500, ids[1], type.ToString());
                Assert.AreEqual(-3, ids[2], type.ToString());
            }
        }

        static void Wheel(float x, float y, float dx, float dy, Func<Vector2> body)
        {
            Native.GUIBeginPass((int)EventType.ScrollWheel, x, y);
            Native.GUISetEventDelta(dx, dy);
            try
            {
                GUI.skin = s_Skin;
                body();
            }
            finally
            {
                Native.GUIEndPass();
            }
        }

        [Test]
        public void AWheelOverTheViewScrollsTwentyAtTheNextBeginAndClampsAtTheExactEnd()
        {
            // A vertical bar 15 wide with a margin of 3: the visible part is 200 - 18 wide, so
            // the horizontal range ends at 500 - 182 = 318, where the scrollbar's own range ends.
            GUIStyle vertical = Bar(15, 0, 3), horizontal = Bar(0, 15, 3);
            var position = new Rect(10, 10, 200, 100);
            var view = new Rect(0, 0, 500, 400);
            Vector2 scroll = new Vector2(0, 0);
            Func<Vector2> view1 = () =>
            {
                Vector2 v = GUI.BeginScrollView(position, scroll, view, horizontal, vertical);
                GUI.EndScrollView();
                return v;
            };
            Pass(EventType.Repaint, 50, 50, view1);
            Wheel(50, 50, 0, 1, view1);
            scroll = Pass(EventType.Repaint, 50, 50, view1);
            Assert.AreEqual(new Vector2(0, 20), scroll);

            scroll = new Vector2(310, 0);
            Pass(EventType.Repaint, 50, 50, view1);
            Wheel(50, 50, 1, 0, view1);
            scroll = Pass(EventType.Repaint, 50, 50, view1);
            Assert.AreEqual(318f, scroll.x, "500 - (200 - (15 + 3))");
            // The wheel's end is the scrollbar's: a repaint keeps it.
            Assert.AreEqual(318f, Pass(EventType.Repaint, 50, 50, view1).x);
        }

        [Test]
        public void ScrollToBringsARectIntoViewAtTheNextBeginAndThenLeavesItThere()
        {
            // The view sits at (20, 30) inside a group at (5, 5): the rect is given in the view's
            // own coordinates whatever the clips around it.
            var position = new Rect(20, 30, 100, 100);
            var view = new Rect(0, 0, 100, 1000);
            Vector2 scroll = Vector2.zero;
            var target = new Rect(0, 500, 10, 30);
            Func<Vector2> body = () =>
            {
                GUI.BeginGroup(new Rect(5, 5, 300, 300));
                Vector2 v = GUI.BeginScrollView(position, scroll, view, GUIStyle.none, GUIStyle.none);
                GUI.ScrollTo(target);
                GUI.EndScrollView();
                GUI.EndGroup();
                return v;
            };
            // (rect top, scroll y at the next begin, twice over: a visible rect moves nothing)
            float[][] steps = { new[] { 500f, 430f }, new[] { 450f, 430f }, new[] { 100f, 100f }, new[] { 150f, 100f }, new[] { 950f, 880f } };
            foreach (float[] step in steps)
            {
                target.y = step[0];
                Pass(EventType.Repaint, 0, 0, body);
                for (int i = 0; i < 2; ++i)
                {
                    scroll = Pass(EventType.Repaint, 0, 0, body);
                    Assert.AreEqual(step[1], scroll.y, 1e-3, "target at " + target.y + ", pass " + i);
                }
            }
        }

        [Test]
        public void EndScrollViewAndScrollToWithoutAnOpenViewLogAnErrorAndDoNothing()
        {
            Native.WatchConsole();
            int depth = Pass(EventType.Repaint, 0, 0, () =>
            {
                GUI.BeginGroup(new Rect(0, 0, 50, 50));
                int before = Native.GUIClipDepth();
                GUI.EndScrollView();
                GUI.ScrollTo(new Rect(0, 0, 1, 1));
                int after = Native.GUIClipDepth();
                GUI.EndGroup();
                return before - after;
            });
            string console = Native.UnwatchConsole();
            Assert.AreEqual(0, depth, "the group's clip stays");
            StringAssert.Contains("EndScrollView called without a matching BeginScrollView", console);
            StringAssert.Contains("ScrollTo called outside a scroll view", console);
        }

        // ---- button grids ----

        static readonly MethodInfo s_Spacing = typeof(GUI).GetMethod("CalcTotalHorizSpacing", BindingFlags.Static | BindingFlags.NonPublic);
        static readonly MethodInfo s_MouseRects = typeof(GUI).GetMethod("CalcMouseRects", BindingFlags.Static | BindingFlags.NonPublic);

        static GUIStyle Margins(int left, int right, int top, int bottom)
        {
            var style = new GUIStyle();
            style.margin = new RectOffset(left, right, top, bottom);
            return style;
        }

        [Test]
        public void HorizontalSpacingCollapsesNeighbouringMargins()
        {
            GUIStyle first = Margins(0, 6, 0, 0), middle = Margins(4, 2, 0, 0), last = Margins(8, 0, 0, 0);
            // (columns, spacing)
            int[][] cases = { new[] { 0, 0 }, new[] { 1, 0 }, new[] { 2, 8 }, new[] { 3, 6 + 8 }, new[] { 5, 6 + 8 + 4 * 2 } };
            foreach (int[] c in cases)
                Assert.AreEqual(c[1], s_Spacing.Invoke(null, new object[] { c[0], middle, first, middle, last }), "columns " + c[0]);
        }

        [Test]
        public void SevenButtonsInThreeColumnsMakeThreeRowsWithWholeNumberEdges()
        {
            GUIStyle style = Margins(3, 3, 2, 2);
            // 100 wide, 3 columns, spacing 2 * 3: element width 94 / 3 = 31.33.
            var rects = (Rect[])s_MouseRects.Invoke(null, new object[] { new Rect(0.4f, 0, 100, 64), 7, 3, 94f / 3, 20f, style, style, style, style, false });
            Assert.AreEqual(7, rects.Length);
            var rows = new SortedSet<float>();
            foreach (Rect r in rects)
            {
                rows.Add(r.y);
                Assert.AreEqual(Math.Round(r.x), r.x, "left edge " + r);
                Assert.AreEqual(Math.Round(r.xMax), r.xMax, "right edge " + r);
            }
            CollectionAssert.AreEqual(new[] { 0f, 22f, 44f }, rows);
            Assert.AreEqual(rects[0].x, rects[6].x, "the last row holds one button at the left");
        }

        [Test]
        public void NoContentsTakeNoIdAndAPressOffEveryButtonTakesThePointerAndTheReleaseSelectsTheNearest()
        {
            Assert.AreEqual(1, Pass(EventType.MouseDown, 5, 5, () =>
            {
                int before = GUIUtility.GetControlID(FocusType.Passive);
                int result = GUI.Toolbar(new Rect(0, 0, 100, 20), 1, new string[0], new GUIStyle());
                Assert.AreEqual(before + 1, GUIUtility.GetControlID(FocusType.Passive), "no id taken");
                return result;
            }));

            // Two buttons of 45 with a gap of 10 (margins 10): the press at x 50 is in the gap.
            GUIStyle style = Margins(10, 10, 0, 0);
            var rect = new Rect(0, 0, 100, 20);
            Func<int> grid = () => GUI.SelectionGrid(rect, 0, new[] { "a", "b" }, 2, style);
            Assert.AreEqual(0, Pass(EventType.MouseDown, 50, 10, grid));
            Assert.AreNotEqual(0, GUIUtility.hotControl, "the press in the gap takes the pointer");
            GUI.changed = false;
            bool changed = false;
            Assert.AreEqual(1, Pass(EventType.MouseUp, 300, 50, () => { int r = grid(); changed = GUI.changed; return r; }), "the release far right selects b");
            Assert.IsTrue(changed);
            Assert.AreEqual(0, GUIUtility.hotControl);
        }
    }
}

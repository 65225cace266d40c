using System.Runtime.CompilerServices;
using MirelEngineInternal;

namespace MirelEngine
{
    // Scroll views, which show a larger virtual area through a clipped rect with optional
    // scrollbars and the scroll wheel, and the range controls: sliders and scrollbars. Every
    // BeginScrollView must be matched by an EndScrollView in the same pass.
    public static partial class GUI
    {
        // Arrow buttons step the value by this much per repeat.
        internal static float scrollStepSize = 10f;
        // The scrollbar whose arrow button is held, 0 when none.
        internal static int scrollControlId;
        // Seconds on the engine's monotonic real-time clock: the earliest next repeat of a held
        // arrow button or of a paging press.
        internal static double nextPageScrollTime;
        // The side of the thumb (-1 or +1) where the current paging press happened, 0 when none.
        internal static int pageScrollSide;

        internal const double kFirstRepeatSeconds = 0.25;
        internal const double kRepeatSeconds = 0.03;
        // How far one notch of the scroll wheel moves a scroll view.
        const float kScrollWheelStep = 20f;

        static readonly GenericStack s_ScrollViewStates = new GenericStack();

        // One per scroll view, kept under its control id: where the view is, what it shows, and a
        // scroll position written after the view (wheel, ScrollTo) for its next begin.
        internal class ScrollViewState
        {
            public Rect position;
            public Rect visibleRect;
            public Rect viewRect;
            public Vector2 scrollPosition;
            public bool apply;
            public bool hasScrollTo;
            public Rect scrollTo;
            // Where the view's content coordinate (0, 0) lies in top-level GUI coordinates this pass.
            public Vector2 contentOrigin;

            internal void ScrollTo(Rect target)
            {
                hasScrollTo = true;
                scrollTo = new Rect(target.x, target.y, target.xMax - target.x, target.yMax - target.y);

                float left = visibleRect.x + scrollPosition.x;
                float top = visibleRect.y + scrollPosition.y;
                if (scrollTo.xMax > left + visibleRect.width)
                    scrollPosition.x += scrollTo.xMax - (left + visibleRect.width);
                if (left > scrollTo.x)
                    scrollPosition.x -= left - scrollTo.x;
                if (scrollTo.yMax > top + visibleRect.height)
                    scrollPosition.y += scrollTo.yMax - (top + visibleRect.height);
                if (top > scrollTo.y)
                    scrollPosition.y -= top - scrollTo.y;
                apply = true;
                hasScrollTo = false;
            }
        }

        // The real time of the repeat timers: monotonic (never wall time, which jumps with the
        // time zone and daylight saving).
        internal static double Now()
        {
            return Internal_GetRealtimeSinceStartup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern double Internal_GetRealtimeSinceStartup();
        // Asks the hosting editor window for a repaint; there is none on this platform.
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InternalRepaintEditorWindow();

        // ---- scroll views ----

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, skin.horizontalScrollbar,
                                   skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar,
                                   verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, null);
        }

        // The new scroll position. The clip rect loses the room each bar takes (its fixed size
        // plus its margin towards the content), and the visible rect shrinks with it, so that the
        // wheel's range ends exactly where the scrollbar's does.
        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(s_ScrollviewHash, FocusType.Passive);
            ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObject(typeof(ScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.viewRect = viewRect;
            state.visibleRect = new Rect(viewRect.x, viewRect.y, position.width, position.height);
            s_ScrollViewStates.Push(state);

            Rect clipRect = position;
            Event current = Event.current;
            switch (current.type)
            {
                case EventType.Layout:
                    // The ids the two scrollbars take on the other events.
                    GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
                    GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                    GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                    GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
                    GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                    GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                    break;
                case EventType.Used:
                    break;
                default:
                    bool needsHorizontal = alwaysShowHorizontal;
                    bool needsVertical = alwaysShowVertical;
                    if (needsHorizontal || viewRect.width > clipRect.width)
                    {
                        TakeHorizontalBarRoom(state, ref clipRect, position, horizontalScrollbar);
                        needsHorizontal = true;
                    }
                    if (needsVertical || viewRect.height > clipRect.height)
                    {
                        float room = verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        state.visibleRect.width = position.width - room;
                        clipRect.width -= room;
                        needsVertical = true;
                        if (!needsHorizontal && viewRect.width > clipRect.width)
                        {
                            TakeHorizontalBarRoom(state, ref clipRect, position, horizontalScrollbar);
                            needsHorizontal = true;
                        }
                    }

                    if (current.type == EventType.Repaint && background != null && !ReferenceEquals(background, GUIStyle.none))
                        background.Draw(position, position.Contains(current.mousePosition), false,
                                        needsHorizontal && needsVertical, false);

                    if (needsHorizontal && !ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                    {
                        scrollPosition.x = HorizontalScrollbar(
                            new Rect(position.x, position.y + position.height - horizontalScrollbar.fixedHeight,
                                     clipRect.width, horizontalScrollbar.fixedHeight),
                            scrollPosition.x, clipRect.width, 0, viewRect.width, horizontalScrollbar);
                    }
                    else
                    {
                        TakeScrollbarIds();
                        scrollPosition.x = !ReferenceEquals(horizontalScrollbar, GUIStyle.none)
                            ? 0
                            : Mathf.Clamp(scrollPosition.x, 0, Mathf.Max(viewRect.width - position.width, 0));
                    }

                    if (needsVertical && !ReferenceEquals(verticalScrollbar, GUIStyle.none))
                    {
                        scrollPosition.y = VerticalScrollbar(
                            new Rect(clipRect.x + clipRect.width + verticalScrollbar.margin.left, clipRect.y,
                                     verticalScrollbar.fixedWidth, clipRect.height),
                            scrollPosition.y, clipRect.height, 0, viewRect.height, verticalScrollbar);
                    }
                    else
                    {
                        TakeScrollbarIds();
                        scrollPosition.y = !ReferenceEquals(verticalScrollbar, GUIStyle.none)
                            ? 0
                            : Mathf.Clamp(scrollPosition.y, 0, Mathf.Max(viewRect.height - position.height, 0));
                    }
                    break;
            }
            GUIClip.Push(clipRect,
                         new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y)),
                         Vector2.zero, false);
            state.contentOrigin = GUIClip.Unclip(Vector2.zero);
            return scrollPosition;
        }

        static void TakeHorizontalBarRoom(ScrollViewState state, ref Rect clipRect, Rect position, GUIStyle horizontalScrollbar)
        {
            float room = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            state.visibleRect.height = position.height - room;
            clipRect.height -= room;
        }

        // The ids a scrollbar would have taken, so that the ids after the view stay put.
        static void TakeScrollbarIds()
        {
            GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        // Without an open scroll view this logs an error and does nothing: the clip stack belongs
        // to whatever is open instead.
        public static void EndScrollView(bool handleScrollWheel)
        {
            if (s_ScrollViewStates.Count == 0)
            {
                Debug.LogError("EndScrollView called without a matching BeginScrollView");
                return;
            }
            ScrollViewState state = (ScrollViewState)s_ScrollViewStates.Peek();
            GUIUtility.CheckOnGUI();
            GUIClip.Pop();
            s_ScrollViewStates.Pop();

            Event current = Event.current;
            if (handleScrollWheel && current.type == EventType.ScrollWheel && state.position.Contains(current.mousePosition))
            {
                Vector2 delta = current.delta;
                state.scrollPosition.x = Mathf.Clamp(state.scrollPosition.x + delta.x * kScrollWheelStep, 0,
                                                     state.viewRect.width - state.visibleRect.width);
                state.scrollPosition.y = Mathf.Clamp(state.scrollPosition.y + delta.y * kScrollWheelStep, 0,
                                                     state.viewRect.height - state.visibleRect.height);
                state.apply = true;
                current.Use();
            }
        }

        // Scrolls the innermost open scroll view so that position (in the current coordinates)
        // becomes visible at its next begin. Without an open view: an error, nothing else. The
        // rect is compared in the view's content coordinates, where the scroll position lives: in
        // top-level coordinates it would move with the scroll and the view would swing back.
        public static void ScrollTo(Rect position)
        {
            if (s_ScrollViewStates.Count == 0)
            {
                Debug.LogError("ScrollTo called outside a scroll view");
                return;
            }
            ScrollViewState state = (ScrollViewState)s_ScrollViewStates.Peek();
            Rect absolute = GUIClip.Unclip(position);
            state.ScrollTo(new Rect(absolute.x - state.contentOrigin.x, absolute.y - state.contentOrigin.y, absolute.width,
                                    absolute.height));
        }

        // ---- sliders ----

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Native, position);
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Native, position);
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, id);
        }

        public static float Slider(Rect position, float value, float size, float start, float end,
                                   GUIStyle slider, GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.CheckOnGUI();
            return new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id).HandleEvent();
        }

        // ---- scrollbars ----

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            return HorizontalScrollbar(position, value, size, leftValue, rightValue, skin.horizontalScrollbar);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                                GUIStyle style)
        {
            GUIStyle thumb, left, right;
            skin.GetScrollbarParts(style, true, out thumb, out left, out right);
            return Scroller(position, value, size, leftValue, rightValue, style, thumb, left, right, true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            return VerticalScrollbar(position, value, size, topValue, bottomValue, skin.verticalScrollbar);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                              GUIStyle style)
        {
            GUIStyle thumb, up, down;
            skin.GetScrollbarParts(style, false, out thumb, out up, out down);
            return Scroller(position, value, size, topValue, bottomValue, style, thumb, up, down, false);
        }

        internal static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
                                       GUIStyle slider, GUIStyle thumb, GUIStyle leftButton, GUIStyle rightButton, bool horiz)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Passive, position);
            Rect sliderRect, minRect, maxRect;
            if (horiz)
            {
                sliderRect = new Rect(position.x + leftButton.fixedWidth, position.y,
                                      position.width - leftButton.fixedWidth - rightButton.fixedWidth, position.height);
                minRect = new Rect(position.x, position.y, leftButton.fixedWidth, position.height);
                maxRect = new Rect(position.xMax - rightButton.fixedWidth, position.y, rightButton.fixedWidth, position.height);
            }
            else
            {
                sliderRect = new Rect(position.x, position.y + leftButton.fixedHeight, position.width,
                                      position.height - leftButton.fixedHeight - rightButton.fixedHeight);
                minRect = new Rect(position.x, position.y, position.width, leftButton.fixedHeight);
                maxRect = new Rect(position.x, position.yMax - rightButton.fixedHeight, position.width, rightButton.fixedHeight);
            }

            value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);

            Event current = Event.current;
            bool wasMouseUp = current.type == EventType.MouseUp;
            float direction = leftValue < rightValue ? 1f : -1f;
            if (ScrollerRepeatButton(id, minRect, leftButton))
                value -= scrollStepSize * direction;
            if (ScrollerRepeatButton(id, maxRect, rightButton))
                value += scrollStepSize * direction;
            if (wasMouseUp && current.type == EventType.Used)
                scrollControlId = 0;

            return leftValue < rightValue ? Mathf.Clamp(value, leftValue, rightValue - size)
                                          : Mathf.Clamp(value, rightValue, leftValue - size);
        }

        // Whether a held arrow button steps now: at once, again after 250 ms, then every 30 ms.
        internal static bool ScrollerRepeatButton(int scrollerID, Rect rect, GUIStyle style)
        {
            bool changed = false;
            if (DoRepeatButton(rect, GUIContent.none, style, FocusType.Passive))
            {
                bool firstStep = scrollControlId != scrollerID;
                scrollControlId = scrollerID;
                double now = Now();
                if (firstStep)
                {
                    changed = true;
                    nextPageScrollTime = now + kFirstRepeatSeconds;
                }
                else if (now >= nextPageScrollTime)
                {
                    changed = true;
                    nextPageScrollTime = now + kRepeatSeconds;
                }
                if (Event.current.type == EventType.Repaint)
                    InternalRepaintEditorWindow();
            }
            return changed;
        }
    }
}

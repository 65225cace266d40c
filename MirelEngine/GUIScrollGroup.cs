namespace MirelEngine
{
    // A layout group that may be narrower or lower than its content: along an axis that scrolls
    // it asks its parent for at most 32 pixels (or the minimum its options give), and when the
    // place it gets is smaller than the content it lays the children out at the content's
    // measured minimum, keeps its own rect at the place and reports the scrollbar it needs. The
    // scroll view front end reads clientWidth and clientHeight and the two needs flags.
    internal sealed class GUIScrollGroup : GUILayoutGroup
    {
        // The scroll view's bar styles, set by the scroll view that makes the group; a bar
        // without a style takes no room.
        public GUIStyle horizontalScrollbarStyle = null;
        public GUIStyle verticalScrollbarStyle = null;
        // The content's own range, as the group measure found it before the 32-pixel request.
        public float measuredMinWidth;
        public float measuredMaxWidth;
        public float measuredMinHeight;
        public float measuredMaxHeight;
        // The size the children were laid out in.
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool allowVerticalScroll = true;
        public bool needsHorizontalScrollbar;
        // Set once a placement found the content too high for the place, cleared when it fits.
        public bool needsVerticalScrollbar;

        // The largest minimum a scrolling axis asks of its parent.
        const float kScrollingMinimum = 32;

        float horizontalBarHeight
        {
            get { return horizontalScrollbarStyle == null ? 0 : horizontalScrollbarStyle.fixedHeight + horizontalScrollbarStyle.margin.top; }
        }

        float verticalBarWidth
        {
            get { return verticalScrollbarStyle == null ? 0 : verticalScrollbarStyle.fixedWidth + verticalScrollbarStyle.margin.left; }
        }

        public override void MeasureWidth()
        {
            float savedMin = minWidth, savedMax = maxWidth;
            if (allowHorizontalScroll)
                minWidth = maxWidth = 0;
            base.MeasureWidth();
            measuredMinWidth = minWidth;
            measuredMaxWidth = maxWidth;
            if (allowHorizontalScroll)
            {
                if (minWidth > kScrollingMinimum)
                    minWidth = kScrollingMinimum;
                if (savedMin != 0)
                    minWidth = savedMin;
                if (savedMax != 0)
                {
                    maxWidth = savedMax;
                    stretchWidth = 0;
                }
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            float clientW = needsVerticalScrollbar ? width - verticalBarWidth : width;
            if (allowHorizontalScroll && clientW < measuredMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = measuredMinWidth;
                maxWidth = measuredMaxWidth;
                base.PlaceHorizontally(x, measuredMinWidth);
                rect.width = width;
                clientWidth = measuredMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                if (allowHorizontalScroll)
                {
                    minWidth = measuredMinWidth;
                    maxWidth = measuredMaxWidth;
                }
                base.PlaceHorizontally(x, clientW);
                rect.width = width;
                clientWidth = clientW;
            }
        }

        public override void MeasureHeight()
        {
            float savedMin = minHeight, savedMax = maxHeight;
            if (allowVerticalScroll)
                minHeight = maxHeight = 0;
            base.MeasureHeight();
            measuredMinHeight = minHeight;
            measuredMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float bar = horizontalBarHeight;
                minHeight += bar;
                maxHeight += bar;
            }
            if (allowVerticalScroll)
            {
                if (minHeight > kScrollingMinimum)
                    minHeight = kScrollingMinimum;
                if (savedMin != 0)
                    minHeight = savedMin;
                if (savedMax != 0)
                {
                    maxHeight = savedMax;
                    stretchHeight = 0;
                }
            }
        }

        public override void PlaceVertically(float y, float height)
        {
            float clientH = height;
            if (needsHorizontalScrollbar)
                clientH -= horizontalBarHeight;
            if (allowVerticalScroll && clientH < measuredMinHeight)
            {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    // The vertical bar takes width from the children: lay them out again in what
                    // is left (but never below the content's minimum, which scrolls instead) and
                    // measure their heights at that width. The flag is set only afterwards, so
                    // that this placement does not take the bar's width a second time.
                    clientWidth = rect.width - verticalBarWidth;
                    if (clientWidth < measuredMinWidth)
                        clientWidth = measuredMinWidth;
                    float savedWidth = rect.width;
                    PlaceHorizontally(rect.x, clientWidth);
                    MeasureHeight();
                    rect.width = savedWidth;
                }
                needsVerticalScrollbar = true;
                float savedMin = minHeight, savedMax = maxHeight;
                minHeight = measuredMinHeight;
                maxHeight = measuredMaxHeight;
                base.PlaceVertically(y, measuredMinHeight);
                minHeight = savedMin;
                maxHeight = savedMax;
                rect.height = height;
                clientHeight = measuredMinHeight;
            }
            else
            {
                needsVerticalScrollbar = false;
                if (allowVerticalScroll)
                {
                    minHeight = measuredMinHeight;
                    maxHeight = measuredMaxHeight;
                }
                base.PlaceVertically(y, clientH);
                rect.height = height;
                clientHeight = clientH;
            }
        }
    }
}

using System;
using System.Collections.Generic;
using System.Text;

namespace MirelEngine
{
    // An ordered list of layout items stacked top to bottom (vertical) or side by side, itself
    // an entry of its parent. Measuring sums the children along the stacking axis (with collapsed
    // margins: two neighbours are the larger of their facing margins apart) and takes the widest
    // across it; placing shares the space between the children's minimums and maximums and hands
    // what is left over to the stretching ones by weight. Positions on the stacking axis are
    // rounded half to even when handed to a child, while the running position stays unrounded.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public List<GUILayoutEntry> items = new List<GUILayoutEntry>();
        // The group's own margin lives in the entry's margin fields: its style's margin, or for a
        // group without a style what it hands up to its parent, its first and last children's
        // outer margins. The margin property shows them as an offset record, made on first read.
        RectOffset ownMargin;
        public bool vertical = true;
        // An area's group: its rect is where it sits, its children are placed from (0, 0).
        public bool startsAtOrigin;
        // Extra pixels between consecutive children.
        public float spacing;
        // -1 for a script's root or any inner group; a window's root carries the window's id.
        public int windowId = -1;
        // The next entry GetNext hands out.
        public int cursor;
        protected int stretchCountX = 100;
        protected int stretchCountY = 100;
        protected bool widthOptionGiven;
        protected bool heightOptionGiven;
        protected float childrenMinWidth = 100;
        protected float childrenMaxWidth = 100;
        protected float childrenMinHeight = 100;
        protected float childrenMaxHeight = 100;

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none) { }

        // Puts the group back in the state the constructor leaves it in, emptied, so that a layout
        // cache starts each Layout event's recording from its old root and areas group instead of
        // making two groups per script and event. Every field is set here as the field initialisers
        // and the constructor set it; the style last, as it sets the stretch and margins.
        internal void ResetAsNew()
        {
            minWidth = 0;
            maxWidth = 0;
            minHeight = 0;
            maxHeight = 0;
            rect = new Rect(0, 0, 0, 0);
            items.Clear();
            ownMargin = null;
            vertical = true;
            startsAtOrigin = false;
            spacing = 0;
            windowId = -1;
            cursor = 0;
            stretchCountX = 100;
            stretchCountY = 100;
            widthOptionGiven = false;
            heightOptionGiven = false;
            childrenMinWidth = 100;
            childrenMaxWidth = 100;
            childrenMinHeight = 100;
            childrenMaxHeight = 100;
            style = GUIStyle.none;
        }

        public override RectOffset margin
        {
            get
            {
                if (ownMargin == null)
                    ownMargin = new RectOffset();
                ownMargin.left = marginLeft;
                ownMargin.right = marginRight;
                ownMargin.top = marginTop;
                ownMargin.bottom = marginBottom;
                return ownMargin;
            }
        }

        // A group's margins are its own, set by AdoptStyle and by measuring.
        internal override void ReadMargins() { }

        bool hasStyle { get { return !ReferenceEquals(style, GUIStyle.none); } }

        public override void ApplyLayoutOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyLayoutOptions(options);
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.FixedWidth:
                    case GUILayoutOption.Type.MinWidth:
                    case GUILayoutOption.Type.MaxWidth:
                        widthOptionGiven = true;
                        break;
                    case GUILayoutOption.Type.FixedHeight:
                    case GUILayoutOption.Type.MinHeight:
                    case GUILayoutOption.Type.MaxHeight:
                        heightOptionGiven = true;
                        break;
                    case GUILayoutOption.Type.Spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        protected override void AdoptStyle(GUIStyle style)
        {
            GUIStyleLayoutMetrics m;
            style.GetLayoutMetrics(out m);
            AdoptMetrics(style, ref m);
            marginLeft = m.marginLeft;
            marginRight = m.marginRight;
            marginTop = m.marginTop;
            marginBottom = m.marginBottom;
        }

        public void ResetCursor() { cursor = 0; }

        // The next recorded entry. Asking past the last one means OnGUI made more layout calls
        // than on the Layout event; the group stays as it was.
        public GUILayoutEntry GetNext()
        {
            if (cursor < items.Count)
                return items[cursor++];
            throw new ArgumentException("Getting control " + cursor + "'s position in a group with only " + items.Count +
                                        " controls when doing " + Event.current.rawType +
                                        ": OnGUI must make the same layout calls on every event of a frame as on its Layout event");
        }

        public void Add(GUILayoutEntry entry) { items.Add(entry); }

        public override void MeasureWidth()
        {
            RectOffset padding = style.padding;
            if (items.Count == 0)
            {
                // An empty group is its padding: options, fixed sizes and stretch do not apply.
                maxWidth = minWidth = padding.horizontal;
                return;
            }
            double childrenMin = 0, childrenMax = 0;
            int stretchCount = 0;
            int outerLeft = 0, outerRight = 0;
            bool first = true;
            if (vertical)
            {
                // Across the stack: the widest child with its own margins, less the margins that
                // every child has at least (those are the group's own).
                foreach (GUILayoutEntry child in items)
                {
                    child.MeasureWidth();
                    child.ReadMargins();
                    if (!child.isSpace)
                    {
                        int left = child.marginLeft, right = child.marginRight;
                        if (first)
                        {
                            outerLeft = left;
                            outerRight = right;
                            first = false;
                        }
                        else
                        {
                            outerLeft = Math.Min(left, outerLeft);
                            outerRight = Math.Min(right, outerRight);
                        }
                        childrenMin = Math.Max((double)child.minWidth + left + right, childrenMin);
                        childrenMax = Math.Max((double)child.maxWidth + left + right, childrenMax);
                    }
                    stretchCount += child.stretchWidth;
                }
                childrenMin -= outerLeft + outerRight;
                childrenMax -= outerLeft + outerRight;
            }
            else
            {
                int lastRight = 0;
                foreach (GUILayoutEntry child in items)
                {
                    child.MeasureWidth();
                    child.ReadMargins();
                    if (!child.isSpace)
                    {
                        int gap;
                        if (first)
                        {
                            gap = 0;
                            first = false;
                        }
                        else
                            gap = Math.Max(lastRight, child.marginLeft);
                        childrenMin += (double)child.minWidth + spacing + gap;
                        childrenMax += (double)child.maxWidth + spacing + gap;
                        lastRight = child.marginRight;
                    }
                    else
                    {
                        childrenMin += child.minWidth;
                        childrenMax += child.maxWidth;
                    }
                    stretchCount += child.stretchWidth;
                }
                childrenMin -= spacing;
                childrenMax -= spacing;
                outerLeft = items[0].marginLeft;
                outerRight = lastRight;
            }
            childrenMinWidth = (float)childrenMin;
            childrenMaxWidth = (float)childrenMax;
            stretchCountX = stretchCount;

            // A group with a look keeps its children's outer margins inside as padding; one
            // without hands them to its parent. The height options decide here too: a
            // style-less group sized by them keeps its margins inside like a styled one.
            int padLeft = 0, padRight = 0;
            if (hasStyle || heightOptionGiven)
            {
                padLeft = Math.Max(padding.left, outerLeft);
                padRight = Math.Max(padding.right, outerRight);
            }
            else
            {
                marginLeft = outerLeft;
                marginRight = outerRight;
            }

            minWidth = (float)Math.Max(minWidth, (double)childrenMinWidth + padLeft + padRight);
            if (maxWidth == 0)
            {
                stretchWidth += stretchCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = (float)((double)childrenMaxWidth + padLeft + padRight);
            }
            else
                stretchWidth = 0;
            maxWidth = Math.Max(maxWidth, minWidth);
            float fixedWidth = style.fixedWidth;
            if (fixedWidth != 0)
            {
                maxWidth = minWidth = fixedWidth;
                stretchWidth = 0;
            }
        }

        public override void MeasureHeight()
        {
            RectOffset padding = style.padding;
            if (items.Count == 0)
            {
                maxHeight = minHeight = padding.vertical;
                return;
            }
            double childrenMin = 0, childrenMax = 0;
            int stretchCount = 0;
            int outerTop = 0, outerBottom = 0;
            bool first = true;
            if (vertical)
            {
                int lastBottom = 0;
                foreach (GUILayoutEntry child in items)
                {
                    child.MeasureHeight();
                    if (!child.isSpace)
                    {
                        int gap;
                        if (first)
                        {
                            gap = 0;
                            first = false;
                        }
                        else
                            gap = Math.Max(lastBottom, child.marginTop);
                        childrenMin += (double)child.minHeight + spacing + gap;
                        childrenMax += (double)child.maxHeight + spacing + gap;
                        lastBottom = child.marginBottom;
                    }
                    else
                    {
                        childrenMin += child.minHeight;
                        childrenMax += child.maxHeight;
                    }
                    stretchCount += child.stretchHeight;
                }
                childrenMin -= spacing;
                childrenMax -= spacing;
                outerTop = items[0].marginTop;
                outerBottom = lastBottom;
            }
            else
            {
                // Across a row the children's vertical margins do not enter the height.
                foreach (GUILayoutEntry child in items)
                {
                    child.MeasureHeight();
                    if (!child.isSpace)
                    {
                        int top = child.marginTop, bottom = child.marginBottom;
                        if (first)
                        {
                            outerTop = top;
                            outerBottom = bottom;
                            first = false;
                        }
                        else
                        {
                            outerTop = Math.Min(top, outerTop);
                            outerBottom = Math.Min(bottom, outerBottom);
                        }
                        childrenMin = Math.Max(child.minHeight, childrenMin);
                        childrenMax = Math.Max(child.maxHeight, childrenMax);
                    }
                    stretchCount += child.stretchHeight;
                }
            }
            childrenMinHeight = (float)childrenMin;
            childrenMaxHeight = (float)childrenMax;
            stretchCountY = stretchCount;

            int padTop = 0, padBottom = 0;
            if (hasStyle || widthOptionGiven)
            {
                padTop = Math.Max(padding.top, outerTop);
                padBottom = Math.Max(padding.bottom, outerBottom);
            }
            else
            {
                marginTop = outerTop;
                marginBottom = outerBottom;
            }

            minHeight = (float)Math.Max(minHeight, (double)childrenMinHeight + padTop + padBottom);
            if (maxHeight == 0)
            {
                stretchHeight += stretchCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = (float)((double)childrenMaxHeight + padTop + padBottom);
            }
            else
                stretchHeight = 0;
            maxHeight = Math.Max(maxHeight, minHeight);
            float fixedHeight = style.fixedHeight;
            if (fixedHeight != 0)
            {
                maxHeight = minHeight = fixedHeight;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            if (startsAtOrigin)
                x = 0;
            RectOffset padding = style.padding;
            bool styled = hasStyle;
            if (vertical)
            {
                // Across the stack every child spans the width, inside its margins; no rounding.
                if (styled)
                {
                    int padLeft = padding.left, padRight = padding.right;
                    foreach (GUILayoutEntry child in items)
                    {
                        float left = Math.Max(child.marginLeft, padLeft);
                        float childX = x + left;
                        float childWidth = (float)((double)width - Math.Max(child.marginRight, padRight) - left);
                        PlaceAcross(child, childX, childWidth, true);
                    }
                }
                else
                {
                    double baseX = (double)x - marginLeft;
                    double baseWidth = (double)width + (marginLeft + marginRight);
                    foreach (GUILayoutEntry child in items)
                    {
                        PlaceAcross(child, (float)(baseX + child.marginLeft), (float)(baseWidth - (child.marginLeft + child.marginRight)), true);
                    }
                }
                return;
            }

            double position = x, room = width;
            if (styled)
            {
                int padLeft = padding.left, padRight = padding.right;
                if (items.Count > 0)
                {
                    padLeft = Math.Max(padLeft, items[0].marginLeft);
                    padRight = Math.Max(padRight, items[items.Count - 1].marginRight);
                }
                position += padLeft;
                room -= padLeft + padRight;
            }
            double available = room - (double)spacing * (items.Count - 1);
            double t = ShareOfRange(available, childrenMinWidth, childrenMaxWidth);
            double extra = 0;
            if (available > childrenMaxWidth && stretchCountX > 0)
                extra = (available - childrenMaxWidth) / stretchCountX;
            int lastRight = 0;
            bool first = true;
            foreach (GUILayoutEntry child in items)
            {
                double size = child.minWidth + ((double)child.maxWidth - child.minWidth) * t + extra * child.stretchWidth;
                if (!child.isSpace)
                {
                    int gap = first ? 0 : child.marginLeft;
                    first = false;
                    position += Math.Max(lastRight, gap);
                    lastRight = child.marginRight;
                }
                child.PlaceHorizontally((float)Math.Round(position), (float)Math.Round(size));
                position += size + spacing;
            }
        }

        public override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            if (items.Count == 0)
                return;
            if (startsAtOrigin)
                y = 0;
            RectOffset padding = style.padding;
            bool styled = hasStyle;
            if (!vertical)
            {
                if (styled)
                {
                    int padTop = padding.top, padBottom = padding.bottom;
                    foreach (GUILayoutEntry child in items)
                    {
                        float top = Math.Max(child.marginTop, padTop);
                        float childY = y + top;
                        float childHeight = (float)((double)height - Math.Max(child.marginBottom, padBottom) - top);
                        PlaceAcross(child, childY, childHeight, false);
                    }
                }
                else
                {
                    double baseY = (double)y - marginTop;
                    double baseHeight = (double)height + (marginTop + marginBottom);
                    foreach (GUILayoutEntry child in items)
                    {
                        PlaceAcross(child, (float)(baseY + child.marginTop), (float)(baseHeight - (child.marginTop + child.marginBottom)), false);
                    }
                }
                return;
            }

            double position = y, room = height;
            if (styled)
            {
                int padTop = Math.Max(padding.top, items[0].marginTop);
                int padBottom = Math.Max(padding.bottom, items[items.Count - 1].marginBottom);
                position += padTop;
                room -= padTop + padBottom;
            }
            double available = room - (double)spacing * (items.Count - 1);
            double t = ShareOfRange(available, childrenMinHeight, childrenMaxHeight);
            double extra = 0;
            if (available > childrenMaxHeight && stretchCountY > 0)
                extra = (available - childrenMaxHeight) / stretchCountY;
            int lastBottom = 0;
            bool first = true;
            foreach (GUILayoutEntry child in items)
            {
                double size = child.minHeight + ((double)child.maxHeight - child.minHeight) * t + extra * child.stretchHeight;
                if (!child.isSpace)
                {
                    int gap = first ? 0 : child.marginTop;
                    first = false;
                    position += Math.Max(lastBottom, gap);
                    lastBottom = child.marginBottom;
                }
                child.PlaceVertically((float)Math.Round(position), (float)Math.Round(size));
                position += size + spacing;
            }
        }

        // Where the available room lies between the summed minimum (0) and maximum (1); a room
        // below the minimum (the children overflow) or a negative one gives 0.
        static double ShareOfRange(double available, float min, float max)
        {
            if (min == max)
                return 0;
            return Mathf.Clamp((float)((available - min) / ((double)max - min)), 0, 1);
        }

        // A child across the stacking axis: the whole span if it stretches, else the span
        // clamped to its own range.
        static void PlaceAcross(GUILayoutEntry child, float position, float span, bool horizontal)
        {
            if (horizontal)
                child.PlaceHorizontally(position, child.stretchWidth != 0 ? span : Mathf.Clamp(span, child.minWidth, child.maxWidth));
            else
                child.PlaceVertically(position, child.stretchHeight != 0 ? span : Mathf.Clamp(span, child.minHeight, child.maxHeight));
        }

        public override string ToString()
        {
            var text = new StringBuilder();
            text.Append(base.ToString()).Append(" {").Append(childrenMinHeight).Append(" children:");
            debugIndent += 4;
            foreach (GUILayoutEntry child in items)
                text.Append('\n').Append(child.ToString());
            text.Append('\n');
            debugIndent -= 4;
            AppendIndent(text);
            text.Append('}');
            return text.ToString();
        }
    }
}

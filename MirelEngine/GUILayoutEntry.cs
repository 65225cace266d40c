using System;
using System.Text;

namespace MirelEngine
{
    // One automatically laid out control: its size range and stretch weights, measured on the
    // Layout event, and the rect the layout pass placed it at, which the following events of the
    // frame read back. The base of groups, word-wrapped entries and scroll groups; made only by
    // GUILayoutUtility.
    internal class GUILayoutEntry
    {
        // Never null once constructed.
        internal GUIStyle m_Style;
        // Pixels. A maximum of 0 is "not given" for groups and word-wrapped entries.
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        // (0, 0, 0, 0) until the layout pass places the entry.
        public Rect rect = new Rect(0, 0, 0, 0);
        // Stretch weights: 0 does not stretch; a group adds its children's weights to its own.
        public int stretchWidth;
        public int stretchHeight;

        // The margins measuring and placing use: an entry's are its style's, read once per layout
        // pass by its group (ReadMargins) rather than through the native style for every side at
        // every step; a group's are its own margin.
        internal int marginLeft, marginRight, marginTop, marginBottom;

        // Indentation of ToString's nested lines.
        internal static int debugIndent = 0;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            if (style == null)
                style = GUIStyle.none;
            this.style = style;
        }

        // The layout front end's form: a null style is the caller's error and fails in AdoptStyle.
        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style;
            ApplyLayoutOptions(options);
        }

        // The layout front end's form with the style's layout values already read.
        internal GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                GUILayoutOption[] options, ref GUIStyleLayoutMetrics metrics)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            AdoptMetrics(style, ref metrics);
            ApplyLayoutOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                AdoptStyle(value);
            }
        }

        public virtual RectOffset margin { get { return style.margin; } }

        // Called by the group before it first reads the margins in a layout pass.
        internal virtual void ReadMargins()
        {
            GUIStyleLayoutMetrics m;
            m_Style.GetLayoutMetrics(out m);
            marginLeft = m.marginLeft;
            marginRight = m.marginRight;
            marginTop = m.marginTop;
            marginBottom = m.marginBottom;
        }

        // Whether the entry is a space: it adds its size but takes part in no margin or spacing rule.
        internal bool isSpace { get { return m_Style != null && ReferenceEquals(m_Style, GUILayoutUtility.s_SpaceStyle); } }

        // The comparisons are ordered ones, so a NaN value never triggers the "keep min <= max"
        // clauses. Unboxing a value of the wrong type raises the invalid-cast error; the options
        // before it stay applied.
        public virtual void ApplyLayoutOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.FixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.FixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.MinWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case GUILayoutOption.Type.MaxWidth:
                        maxWidth = (float)option.value;
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.MinHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case GUILayoutOption.Type.MaxHeight:
                        maxHeight = (float)option.value;
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.StretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUILayoutOption.Type.StretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        // A fixed size in the style wins over its stretch flag.
        protected virtual void AdoptStyle(GUIStyle style)
        {
            GUIStyleLayoutMetrics m;
            style.GetLayoutMetrics(out m);
            AdoptMetrics(style, ref m);
        }

        // AdoptStyle with the style's layout values already read.
        internal void AdoptMetrics(GUIStyle style, ref GUIStyleLayoutMetrics m)
        {
            stretchWidth = m.fixedWidth == 0 && m.stretchWidth != 0 ? 1 : 0;
            stretchHeight = m.fixedHeight == 0 && m.stretchHeight != 0 ? 1 : 0;
            m_Style = style;
        }

        public virtual void PlaceVertically(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void PlaceHorizontally(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void MeasureHeight() { }

        public virtual void MeasureWidth() { }

        public override string ToString()
        {
            var text = new StringBuilder();
            AppendIndent(text);
            text.Append(m_Style != null ? m_Style.name : "<null style>");
            text.Append(' ').Append(GetType().Name);
            text.Append(" x ").Append(rect.x).Append('-').Append(rect.x + rect.width);
            text.Append(" y ").Append(rect.y).Append('-').Append(rect.y + rect.height);
            text.Append("   width ").Append(minWidth).Append('-').Append(maxWidth);
            if (stretchWidth != 0)
                text.Append("+");
            text.Append(", height ").Append(minHeight).Append('-').Append(maxHeight);
            if (stretchHeight != 0)
                text.Append("+");
            return text.ToString();
        }

        internal static void AppendIndent(StringBuilder text)
        {
            for (int i = 0; i < debugIndent; i++)
                text.Append(' ');
        }
    }
}

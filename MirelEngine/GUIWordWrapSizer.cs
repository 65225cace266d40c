namespace MirelEngine
{
    // A layout entry for content whose style wraps words: its width range comes from the text's
    // widest word and its unwrapped width, and its height from the width it was placed at, which
    // is why the layout pass measures heights only after placing widths. A fixed or minimum and
    // maximum height given as options stay as given.
    internal sealed class GUIWordWrapSizer : GUILayoutEntry
    {
        // A copy: the caller's content is usually a shared temporary that the next control reuses.
        readonly GUIContent content;
        // The heights the options left (0 when not given).
        readonly float optionMinHeight;
        readonly float optionMaxHeight;

        public GUIWordWrapSizer(GUIStyle style, GUIContent content, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            this.content = new GUIContent(content);
            ApplyLayoutOptions(options);
            optionMinHeight = minHeight;
            optionMaxHeight = maxHeight;
        }

        public override void MeasureWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float min, max;
            style.CalcMinMaxWidth(content, out min, out max);
            if (minWidth == 0)
                minWidth = min;
            if (maxWidth == 0)
                maxWidth = max;
        }

        public override void MeasureHeight()
        {
            if (optionMinHeight != 0 && optionMaxHeight != 0)
                return;
            float height = style.CalcHeight(content, rect.width);
            minHeight = optionMinHeight == 0 ? height : optionMinHeight;
            maxHeight = optionMaxHeight == 0 ? height : optionMaxHeight;
        }
    }
}

namespace MirelEngine
{
    // Controls without a rectangle: each asks the automatic layout for its place, which is a
    // placeholder on the Layout event (when the control is only recorded) and the placed rect on
    // every later event of the frame. OnGUI must make the same calls in the same order on every
    // event. Groups opened here stack their contents vertically.
    public static class GUILayout
    {
        public static void Label(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUIStyle style = GUI.skin.label;
            Rect rect = GUILayoutUtility.GetLayoutRect(content, style, options);
            GUI.Label(rect, content, style);
        }

        // True on the event that completes a click.
        public static bool Button(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUIStyle style = GUI.skin.button;
            Rect rect = GUILayoutUtility.GetLayoutRect(content, style, options);
            return GUI.Button(rect, content, style);
        }

        public static void BeginVertical(params GUILayoutOption[] options)
        {
            BeginVertical(GUIContent.none, GUIStyle.none, options);
        }

        // A group with a style draws it as the group's background (the placeholder rect on the
        // Layout event); the content alone draws nothing.
        public static void BeginVertical(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutGroup(style, options, typeof(GUILayoutGroup));
            g.vertical = true;
            if (!ReferenceEquals(style, GUIStyle.none))
                GUI.Box(g.rect, content, style);
        }

        public static void EndVertical()
        {
            GUILayoutUtility.EndLayoutGroup();
        }

        public static void BeginArea(Rect screenRect)
        {
            BeginArea(screenRect, GUIContent.none, GUIStyle.none);
        }

        // An area lays its contents out in screenRect, independently of the script's other
        // controls, in its own coordinate space: its first child sits at (0, 0).
        public static void BeginArea(Rect screenRect, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            GUILayoutGroup g = GUILayoutUtility.BeginLayoutArea(style, typeof(GUILayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                g.startsAtOrigin = true;
                g.minWidth = g.maxWidth = screenRect.width;
                g.minHeight = g.maxHeight = screenRect.height;
                // The corner moves to the area's while the far edges stay; the layout pass then
                // gives the group its width and height.
                g.rect = Rect.MinMaxRect(screenRect.x, screenRect.y, g.rect.xMax, g.rect.yMax);
            }
            GUI.BeginGroup(g.rect, content, style);
        }

        // Undoes exactly what BeginArea did on every event, the Used event included (where
        // BeginArea also pushes a layout group and a GUI clip), so both stacks stay balanced.
        public static void EndArea()
        {
            GUIUtility.CheckOnGUI();
            GUILayoutUtility.EndLayoutGroup();
            GUI.EndGroup();
        }

        public static GUILayoutOption Width(float width)
        {
            return new GUILayoutOption(GUILayoutOption.Type.FixedWidth, width);
        }

        public static GUILayoutOption Height(float height)
        {
            return new GUILayoutOption(GUILayoutOption.Type.FixedHeight, height);
        }
    }
}

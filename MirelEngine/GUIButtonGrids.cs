namespace MirelEngine
{
    // Button grids: a set of buttons of which at most one is selected. The toolbar is one row whose
    // first, middle and last buttons may have styles of their own (the style's name followed by
    // "first", "middle" and "last"); the selection grid has rows of a given number of columns and
    // one style. A press anywhere in the grid takes the pointer; the release selects the button
    // nearest to it.
    public static partial class GUI
    {
        internal const string kFirstPartSuffix = "first";
        internal const string kMiddlePartSuffix = "middle";
        internal const string kLastPartSuffix = "last";
        const float kNoNearestButton = 10000000f;

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.Temp(texts), skin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.Temp(images), skin.button); }
        public static int Toolbar(Rect position, int selected, GUIContent[] content) { return Toolbar(position, selected, content, skin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.Temp(images), style); }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            FindStyles(ref style, out first, out middle, out last, kFirstPartSuffix, kMiddlePartSuffix, kLastPartSuffix);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, null); }
        public static int SelectionGrid(Rect position, int selected, GUIContent[] content, int xCount) { return SelectionGrid(position, selected, content, xCount, null); }
        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(texts), xCount, style); }
        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style) { return SelectionGrid(position, selected, GUIContent.Temp(images), xCount, style); }

        public static int SelectionGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style)
        {
            if (style == null)
                style = skin.button;
            return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
        }

        internal static void FindStyles(ref GUIStyle style, out GUIStyle firstStyle, out GUIStyle midStyle, out GUIStyle lastStyle,
                                        string first, string mid, string last)
        {
            if (style == null)
                style = skin.button;
            string baseName = style.name;
            GUISkin current = skin;
            midStyle = current.FindStyle(baseName + mid) ?? style;
            firstStyle = current.FindStyle(baseName + first) ?? midStyle;
            lastStyle = current.FindStyle(baseName + last) ?? midStyle;
        }

        // The room between the buttons of one row: collapsed margins of neighbouring parts.
        internal static int CalcTotalHorizSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            if (xCount < 2)
                return 0;
            if (xCount == 2)
                return Mathf.Max(firstStyle.margin.right, lastStyle.margin.left);
            int inner = Mathf.Max(midStyle.margin.left, midStyle.margin.right);
            return Mathf.Max(firstStyle.margin.right, midStyle.margin.left) + Mathf.Max(midStyle.margin.right, lastStyle.margin.left) +
                   inner * (xCount - 3);
        }

        // The buttons' rects, row by row; left and right edges are whole numbers.
        internal static Rect[] CalcMouseRects(Rect position, int count, int xCount, float elemWidth, float elemHeight,
                                              GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle, bool addBorders)
        {
            Rect[] rects = new Rect[count];
            float x = position.x;
            float y = position.y;
            int column = 0;
            GUIStyle currentStyle = count > 1 ? firstStyle : style;
            int rowGap = Mathf.Max(style.margin.top, style.margin.bottom);
            for (int i = 0; i < count; ++i)
            {
                Rect r = new Rect(x, y, elemWidth, elemHeight);
                if (addBorders)
                    r = currentStyle.margin.Add(r);
                float left = Mathf.Round(r.x);
                r.width = Mathf.Round(r.x + r.width) - left;
                r.x = left;
                rects[i] = r;
                GUIStyle nextStyle = i == count - 2 ? lastStyle : midStyle;
                x += elemWidth + Mathf.Max(currentStyle.margin.right, nextStyle.margin.left);
                if (++column >= xCount)
                {
                    column = 0;
                    y += elemHeight + rowGap;
                    x = position.x;
                }
            }
            return rects;
        }

        // The first rect holding the point; else, with findNearest, the nearest (earliest on ties);
        // else -1.
        internal static int GetButtonGridMouseSelection(Rect[] buttonRects, Vector2 mousePos, bool findNearest)
        {
            for (int i = 0; i < buttonRects.Length; ++i)
                if (buttonRects[i].Contains(mousePos))
                    return i;
            if (!findNearest)
                return -1;
            float best = kNoNearestButton;
            int bestIndex = -1;
            for (int i = 0; i < buttonRects.Length; ++i)
            {
                Rect r = buttonRects[i];
                Vector2 clamped = new Vector2(Mathf.Clamp(mousePos.x, r.xMin, r.xMax), Mathf.Clamp(mousePos.y, r.yMin, r.yMax));
                float distance = (mousePos - clamped).sqrMagnitude;
                if (distance < best)
                {
                    bestIndex = i;
                    best = distance;
                }
            }
            return bestIndex;
        }

        static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, GUIStyle style,
                                GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            GUIUtility.CheckOnGUI();
            int count = contents.Length;
            if (count == 0)
                return selected;
            if (xCount <= 0)
            {
                Debug.LogWarning("A button grid needs at least one column; it shows nothing");
                return selected;
            }
            int id = GUIUtility.GetControlID(s_ButtonGridHash, FocusType.Native, position);
            int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
            float totalHorizSpacing = CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle);
            float totalVerticalSpacing = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float elemWidth = (position.width - totalHorizSpacing) / xCount;
            float elemHeight = (position.height - totalVerticalSpacing) / rows;
            if (style.fixedWidth != 0)
                elemWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                elemHeight = style.fixedHeight;

            Event current = Event.current;
            switch (current.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(current.mousePosition) &&
                        GetButtonGridMouseSelection(CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle,
                                                                   midStyle, lastStyle, false),
                                                    current.mousePosition, true) != -1)
                    {
                        GUIUtility.hotControl = id;
                        current.Use();
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        current.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return selected;
                    GUIUtility.hotControl = 0;
                    current.Use();
                    changed = true;
                    return GetButtonGridMouseSelection(CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style, firstStyle,
                                                                      midStyle, lastStyle, false),
                                                       current.mousePosition, true);
                case EventType.Repaint:
                    DrawButtonGrid(position, selected, contents, xCount, elemWidth, elemHeight, style, firstStyle, midStyle,
                                   lastStyle, id);
                    return selected;
                default:
                    return selected;
            }
        }

        static void DrawButtonGrid(Rect position, int selected, GUIContent[] contents, int xCount, float elemWidth, float elemHeight,
                                   GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle, int id)
        {
            int count = contents.Length;
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
            Rect local = new Rect(0, 0, position.width, position.height);
            Rect[] rects = CalcMouseRects(local, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
            Vector2 pointer = Event.current.mousePosition;
            int hot = GUIUtility.hotControl;
            int hover = GetButtonGridMouseSelection(rects, pointer, hot == id);
            if (local.Contains(pointer))
                GUIUtility.mouseUsed = true;
            bool isEnabled = enabled;
            GUIStyle selectedStyle = null;
            for (int i = 0; i < count; ++i)
            {
                GUIStyle part = count == 1 ? style : i == 0 ? firstStyle : i == count - 1 ? lastStyle : midStyle;
                if (i == selected)
                {
                    selectedStyle = part;
                    continue;
                }
                bool isHover = i == hover && (isEnabled || hot == id) && (hot == id || hot == 0);
                part.Draw(rects[i], contents[i], isHover, hot == id && isEnabled, false, false);
            }
            if (selected >= 0 && selected < count)
            {
                bool isHover = selected == hover && (isEnabled || hot == id) && (hot == id || hot == 0);
                selectedStyle.Draw(rects[selected], contents[selected], isHover, hot == id && isEnabled, true, false);
            }
            GUIClip.Pop();
        }
    }
}

using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // A font, one style per kind of control, any number of named custom styles and the
    // text-editing settings: the whole look of a GUI. Lookups by name go through a cache that
    // ignores case, built on the first lookup and rebuilt by Apply.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box;
        [SerializeField] GUIStyle m_button;
        [SerializeField] GUIStyle m_toggle;
        [SerializeField] GUIStyle m_label;
        [SerializeField] GUIStyle m_textField;
        [SerializeField] GUIStyle m_textArea;
        [SerializeField] GUIStyle m_window;
        [SerializeField] GUIStyle m_horizontalSlider;
        [SerializeField] GUIStyle m_horizontalSliderThumb;
        [SerializeField] GUIStyle m_verticalSlider;
        [SerializeField] GUIStyle m_verticalSliderThumb;
        [SerializeField] GUIStyle m_horizontalScrollbar;
        [SerializeField] GUIStyle m_horizontalScrollbarThumb;
        [SerializeField] GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField] GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField] GUIStyle m_verticalScrollbar;
        [SerializeField] GUIStyle m_verticalScrollbarThumb;
        [SerializeField] GUIStyle m_verticalScrollbarUpButton;
        [SerializeField] GUIStyle m_verticalScrollbarDownButton;
        [SerializeField] GUIStyle m_ScrollView;
        [SerializeField] internal GUIStyle[] m_CustomStyles;
        [SerializeField] GUISettings m_Settings = new GUISettings();

        // The suffixes of a scrollbar's part styles: a scrollbar drawn with the style "x" finds
        // its parts under "x" + suffix.
        internal const string kThumbSuffix = "thumb";
        internal const string kLeftButtonSuffix = "leftbutton";
        internal const string kRightButtonSuffix = "rightbutton";
        internal const string kUpButtonSuffix = "upbutton";
        internal const string kDownButtonSuffix = "downbutton";

        Dictionary<string, GUIStyle> m_Styles;

        // The part styles last found for one horizontal and one vertical scrollbar style, so that
        // a scroll view drawn on every GUI event does not build three names and look each up
        // again. An entry holds while the style keeps its name and the lookup table is the same.
        sealed class ScrollbarParts
        {
            internal GUIStyle style;
            internal string name;
            internal Dictionary<string, GUIStyle> table;
            internal GUIStyle thumb, first, second;
        }
        ScrollbarParts m_HorizontalParts, m_VerticalParts;

        static GUIStyle s_Error;
        internal static GUISkin current;

        public delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                Apply();
            }
        }

        public GUIStyle box { get { return m_box; } }
        public GUIStyle button { get { return m_button; } }
        public GUIStyle toggle { get { return m_toggle; } }
        public GUIStyle label { get { return m_label; } }
        public GUIStyle textField { get { return m_textField; } }
        public GUIStyle textArea { get { return m_textArea; } }
        public GUIStyle window { get { return m_window; } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } }
        public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } }
        public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } }
        public GUIStyle scrollView { get { return m_ScrollView; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } }
        public GUISettings settings { get { return m_Settings; } }

        // What GetStyle answers for a missing name: red text that stretches in height.
        internal static GUIStyle error
        {
            get
            {
                if (s_Error == null)
                    s_Error = new GUIStyle();
                return s_Error;
            }
        }

        internal void Apply()
        {
            if (m_CustomStyles == null)
                Debug.Log("custom styles is null");
            BuildStyleCache();
        }

        void BuildStyleCache()
        {
            if (m_box == null) m_box = new GUIStyle();
            if (m_button == null) m_button = new GUIStyle();
            if (m_toggle == null) m_toggle = new GUIStyle();
            if (m_label == null) m_label = new GUIStyle();
            if (m_window == null) m_window = new GUIStyle();
            if (m_textField == null) m_textField = new GUIStyle();
            if (m_textArea == null) m_textArea = new GUIStyle();
            if (m_horizontalSlider == null) m_horizontalSlider = new GUIStyle();
            if (m_horizontalSliderThumb == null) m_horizontalSliderThumb = new GUIStyle();
            if (m_verticalSlider == null) m_verticalSlider = new GUIStyle();
            if (m_verticalSliderThumb == null) m_verticalSliderThumb = new GUIStyle();
            if (m_horizontalScrollbar == null) m_horizontalScrollbar = new GUIStyle();
            if (m_horizontalScrollbarThumb == null) m_horizontalScrollbarThumb = new GUIStyle();
            if (m_horizontalScrollbarLeftButton == null) m_horizontalScrollbarLeftButton = new GUIStyle();
            if (m_horizontalScrollbarRightButton == null) m_horizontalScrollbarRightButton = new GUIStyle();
            if (m_verticalScrollbar == null) m_verticalScrollbar = new GUIStyle();
            if (m_verticalScrollbarThumb == null) m_verticalScrollbarThumb = new GUIStyle();
            if (m_verticalScrollbarUpButton == null) m_verticalScrollbarUpButton = new GUIStyle();
            if (m_verticalScrollbarDownButton == null) m_verticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();

            m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            Enter("box", m_box);
            Enter("button", m_button);
            Enter("toggle", m_toggle);
            Enter("label", m_label);
            Enter("window", m_window);
            Enter("textfield", m_textField);
            Enter("textarea", m_textArea);
            Enter("horizontalslider", m_horizontalSlider);
            Enter("horizontalsliderthumb", m_horizontalSliderThumb);
            Enter("verticalslider", m_verticalSlider);
            Enter("verticalsliderthumb", m_verticalSliderThumb);
            Enter("horizontalscrollbar", m_horizontalScrollbar);
            Enter("horizontalscrollbar" + kThumbSuffix, m_horizontalScrollbarThumb);
            Enter("horizontalscrollbar" + kLeftButtonSuffix, m_horizontalScrollbarLeftButton);
            Enter("horizontalscrollbar" + kRightButtonSuffix, m_horizontalScrollbarRightButton);
            Enter("verticalscrollbar", m_verticalScrollbar);
            Enter("verticalscrollbar" + kThumbSuffix, m_verticalScrollbarThumb);
            Enter("verticalscrollbar" + kUpButtonSuffix, m_verticalScrollbarUpButton);
            Enter("verticalscrollbar" + kDownButtonSuffix, m_verticalScrollbarDownButton);
            Enter("scrollview", m_ScrollView);
            foreach (string key in new List<string>(m_Styles.Keys))
                m_Styles[key].name = key;
            if (m_CustomStyles != null)
                foreach (GUIStyle style in m_CustomStyles)
                    if (style != null)
                        Enter(style.name, style);
            error.stretchHeight = true;
            error.normal.textColor = Color.red;
        }

        // A later entry of the same name (ignoring case) replaces the earlier one, built-in or custom.
        void Enter(string key, GUIStyle style)
        {
            m_Styles[key] = style;
        }

        // The style of that name (ignoring case), or null.
        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("GUISkin is NULL");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle style;
            return styleName != null && m_Styles.TryGetValue(styleName, out style) ? style : null;
        }

        // The thumb and the two buttons of a scrollbar drawn with the style: GetStyle of its name
        // with the thumb suffix and the left and right (or up and down) button suffixes.
        internal void GetScrollbarParts(GUIStyle style, bool horizontal, out GUIStyle thumb, out GUIStyle first,
                                        out GUIStyle second)
        {
            string name = style.name;
            ScrollbarParts parts = horizontal ? m_HorizontalParts : m_VerticalParts;
            if (parts != null && ReferenceEquals(parts.style, style) && ReferenceEquals(parts.table, m_Styles) &&
                string.Equals(parts.name, name, StringComparison.Ordinal) && this != null)
            {
                thumb = parts.thumb;
                first = parts.first;
                second = parts.second;
                return;
            }
            thumb = GetStyle(name + kThumbSuffix);
            first = GetStyle(name + (horizontal ? kLeftButtonSuffix : kUpButtonSuffix));
            second = GetStyle(name + (horizontal ? kRightButtonSuffix : kDownButtonSuffix));
            // A missing part (or a destroyed skin) warns on every lookup, so only a full set found
            // in a live skin's table is kept.
            GUIStyle missing = error;
            if (m_Styles == null || ReferenceEquals(thumb, missing) || ReferenceEquals(first, missing) ||
                ReferenceEquals(second, missing))
                return;
            if (parts == null)
            {
                parts = new ScrollbarParts();
                if (horizontal)
                    m_HorizontalParts = parts;
                else
                    m_VerticalParts = parts;
            }
            parts.style = style;
            parts.name = name;
            parts.table = m_Styles;
            parts.thumb = thumb;
            parts.first = first;
            parts.second = second;
        }

        // Never null: a missing name gives the error style after a warning.
        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Event current = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " +
                             (current != null ? current.type.ToString() : "<called outside OnGUI>"));
            return error;
        }

        public void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }
    }
}

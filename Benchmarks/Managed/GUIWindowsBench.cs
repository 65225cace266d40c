using System.Reflection;
using MirelEngine;

namespace MirelBench
{
    // The GUI windows benchmark's screen: two windows of 50 labels and 50 buttons each, and a
    // scroll view of 500 labels, in a skin of its own whose styles have the game skin's margins
    // and paddings. The texts are made once.
    public class WindowsScreen : MonoBehaviour
    {
        static GUISkin s_Skin;
        static readonly string[] s_Texts = new string[500];
        static GUI.WindowFunction s_Controls;
        Vector2 scroll;

        static GUIStyle Style(string name, int margin, int horizontalPadding, int verticalPadding)
        {
            var style = new GUIStyle();
            style.name = name;
            style.margin.left = style.margin.right = style.margin.top = style.margin.bottom = margin;
            style.padding.left = style.padding.right = horizontalPadding;
            style.padding.top = style.padding.bottom = verticalPadding;
            return style;
        }

        static GUISkin MakeSkin()
        {
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            const BindingFlags field = BindingFlags.Instance | BindingFlags.NonPublic;
            typeof(GUISkin).GetField("m_window", field).SetValue(skin, Style("window", 0, 8, 18));
            typeof(GUISkin).GetField("m_button", field).SetValue(skin, Style("button", 4, 6, 3));
            typeof(GUISkin).GetField("m_label", field).SetValue(skin, Style("label", 4, 3, 3));
            // The styles not set here (the scroll view's bars among them) are made by Apply, as
            // a skin read from data has all of its styles.
            typeof(GUISkin).GetMethod("Apply", BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic)
                .Invoke(skin, null);
            for (int i = 0; i < s_Texts.Length; i++)
                s_Texts[i] = "Crate " + i;
            s_Controls = Controls;
            return skin;
        }

        // Two columns of 50 labels and 50 buttons.
        static void Controls(int id)
        {
            for (int i = 0; i < 50; i++)
            {
                GUI.Label(new Rect(8, 20 + i * 14, 120, 14), s_Texts[i]);
                GUI.Button(new Rect(136, 20 + i * 14, 120, 14), s_Texts[50 + i]);
            }
        }

        // The screen on a game object of its own; called by the benchmark host.
        public static void Create()
        {
            new GameObject("windows bench").AddComponent<WindowsScreen>();
        }

        void OnGUI()
        {
            if (s_Skin == null)
                s_Skin = MakeSkin();
            GUI.skin = s_Skin;
            GUI.Window(1, new Rect(0, 0, 264, 740), s_Controls, "First");
            GUI.Window(2, new Rect(280, 0, 264, 740), s_Controls, "Second");
            scroll = GUI.BeginScrollView(new Rect(560, 0, 300, 740), scroll, new Rect(0, 0, 280, 500 * 14));
            for (int i = 0; i < 500; i++)
                GUI.Label(new Rect(0, i * 14, 280, 14), s_Texts[i]);
            GUI.EndScrollView();
        }
    }
}

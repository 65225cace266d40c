using System.Reflection;
using MirelEngine;

namespace MirelBench
{
    // The GUILayout benchmark's menu: in an area, a column of ten box-styled columns, each with
    // five labels and twenty buttons (200 buttons and 50 labels in all), in a skin of its own
    // whose styles have the game skin's margins and paddings. The texts are made once.
    public class LayoutMenu : MonoBehaviour
    {
        static GUISkin s_Skin;
        static readonly string[] s_Labels = new string[50];
        static readonly string[] s_Buttons = new string[200];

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
            typeof(GUISkin).GetField("m_box", field).SetValue(skin, Style("box", 4, 4, 4));
            typeof(GUISkin).GetField("m_button", field).SetValue(skin, Style("button", 4, 6, 3));
            typeof(GUISkin).GetField("m_label", field).SetValue(skin, Style("label", 4, 3, 3));
            for (int i = 0; i < s_Labels.Length; i++)
                s_Labels[i] = "Best time " + i;
            for (int i = 0; i < s_Buttons.Length; i++)
                s_Buttons[i] = "Level " + i;
            return skin;
        }

        // The menu on a game object of its own; called by the benchmark host.
        public static void Create()
        {
            new GameObject("layout bench").AddComponent<LayoutMenu>();
        }

        void OnGUI()
        {
            if (s_Skin == null)
                s_Skin = MakeSkin();
            GUI.skin = s_Skin;
            GUILayout.BeginArea(new Rect(0, 0, 1024, 768));
            GUILayout.BeginVertical();
            for (int g = 0; g < 10; g++)
            {
                GUILayout.BeginVertical(GUIContent.none, s_Skin.box);
                for (int i = 0; i < 5; i++)
                    GUILayout.Label(s_Labels[g * 5 + i]);
                for (int i = 0; i < 20; i++)
                    GUILayout.Button(s_Buttons[g * 20 + i]);
                GUILayout.EndVertical();
            }
            GUILayout.EndVertical();
            GUILayout.EndArea();
        }
    }
}

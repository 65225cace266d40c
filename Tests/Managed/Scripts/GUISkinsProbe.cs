using System;
using System.Reflection;
using MirelEngine;

namespace MirelTests
{
    // A probe of the GUISkins test scene, on a panel whose bottom is 10 pixels above the screen's
    // bottom edge: with the built-in game skin it draws a box, a label, a
    // button and a toggle; with the scene's own skin a second button and a custom "Title" label,
    // part of it cut by a group narrower than the text; on a second panel the game button drawn
    // normal, hovered, active and on, and a text area with a selection over three lines. A click on either button is
    // logged once ("GUISkinsClick name"); the toggle's changes are logged ("GUISkinsToggle value").
    // The script-facing controls come later: the probe reaches the native ones directly.
    public class GUISkinsProbe : MonoBehaviour
    {
        public GUISkin customSkin;
        bool toggled;

        static readonly Type s_GUIClip = typeof(GUI).Assembly.GetType("MirelEngine.GUIClip");
        const BindingFlags kInternal = BindingFlags.Static | BindingFlags.NonPublic;

        static IntPtr Ptr(GUIStyle style)
        {
            return (IntPtr)typeof(GUIStyle).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(style);
        }

        static object Invoke(Type type, string name, params object[] arguments)
        {
            return type.GetMethod(name, kInternal).Invoke(null, arguments);
        }

        static void Label(Rect r, string text, GUIStyle style)
        {
            Invoke(typeof(GUI), "DoLabel", r, new GUIContent(text), Ptr(style));
        }

        static bool Button(Rect r, string text, GUIStyle style)
        {
            return (bool)Invoke(typeof(GUI), "DoButton", r, new GUIContent(text), Ptr(style));
        }

        void OnGUI()
        {
            var game = (GUISkin)Invoke(typeof(GUIUtility), "Internal_LoadSkin", 0);
            if (game == null || customSkin == null)
            {
                Debug.LogError("GUISkinsProbe: a skin is missing");
                enabled = false;
                return;
            }
            // The panel sits on the bottom edge, so that input scripts find it at fixed screen rows.
            float top = Screen.height - 240;
            Event e = Event.current;
            if (e.type == EventType.Repaint)
                game.box.Draw(new Rect(10, top + 10, 300, 220), new GUIContent("Game skin"), false, false, false, false);
            Label(new Rect(20, top + 40, 280, 24), "A label in the game skin", game.label);
            if (Button(new Rect(20, top + 70, 120, 32), "Press me", game.button))
                Debug.Log("GUISkinsClick game");
            int id = GUIUtility.GetControlID(FocusType.Native);
            bool value = (bool)Invoke(typeof(GUI), "DoToggle", new Rect(20, top + 112, 140, 20), id, toggled, new GUIContent("Toggle"), Ptr(game.toggle));
            if (value != toggled)
                Debug.Log("GUISkinsToggle " + value);
            toggled = value;

            if (Button(new Rect(20, top + 150, 120, 32), "Custom", customSkin.button))
                Debug.Log("GUISkinsClick custom");
            // A second panel: the game button in its four looks, and a three-line selection.
            float left = 330;
            if (e.type == EventType.Repaint)
            {
                game.box.Draw(new Rect(left, top + 10, 300, 220), new GUIContent("States"), false, false, false, false);
                GUIStyle b = game.button;
                b.Draw(new Rect(left + 10, top + 40, 130, 30), new GUIContent("Normal"), false, false, false, false);
                b.Draw(new Rect(left + 150, top + 40, 130, 30), new GUIContent("Hover"), true, false, false, false);
                b.Draw(new Rect(left + 10, top + 80, 130, 30), new GUIContent("Active"), true, true, false, false);
                b.Draw(new Rect(left + 150, top + 80, 130, 30), new GUIContent("On"), false, false, true, false);
            }
            int field = GUIUtility.GetControlID(FocusType.Keyboard);
            GUIUtility.keyboardControl = field;
            if (e.type == EventType.Repaint)
                game.textArea.DrawWithTextSelection(new Rect(left + 10, top + 120, 120, 100),
                                                    new GUIContent("one two three four five six seven"), field, 4, 31);

            GUIStyle title = customSkin.GetStyle("Title");
            Invoke(s_GUIClip, "Push", new Rect(20, top + 190, 100, 30), Vector2.zero, Vector2.zero, false);
            Label(new Rect(0, 0, 300, 30), "Cut at the group edge", title);
            Invoke(s_GUIClip, "Pop");
        }
    }
}

using System;
using System.Collections;
using System.Reflection;
using MirelEngine;

namespace MirelTests
{
    // A probe of the GUILayout test scene: a menu laid out automatically in the built-in skin, in
    // an area at (20, 20, 300, 260): a box-styled column holding a title label of fixed height, a
    // word-wrapped text label, a row of two buttons (the first 100 wide, the second filling the
    // rest) and a button across; below it a style-less column whose content must not be drawn,
    // holding an empty label 40 high. On its second repaint it logs every rect its controls got
    // ("GUILayoutRect name x y width height", in the area's space) and the skin's wrapped height
    // of the text at the column's inner width ("GUILayoutWrap height lineHeight").
    public class GUILayoutProbe : MonoBehaviour
    {
        const string kText = "Drive the truck over the hills and bring every crate home without dropping one.";
        const BindingFlags kAny = BindingFlags.Static | BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
        static readonly Type s_Utility = typeof(GUILayout).Assembly.GetType("MirelEngine.GUILayoutUtility");
        static readonly Type s_Group = typeof(GUILayout).Assembly.GetType("MirelEngine.GUILayoutGroup");
        int repaints;
        bool logging;

        void OnGUI()
        {
            logging = Event.current.type == EventType.Repaint && ++repaints == 2;
            GUILayout.BeginArea(new Rect(20, 20, 300, 260));
            GUILayout.BeginVertical(GUIContent.none, GUI.skin.box);
            LogGroup("column");
            GUILayout.Label("Mirel Trucks", GUILayout.Height(24));
            LogLast("title");
            GUILayout.Label(kText);
            LogLast("text");
            BeginRow();
            GUILayout.Button("Play", GUILayout.Width(100), GUILayout.Height(30));
            LogLast("play");
            GUILayout.Button("Options", GUILayout.Height(30));
            LogLast("options");
            GUILayout.EndVertical();
            GUILayout.Button("Quit", GUILayout.Height(30));
            LogLast("quit");
            GUILayout.EndVertical();
            GUILayout.BeginVertical(new GUIContent("HIDDEN HIDDEN HIDDEN"), GUIStyle.none);
            GUILayout.Label("", GUILayout.Height(40));
            LogLast("empty");
            GUILayout.EndVertical();
            GUILayout.EndArea();
            if (logging)
            {
                float inner = 300 - 2 * GUI.skin.box.padding.left;
                Debug.Log("GUILayoutWrap " + GUI.skin.label.CalcHeight(new GUIContent(kText), inner) + " " + GUI.skin.label.lineHeight);
            }
        }

        // The front end opens only columns; a row is a layout group laid out horizontally.
        static void BeginRow()
        {
            object row = s_Utility.GetMethod("BeginLayoutGroup", kAny).Invoke(null, new object[] { GUIStyle.none, null, s_Group });
            s_Group.GetField("vertical", kAny).SetValue(row, false);
        }

        static object TopGroup()
        {
            object current = s_Utility.GetField("current", kAny).GetValue(null);
            return current.GetType().GetField("topGroup", kAny).GetValue(current);
        }

        // The rect of the entry the last control took from its group.
        void LogLast(string name)
        {
            if (!logging)
                return;
            object group = TopGroup();
            int cursor = (int)s_Group.GetField("cursor", kAny).GetValue(group);
            object entry = ((IList)s_Group.GetField("items", kAny).GetValue(group))[cursor - 1];
            Log(name, (Rect)entry.GetType().GetField("rect", kAny).GetValue(entry));
        }

        void LogGroup(string name)
        {
            if (logging)
                Log(name, (Rect)s_Group.GetField("rect", kAny).GetValue(TopGroup()));
        }

        static void Log(string name, Rect r)
        {
            Debug.Log("GUILayoutRect " + name + " " + r.x + " " + r.y + " " + r.width + " " + r.height);
        }
    }
}

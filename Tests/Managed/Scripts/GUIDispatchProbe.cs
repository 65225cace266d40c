using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // A probe of the GUIDispatch test scene: a button-like control at (buttonX, screen height - 60,
    // 100, 50) in GUI coordinates, drawn at `depth`. It logs its control id once ("GUIID label id")
    // and every input event it gets ("GUI label type x y button hot keyboard", with the hot and
    // keyboard controls as it sees them); a press inside its rect makes it hot and is used, and
    // while hot it uses drags and the release. The probe with `reportFocus` logs the keyboard
    // control whenever a repaint finds it changed ("GUIFocus id").
    public class GUIDispatchProbe : MonoBehaviour
    {
        public string label = "";
        public int depth;
        public float buttonX;
        public bool reportFocus;
        bool loggedID;
        int lastFocus;

        // Whole pixels; the release that ends a touch lies at the largest float, "far".
        static string Text(float value)
        {
            return value > 1e9f ? "far" : ((int)value).ToString(CultureInfo.InvariantCulture);
        }

        void OnGUI()
        {
            GUI.depth = depth;
            Event e = Event.current;
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            Rect rect = new Rect(buttonX, Screen.height - 60, 100, 50);
            EventType type = e.GetTypeForControl(id);
            if (type == EventType.Layout)
                return;
            if (type == EventType.Repaint)
            {
                if (!loggedID)
                {
                    if (reportFocus)
                        Debug.Log("GUIScreen " + Screen.height);
                    Debug.Log("GUIID " + label + " " + id);
                    loggedID = true;
                }
                if (reportFocus && GUIUtility.keyboardControl != lastFocus)
                {
                    lastFocus = GUIUtility.keyboardControl;
                    Debug.Log("GUIFocus " + lastFocus);
                }
                return;
            }
            Debug.Log("GUI " + label + " " + type + " " + Text(e.mousePosition.x) + " " + Text(e.mousePosition.y) + " " +
                      e.button + " " + GUIUtility.hotControl + " " + GUIUtility.keyboardControl);
            if (type == EventType.MouseDown && rect.Contains(e.mousePosition))
            {
                GUIUtility.hotControl = id;
                e.Use();
            }
            else if (type == EventType.MouseDrag && GUIUtility.hotControl == id)
                e.Use();
            else if (type == EventType.MouseUp && GUIUtility.hotControl == id)
            {
                GUIUtility.hotControl = 0;
                e.Use();
            }
        }
    }
}

using System;
using System.Reflection;
using MirelEngine;

namespace MirelTests
{
    // A probe of the GUIControls test scene, on a panel whose bottom is the screen's bottom edge:
    // a text field of maximum length 3, a password field, a text area, a box, a label and a
    // repeat button in the built-in skin, and beside the password field the mask of its password
    // drawn as a label in the field's style, to compare the two. Every new value of the three
    // fields is logged ("GUIControlsValue field|password|area text"). On its first repaint it logs
    // whether a null skin gives the built-in one ("GUIControlsSkin ...") and where vertical moves
    // of a text editor land in the skin's text area ("GUIControlsMoves ...").
    public class GUIControlsProbe : MonoBehaviour
    {
        string field = "";
        string password = "";
        string area = "Notes: ";
        bool checkedOnce;

        void OnGUI()
        {
            float top = Screen.height - 200;
            Event e = Event.current;
            if (e.type == EventType.Repaint && !checkedOnce)
            {
                checkedOnce = true;
                CheckSkin();
                CheckMoves();
            }
            GUI.Box(new Rect(10, top + 4, 460, 192), "Controls");
            GUI.Label(new Rect(250, top + 30, 200, 30), "Label");

            string value = GUI.TextField(new Rect(20, top + 30, 200, 30), field, 3);
            if (value != field)
                Debug.Log("GUIControlsValue field " + value);
            field = value;

            value = GUI.PasswordField(new Rect(20, top + 70, 200, 30), password, '*');
            if (value != password)
                Debug.Log("GUIControlsValue password " + value);
            password = value;
            // The reference: what the field should show, drawn in its style without focus.
            if (e.type == EventType.Repaint)
                GUI.skin.textField.Draw(new Rect(250, top + 70, 200, 30), new GUIContent(new string('*', password.Length)), 0);

            value = GUI.TextArea(new Rect(20, top + 108, 300, 80), area);
            if (value != area)
                Debug.Log("GUIControlsValue area " + value.Replace("\n", "\\n"));
            area = value;

            if (GUI.RepeatButton(new Rect(340, top + 128, 100, 30), "Hold"))
                Debug.Log("GUIControlsHeld");
        }

        void CheckSkin()
        {
            GUISkin builtin = (GUISkin)typeof(GUIUtility).GetMethod("GetBuiltinSkin", BindingFlags.Static | BindingFlags.NonPublic)
                                                          .Invoke(null, new object[] { 0 });
            GUI.skin = null;
            Debug.Log("GUIControlsSkin " + (builtin != null && GUI.skin == builtin ? "builtin" : "other"));
        }

        // Up from a selection starts at its later end, down from its earlier one; up on the first
        // line lands on 0, down on the last on the text's length.
        void CheckMoves()
        {
            var editor = new TextEditor();
            editor.style = GUI.skin.textArea;
            editor.position = new Rect(0, 0, 300, 200);
            editor.multiline = true;
            editor.controlId = 987654321;
            editor.content.text = "aaa\naaa\naaa";
            int[] results = new int[4];
            editor.cursorIndex = 1; editor.selectIndex = 5;
            editor.PerformOperation(TextEditOperation.MoveUp);
            results[0] = editor.cursorIndex;
            editor.cursorIndex = 9; editor.selectIndex = 5;
            editor.PerformOperation(TextEditOperation.MoveDown);
            results[1] = editor.cursorIndex;
            editor.cursorIndex = editor.selectIndex = 2;
            editor.PerformOperation(TextEditOperation.MoveUp);
            results[2] = editor.cursorIndex;
            editor.cursorIndex = editor.selectIndex = 9;
            editor.PerformOperation(TextEditOperation.MoveDown);
            results[3] = editor.cursorIndex;
            Debug.Log("GUIControlsMoves " + string.Join(" ", Array.ConvertAll(results, r => r.ToString())));
        }
    }
}

using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The probe of the KeyboardRun test scene: four keyboard requests one after the other, each
    // opened when the one before has ended, while the run's input script types into them. Every
    // line it logs begins "Keyboard ".
    //   1. a game keyboard (default layout, its text line hidden), whose text a text keyboard
    //      opened just before reads (both report the one keyboard): done, the text, active
    //   2. a secure keyboard: only the length of what was typed is logged
    //   3. a keyboard with an initial text, cancelled: its text reads the initial one again
    //   4. a game keyboard still open when the probe loads level 1, whose probe logs it
    public class KeyboardProbe : MonoBehaviour
    {
        public static iPhoneKeyboard fourth;
        TouchScreenKeyboard reader;
        iPhoneKeyboard first;
        TouchScreenKeyboard secure;
        TouchScreenKeyboard cancelled;
        int step;

        void Start()
        {
            iPhoneKeyboard.hideInput = true;
            reader = TouchScreenKeyboard.Open("", TouchScreenKeyboardType.Default, true, false, false);
            first = iPhoneKeyboard.Open("", iPhoneKeyboardType.Default, true, false, false, false, "Level name");
            Log("first open active " + first.active + " visible " + iPhoneKeyboard.visible);
        }

        void Update()
        {
            if (step == 0 && first.done)
            {
                Log("first done " + first.done + " text '" + reader.text + "' active " + first.active);
                step = 1;
                secure = TouchScreenKeyboard.Open("", TouchScreenKeyboardType.Default, false, false, true);
                Log("secure open");
            }
            else if (step == 1 && secure.done)
            {
                Log("secure done " + secure.done + " length " + Text(secure.text.Length));
                step = 2;
                cancelled = TouchScreenKeyboard.Open("Initial name", TouchScreenKeyboardType.Default, true, false, false);
                Log("cancelled open text '" + cancelled.text + "'");
            }
            else if (step == 2 && cancelled.done)
            {
                Log("cancelled done " + cancelled.done + " text '" + cancelled.text + "'");
                step = 3;
                fourth = iPhoneKeyboard.Open("open at load", iPhoneKeyboardType.Default, true, false, false, false, "");
                Log("fourth open active " + fourth.active + " done " + fourth.done);
                Application.LoadLevel(1);
            }
        }

        public static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }

        public static void Log(string line) { Debug.Log("Keyboard " + line); }
    }

    // Level 1's probe: what the fourth keyboard reads once the load has ended it.
    public class KeyboardAfterLoadProbe : MonoBehaviour
    {
        void Start()
        {
            iPhoneKeyboard fourth = KeyboardProbe.fourth;
            KeyboardProbe.Log("after load done " + (fourth != null && fourth.done) + " active " +
                              (fourth != null && fourth.active) + " visible " + iPhoneKeyboard.visible);
        }
    }
}

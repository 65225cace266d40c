using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // The layouts of the device keyboard, as the game's older scripts name them.
    public enum iPhoneKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
    }

    // The game's handle of the on-screen keyboard, over the same native keyboard as
    // TouchScreenKeyboard: it can also be closed and reopened, and tells whether a keyboard is up.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class iPhoneKeyboard
    {
        [NonSerialized] internal IntPtr m_Ptr;

        public iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
                              bool secure, bool alert, string textPlaceholder)
        {
            KeyboardOpenArguments arguments = new KeyboardOpenArguments(text, (int)keyboardType, autocorrection, multiline,
                                                                        secure, alert, textPlaceholder);
            iPhoneKeyboard_InternalConstructorHelper(ref arguments);
        }

        ~iPhoneKeyboard()
        {
            Destroy();
        }

        public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                          bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        // True hides the keyboard's own text line, on this and later requests.
        public static extern bool hideInput { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Whether a keyboard is on screen.
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Setting false closes the keyboard; true opens it again with this request's settings and an
        // empty text.
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void iPhoneKeyboard_InternalConstructorHelper(ref KeyboardOpenArguments arguments);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Destroy();
    }
}

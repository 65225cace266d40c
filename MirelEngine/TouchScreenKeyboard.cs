using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // What the native side gets when a keyboard is opened, by reference; the flags are 1 or 0.
    [StructLayout(LayoutKind.Sequential)]
    internal struct KeyboardOpenArguments
    {
        public string text;
        public string textPlaceholder;
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;

        internal KeyboardOpenArguments(string text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                                       bool alert, string textPlaceholder)
        {
            this.text = text;
            this.textPlaceholder = textPlaceholder;
            this.keyboardType = (uint)keyboardType;
            this.autocorrection = autocorrection ? 1u : 0u;
            this.multiline = multiline ? 1u : 0u;
            this.secure = secure ? 1u : 0u;
            this.alert = alert ? 1u : 0u;
        }
    }

    // The layouts of the device keyboard; 0 is the default one.
    public enum TouchScreenKeyboardType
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

    // A handle of the device's on-screen keyboard: opening one shows the keyboard with an initial
    // text; afterwards the text typed so far and whether the user has finished are polled. The
    // handle owns the native request, which its finaliser frees; the keyboard stays up until the
    // user finishes or the shell hides it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TouchScreenKeyboard
    {
        [NonSerialized] internal IntPtr m_Ptr;

        public TouchScreenKeyboard(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, string textPlaceholder)
        {
            KeyboardOpenArguments arguments = new KeyboardOpenArguments(text, (int)keyboardType, autocorrection, multiline,
                                                                        secure, alert, textPlaceholder);
            TouchScreenKeyboard_InternalConstructorHelper(ref arguments);
        }

        ~TouchScreenKeyboard()
        {
            Destroy();
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new TouchScreenKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        // The keyboard's text so far; "" without a native request.
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // True once the user has finished; false without a native request.
        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void TouchScreenKeyboard_InternalConstructorHelper(ref KeyboardOpenArguments arguments);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Destroy();
    }
}

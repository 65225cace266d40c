// Managed callers of the shell: plug-in style external methods of "__Internal", and a Display
// class that records the screen list the shell hands over.
using System;
using System.Runtime.InteropServices;

namespace MirelShellTests
{
    public static class EntryPoints
    {
        [DllImport("__Internal")]
        private static extern int ClipcastIsSupported();

        [DllImport("__Internal")]
        private static extern int _statwiseSetAge(int age);

        [DllImport("__Internal")]
        private static extern void _gameCenterPlayerAlias();

        public static int CallClipcastIsSupported()
        {
            return ClipcastIsSupported();
        }

        public static int CallStatwiseSetAge(int age)
        {
            return _statwiseSetAge(age);
        }

        // A listed name that no native half registered.
        public static string CallUnregistered()
        {
            try
            {
                _gameCenterPlayerAlias();
                return "called";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }
    }
}

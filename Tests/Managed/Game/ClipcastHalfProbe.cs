using System;
using System.Runtime.InteropServices;

namespace MirelGameTests
{
    // The test bed's controls of the gameplay-video service's local half (ClipcastHalfHost.cpp).
    public static class ClipcastHalfProbe
    {
        [DllImport("__Internal")] static extern void ClipcastHalfTest_Configure(string section);
        [DllImport("__Internal")] static extern IntPtr ClipcastHalfTest_TakeCalls();
        [DllImport("__Internal")] static extern IntPtr ClipcastHalfTest_Metadata();
        [DllImport("__Internal")] static extern int ClipcastHalfTest_InitCount();

        // Forgets everything, then takes a "clipcast" section of the service script.
        public static void Configure(string section) { ClipcastHalfTest_Configure(section); }

        // The calls that reached the half since the last take, one entry each.
        public static string[] TakeCalls()
        {
            string text = Marshal.PtrToStringAnsi(ClipcastHalfTest_TakeCalls()) ?? "";
            return text.Length == 0 ? new string[0] : text.TrimEnd('\n').Split('\n');
        }

        public static int CountOf(string[] calls, string entry)
        {
            int count = 0;
            foreach (string call in calls)
                if (call == entry)
                    ++count;
            return count;
        }

        public static string Metadata() { return Marshal.PtrToStringAnsi(ClipcastHalfTest_Metadata()) ?? ""; }
        public static int InitCount() { return ClipcastHalfTest_InitCount(); }
    }
}

using System;
using System.Text;
using MirelEngine;

namespace MirelBench
{
    // A form of a hundred fields and a megabyte of mixed text, with loops of the form body, the
    // URL escaper and the runtime's own escaper that report the managed bytes each pass allocates.
    public static class WebForms
    {
        static WWWForm s_Form;
        static string s_Text;
        // The runtime's escaper takes texts of limited length: it is given the same text in pieces.
        const int kUriPiece = 32000;

        public static int Prepare(int textBytes)
        {
            s_Form = new WWWForm();
            for (int i = 0; i < 100; ++i)
                s_Form.AddField("field" + i, "value " + i + " & more = " + (i * 37) + " caf\u00e9");
            StringBuilder text = new StringBuilder(textBytes);
            const string pattern = "Level name 12 & a/b?c=d; caf\u00e9 50% +x ";
            while (text.Length < textBytes)
                text.Append(pattern);
            text.Length = textBytes;
            s_Text = text.ToString();
            return s_Form.data.Length;
        }

        public static long FormData(int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            int length = 0;
            for (int i = 0; i < count; ++i)
                length += s_Form.data.Length;
            return length > 0 ? (GC.GetAllocatedBytesForCurrentThread() - before) / count : -1;
        }

        public static long EscapeURL(int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            int length = 0;
            for (int i = 0; i < count; ++i)
                length += WWW.EscapeURL(s_Text).Length;
            return length > 0 ? (GC.GetAllocatedBytesForCurrentThread() - before) / count : -1;
        }

        public static long UriEscape(int count)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            int length = 0;
            for (int i = 0; i < count; ++i)
            {
                for (int start = 0; start < s_Text.Length; start += kUriPiece)
                    length += Uri.EscapeDataString(s_Text.Substring(start, Math.Min(kUriPiece, s_Text.Length - start))).Length;
            }
            return length > 0 ? (GC.GetAllocatedBytesForCurrentThread() - before) / count : -1;
        }
    }
}

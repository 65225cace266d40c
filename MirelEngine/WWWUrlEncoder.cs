using System;
using System.Text;

namespace MirelEngine
{
    // Escapes bytes for URLs and form bodies: a space becomes '+', control bytes, bytes above 126
    // and every reserved byte become '%' and two lower-case hex digits; nothing is ever decoded.
    internal static class WWWUrlEncoder
    {
        static byte s_EscapeByte;
        static byte s_SpaceByte;
        static byte[] s_ReservedSet;
        static byte[] s_HexDigits;

        static WWWUrlEncoder()
        {
            s_EscapeByte = (byte)'%';
            s_SpaceByte = (byte)'+';
            // Every printable byte but letters, digits and "-._~": player text put into a URL
            // (a search term, a level name) can then neither end a field nor change the path,
            // the query or the fragment of the request it is put in.
            s_ReservedSet = Encoding.ASCII.GetBytes("!\"#$%&'()*+,/:;<=>?@[\\]^`{|}");
            s_HexDigits = Encoding.ASCII.GetBytes("0123456789abcdef");
        }

        public static byte[] UrlEncode(byte[] input)
        {
            return Encode(input, s_EscapeByte, s_SpaceByte, s_ReservedSet);
        }

        public static string UrlEncode(string text, Encoding encoding)
        {
            byte[] encoded = UrlEncode(encoding.GetBytes(text));
            return Encoding.ASCII.GetString(encoded, 0, encoded.Length);
        }

        static byte[] Encode(byte[] input, byte escape, byte space, byte[] reserved)
        {
            // Sized for common input up front; an input that is mostly escaped grows it once or twice.
            byte[] output = new byte[Math.Max(input.Length * 2, 4)];
            int used = 0;
            for (int i = 0; i < input.Length; ++i)
            {
                if (output.Length - used < 3)
                    Array.Resize(ref output, output.Length * 2);
                byte b = input[i];
                if (b == 32)
                {
                    output[used++] = space;
                }
                else if (b < 32 || b > 126 || Contains(reserved, b))
                {
                    output[used++] = escape;
                    ByteToHex(b, output, used);
                    used += 2;
                }
                else
                {
                    output[used++] = b;
                }
            }
            Array.Resize(ref output, used);
            return output;
        }

        // The two lower-case hex digits of the byte, high four bits first, written at `at`.
        static void ByteToHex(byte b, byte[] output, int at)
        {
            output[at] = s_HexDigits[b >> 4];
            output[at + 1] = s_HexDigits[b & 15];
        }

        static bool Contains(byte[] set, byte b)
        {
            for (int i = 0; i < set.Length; ++i)
            {
                if (set[i] == b)
                    return true;
            }
            return false;
        }
    }
}

using System;
using System.IO;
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
            MemoryStream output = new MemoryStream(input.Length * 2);
            for (int i = 0; i < input.Length; ++i)
            {
                byte b = input[i];
                if (b == 32)
                {
                    output.WriteByte(space);
                }
                else if (b < 32 || b > 126 || Contains(reserved, b))
                {
                    output.WriteByte(escape);
                    byte[] hex = ByteToHex(b);
                    output.Write(hex, 0, 2);
                }
                else
                {
                    output.WriteByte(b);
                }
            }
            return output.ToArray();
        }

        static byte[] ByteToHex(byte b)
        {
            return new byte[] { s_HexDigits[b >> 4], s_HexDigits[b & 15] };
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

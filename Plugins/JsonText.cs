using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

// JSON text to dictionaries, lists, texts, 64-bit integers, doubles and bools, and back. The
// reader is lenient: a structural error gives null for the object or array it is in, and reading
// goes on with the enclosing one.
public static class JsonText
{
    // Deeper nesting than this is refused (the whole text reads as null) rather than recursed into.
    public const int MaxDepth = 512;

    public enum Token
    {
        None = 0, ObjectStart = 1, ObjectEnd = 2, ArrayStart = 3, ArrayEnd = 4, Colon = 5, Comma = 6,
        String = 7, Number = 8, True = 9, False = 10, Null = 11
    }

    public static object Parse(string text)
    {
        if (text == null)
            return null;
        using (var parser = new Parser(text))
        {
            try
            {
                return parser.ParseValue();
            }
            catch (TooDeepException)
            {
                return null;
            }
        }
    }

    public static string Write(object value)
    {
        var serializer = new Serializer();
        serializer.WriteValue(value);
        return serializer.Text;
    }

    sealed class TooDeepException : Exception {}

    public sealed class Parser : IDisposable
    {
        const string Whitespace = " \t\n\r";
        const string WordBreaks = " \t\n\r{}[],:\"";

        StringReader reader;
        int depth;

        public Parser(string text)
        {
            reader = new StringReader(text);
        }

        public void Dispose()
        {
            if (reader != null)
                reader.Dispose();
            reader = null;
        }

        bool AtEnd { get { return reader.Peek() == -1; } }
        // At the end of the input these raise the overflow exception (no character has code -1).
        char PeekChar { get { return Convert.ToChar(reader.Peek()); } }
        char NextChar { get { return Convert.ToChar(reader.Read()); } }

        void SkipWhitespace()
        {
            while (Whitespace.IndexOf(PeekChar) >= 0)
            {
                reader.Read();
                if (AtEnd)
                    break;
            }
        }

        string NextWord()
        {
            var word = new StringBuilder();
            while (!AtEnd && WordBreaks.IndexOf(PeekChar) < 0)
                word.Append(NextChar);
            return word.ToString();
        }

        Token NextToken()
        {
            SkipWhitespace();
            if (AtEnd)
                return Token.None;
            switch (PeekChar)
            {
                case '{': return Token.ObjectStart;
                case '}': reader.Read(); return Token.ObjectEnd;
                case '[': return Token.ArrayStart;
                case ']': reader.Read(); return Token.ArrayEnd;
                case ',': reader.Read(); return Token.Comma;
                case '"': return Token.String;
                case ':': return Token.Colon;
                case '-': case '0': case '1': case '2': case '3': case '4':
                case '5': case '6': case '7': case '8': case '9':
                    return Token.Number;
            }
            switch (NextWord())
            {
                case "true": return Token.True;
                case "false": return Token.False;
                case "null": return Token.Null;
            }
            return Token.None;
        }

        public object ParseValue()
        {
            return ParseByToken(NextToken());
        }

        object ParseByToken(Token token)
        {
            switch (token)
            {
                case Token.String: return ParseString();
                case Token.Number: return ParseNumber();
                case Token.ObjectStart: return ParseObject();
                case Token.ArrayStart: return ParseArray();
                case Token.True: return true;
                case Token.False: return false;
                default: return null;
            }
        }

        void Enter()
        {
            if (++depth > MaxDepth)
                throw new TooDeepException();
        }

        Dictionary<string, object> ParseObject()
        {
            Enter();
            reader.Read();
            var table = new Dictionary<string, object>();
            while (true)
            {
                switch (NextToken())
                {
                    case Token.None:
                        --depth;
                        return null;
                    case Token.Comma:
                        continue;
                    case Token.ObjectEnd:
                        --depth;
                        return table;
                    default:
                        string name = ParseString();
                        if (NextToken() != Token.Colon)
                        {
                            --depth;
                            return null;
                        }
                        reader.Read();
                        table[name] = ParseValue();
                        break;
                }
            }
        }

        List<object> ParseArray()
        {
            Enter();
            reader.Read();
            var list = new List<object>();
            while (true)
            {
                Token token = NextToken();
                switch (token)
                {
                    case Token.None:
                        --depth;
                        return null;
                    case Token.Comma:
                        continue;
                    case Token.ArrayEnd:
                        --depth;
                        return list;
                    case Token.Colon:
                        // A stray colon stands for null; it is consumed, or the array would
                        // meet it again for ever.
                        reader.Read();
                        list.Add(null);
                        break;
                    default:
                        list.Add(ParseByToken(token));
                        break;
                }
            }
        }

        string ParseString()
        {
            var text = new StringBuilder();
            reader.Read(); // the opening quote, whatever it is
            while (!AtEnd)
            {
                char c = NextChar;
                if (c == '"')
                    break;
                if (c != '\\')
                {
                    text.Append(c);
                    continue;
                }
                if (AtEnd)
                    break;
                c = NextChar;
                switch (c)
                {
                    case '"': case '\\': case '/': text.Append(c); break;
                    case 'b': text.Append('\b'); break;
                    case 'f': text.Append('\f'); break;
                    case 'n': text.Append('\n'); break;
                    case 'r': text.Append('\r'); break;
                    case 't': text.Append('\t'); break;
                    case 'u':
                        // Exactly four hexadecimal digits: a sign or a "0x" is not one.
                        int code = 0;
                        for (int i = 0; i < 4; ++i)
                        {
                            int digit = HexDigit(NextChar);
                            if (digit < 0)
                                throw new FormatException("A \\u escape needs four hexadecimal digits");
                            code = code * 16 + digit;
                        }
                        text.Append((char)code);
                        break;
                    default: break; // an unknown escape is dropped
                }
            }
            return text.ToString();
        }

        static int HexDigit(char c)
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }

        object ParseNumber()
        {
            string word = NextWord();
            if (word.IndexOf('.') < 0)
            {
                long integer;
                long.TryParse(word, NumberStyles.Integer, CultureInfo.InvariantCulture, out integer);
                return integer;
            }
            double real;
            double.TryParse(word, NumberStyles.Float, CultureInfo.InvariantCulture, out real);
            return real;
        }
    }

    public sealed class Serializer
    {
        readonly StringBuilder builder = new StringBuilder();

        public string Text { get { return builder.ToString(); } }

        public void WriteValue(object value)
        {
            if (value == null)
                builder.Append("null");
            else if (value is string)
                WriteString((string)value, builder);
            else if (value is bool)
                builder.Append((bool)value ? "true" : "false");
            else if (value is IList)
            {
                builder.Append('[');
                bool first = true;
                foreach (object element in (IList)value)
                {
                    if (!first)
                        builder.Append(',');
                    WriteValue(element);
                    first = false;
                }
                builder.Append(']');
            }
            else if (value is IDictionary)
            {
                var table = (IDictionary)value;
                builder.Append('{');
                bool first = true;
                foreach (object key in table.Keys)
                {
                    if (!first)
                        builder.Append(',');
                    WriteString(Convert.ToString(key, CultureInfo.InvariantCulture), builder);
                    builder.Append(':');
                    WriteValue(table[key]);
                    first = false;
                }
                builder.Append('}');
            }
            else if (value is char)
                WriteString(new string((char)value, 1), builder);
            else if (IsNumber(value))
                builder.Append(NumberText(value));
            else
                WriteString(Convert.ToString(value, CultureInfo.InvariantCulture), builder);
        }
    }

    internal static bool IsNumber(object value)
    {
        return value is float || value is int || value is uint || value is long || value is double || value is sbyte ||
               value is byte || value is short || value is ushort || value is ulong || value is decimal;
    }

    // Numbers are written the same whatever the player's culture, and doubles and floats so that
    // they read back as the same value.
    internal static string NumberText(object value)
    {
        if (value is double)
            return ((double)value).ToString("R", CultureInfo.InvariantCulture);
        if (value is float)
            return ((float)value).ToString("R", CultureInfo.InvariantCulture);
        return ((IFormattable)value).ToString(null, CultureInfo.InvariantCulture);
    }

    internal static void WriteString(string text, StringBuilder builder)
    {
        builder.Append('"');
        foreach (char c in text)
        {
            switch (c)
            {
                case '"': builder.Append("\\\""); break;
                case '\\': builder.Append("\\\\"); break;
                case '\b': builder.Append("\\b"); break;
                case '\f': builder.Append("\\f"); break;
                case '\n': builder.Append("\\n"); break;
                case '\r': builder.Append("\\r"); break;
                case '\t': builder.Append("\\t"); break;
                default:
                    if (c >= ' ' && c <= '~')
                        builder.Append(c);
                    else
                        builder.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                    break;
            }
        }
        builder.Append('"');
    }
}

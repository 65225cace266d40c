using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

// JSON text to hash tables, array lists, texts, doubles and bools, and back; what the plug-ins'
// native halves and the game exchange. Decode remembers where the last text failed.
public static class JsonTable
{
    // Deeper nesting than this fails the decode (and the encode) rather than recursing further.
    public const int MaxDepth = 512;

    const int TokenNone = 0, TokenObjectStart = 1, TokenObjectEnd = 2, TokenArrayStart = 3, TokenArrayEnd = 4,
              TokenColon = 5, TokenComma = 6, TokenString = 7, TokenNumber = 8, TokenTrue = 9, TokenFalse = 10,
              TokenNull = 11;

    const string Whitespace = " \t\n\r";
    const string NumberCharacters = "0123456789+-.eE";
    // Written around the four digits of a \u escape, which are kept as written.
    const string EscapePrefix = "&#x", EscapeSuffix = ";";
    const string MemberSeparator = ", ";
    const int EncodeCapacity = 2000;

    static int s_LastErrorIndex = -1;
    static string s_LastDecodedText = "";

    public static int LastErrorIndex { get { return s_LastErrorIndex; } }
    public static string LastDecodedText { get { return s_LastDecodedText; } }

    public static object Decode(string text)
    {
        s_LastDecodedText = text;
        if (text == null)
            return null;
        char[] json = text.ToCharArray();
        int index = 0;
        bool success = true;
        object value = ParseValue(json, ref index, ref success, 0);
        s_LastErrorIndex = success ? -1 : index;
        return success ? value : null;
    }

    // Decode without remembering the text or the outcome: for texts that must not stay behind in
    // the shared state (the credentials file).
    internal static object DecodeUnrecorded(string text)
    {
        if (text == null)
            return null;
        int index = 0;
        bool success = true;
        object value = ParseValue(text.ToCharArray(), ref index, ref success, 0);
        return success ? value : null;
    }

    public static string Encode(object value)
    {
        var builder = new StringBuilder(EncodeCapacity);
        return SerializeValue(value, builder, 0) ? builder.ToString() : null;
    }

    public static bool LastDecodeSucceeded() { return s_LastErrorIndex == -1; }
    public static int GetLastErrorIndex() { return s_LastErrorIndex; }

    public static string GetLastErrorSnippet()
    {
        if (s_LastErrorIndex == -1 || s_LastDecodedText == null)
            return "";
        int start = Math.Max(0, s_LastErrorIndex - 5);
        int end = Math.Min(s_LastErrorIndex + 15, s_LastDecodedText.Length - 1);
        return end < start ? "" : s_LastDecodedText.Substring(start, end - start + 1);
    }

    static void SkipWhitespace(char[] json, ref int index)
    {
        while (index < json.Length && Whitespace.IndexOf(json[index]) >= 0)
            ++index;
    }

    static bool Matches(char[] json, int index, string word)
    {
        if (json.Length - index < word.Length)
            return false;
        for (int i = 0; i < word.Length; ++i)
            if (json[index + i] != word[i])
                return false;
        return true;
    }

    static int NextToken(char[] json, ref int index)
    {
        SkipWhitespace(json, ref index);
        if (index == json.Length)
            return TokenNone;
        char c = json[index++];
        switch (c)
        {
            case '{': return TokenObjectStart;
            case '}': return TokenObjectEnd;
            case '[': return TokenArrayStart;
            case ']': return TokenArrayEnd;
            case ',': return TokenComma;
            case '"': return TokenString;
            case ':': return TokenColon;
            case '-': case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                return TokenNumber;
        }
        --index;
        if (Matches(json, index, "false"))
        {
            index += 5;
            return TokenFalse;
        }
        if (Matches(json, index, "true"))
        {
            index += 4;
            return TokenTrue;
        }
        if (Matches(json, index, "null"))
        {
            index += 4;
            return TokenNull;
        }
        return TokenNone;
    }

    static int LookAhead(char[] json, int index)
    {
        return NextToken(json, ref index);
    }

    static object ParseValue(char[] json, ref int index, ref bool success, int depth)
    {
        switch (LookAhead(json, index))
        {
            case TokenString:
            {
                string text = ParseString(json, ref index);
                if (text == null)
                    success = false;
                return text;
            }
            case TokenNumber: return ParseNumber(json, ref index);
            case TokenObjectStart: return ParseObject(json, ref index, ref success, depth + 1);
            case TokenArrayStart: return ParseArray(json, ref index, ref success, depth + 1);
            case TokenTrue: NextToken(json, ref index); return true;
            case TokenFalse: NextToken(json, ref index); return false;
            case TokenNull: NextToken(json, ref index); return null;
        }
        success = false;
        return null;
    }

    // An object, array or string cut off or broken is a failed read, not a null value: the text
    // "[1" must not decode as a success that returned null.
    static T Failed<T>(ref bool success) where T : class
    {
        success = false;
        return null;
    }

    static Hashtable ParseObject(char[] json, ref int index, ref bool success, int depth)
    {
        if (depth > MaxDepth)
        {
            success = false;
            return null;
        }
        var table = new Hashtable();
        NextToken(json, ref index);
        while (true)
        {
            int token = LookAhead(json, index);
            if (token == TokenNone)
                return Failed<Hashtable>(ref success);
            if (token == TokenComma)
            {
                NextToken(json, ref index);
                continue;
            }
            if (token == TokenObjectEnd)
            {
                NextToken(json, ref index);
                return table;
            }
            string name = ParseString(json, ref index);
            if (name == null)
                return Failed<Hashtable>(ref success);
            if (NextToken(json, ref index) != TokenColon)
                return Failed<Hashtable>(ref success);
            success = true;
            object value = ParseValue(json, ref index, ref success, depth);
            if (!success)
                return null;
            table[name] = value;
        }
    }

    static ArrayList ParseArray(char[] json, ref int index, ref bool success, int depth)
    {
        if (depth > MaxDepth)
        {
            success = false;
            return null;
        }
        var list = new ArrayList();
        NextToken(json, ref index);
        while (true)
        {
            int token = LookAhead(json, index);
            if (token == TokenNone)
                return Failed<ArrayList>(ref success);
            if (token == TokenComma)
            {
                NextToken(json, ref index);
                continue;
            }
            if (token == TokenArrayEnd)
            {
                NextToken(json, ref index);
                return list;
            }
            success = true;
            object value = ParseValue(json, ref index, ref success, depth);
            if (!success)
                return null;
            list.Add(value);
        }
    }

    static string ParseString(char[] json, ref int index)
    {
        var text = new StringBuilder();
        SkipWhitespace(json, ref index);
        if (index < json.Length)
            ++index; // the opening quote
        while (true)
        {
            if (index == json.Length)
                return null;
            char c = json[index++];
            if (c == '"')
                return text.ToString();
            if (c != '\\')
            {
                text.Append(c);
                continue;
            }
            if (index == json.Length)
                return null;
            c = json[index++];
            switch (c)
            {
                case '"': case '\\': case '/': text.Append(c); break;
                case 'b': text.Append('\b'); break;
                case 'f': text.Append('\f'); break;
                case 'n': text.Append('\n'); break;
                case 'r': text.Append('\r'); break;
                case 't': text.Append('\t'); break;
                case 'u':
                    if (json.Length - index < 4)
                        return null;
                    text.Append(EscapePrefix).Append(json, index, 4).Append(EscapeSuffix);
                    index += 4;
                    break;
                default: break; // an unknown escape is dropped
            }
        }
    }

    static double ParseNumber(char[] json, ref int index)
    {
        SkipWhitespace(json, ref index);
        int last = index;
        while (last < json.Length && NumberCharacters.IndexOf(json[last]) >= 0)
            ++last;
        string text = new string(json, index, last - index);
        index = last;
        // A text of number characters that is no number (1-2) raises the format exception, and so
        // does a number no double holds (1e400): the callers handle that one exception.
        try
        {
            return double.Parse(text, NumberStyles.Float, CultureInfo.InvariantCulture);
        }
        catch (OverflowException)
        {
            throw new FormatException("The number " + text + " is beyond the range of a double");
        }
    }

    static bool SerializeValue(object value, StringBuilder builder, int depth)
    {
        if (depth > MaxDepth)
            return false;
        if (value == null)
        {
            builder.Append("null");
            return true;
        }
        if (value.GetType().IsArray)
            return SerializeArray(new ArrayList((ICollection)value), builder, depth);
        if (value is string)
        {
            JsonText.WriteString((string)value, builder);
            return true;
        }
        if (value is char)
        {
            JsonText.WriteString(new string((char)value, 1), builder);
            return true;
        }
        if (value is Hashtable)
        {
            var table = (Hashtable)value;
            builder.Append('{');
            bool first = true;
            foreach (DictionaryEntry entry in table)
            {
                if (!first)
                    builder.Append(MemberSeparator);
                JsonText.WriteString(Convert.ToString(entry.Key, CultureInfo.InvariantCulture), builder);
                builder.Append(':');
                if (!SerializeValue(entry.Value, builder, depth + 1))
                    return false;
                first = false;
            }
            builder.Append('}');
            return true;
        }
        if (value is IDictionary<string, string>)
        {
            builder.Append('{');
            bool first = true;
            foreach (KeyValuePair<string, string> entry in (IDictionary<string, string>)value)
            {
                if (!first)
                    builder.Append(MemberSeparator);
                JsonText.WriteString(entry.Key, builder);
                builder.Append(':');
                if (entry.Value == null)
                    builder.Append("null");
                else
                    JsonText.WriteString(entry.Value, builder);
                first = false;
            }
            builder.Append('}');
            return true;
        }
        if (value is ArrayList)
            return SerializeArray((ArrayList)value, builder, depth);
        if (value is bool)
        {
            builder.Append((bool)value ? "true" : "false");
            return true;
        }
        if (value.GetType().IsPrimitive)
        {
            double number;
            try
            {
                number = Convert.ToDouble(value, CultureInfo.InvariantCulture);
            }
            catch (InvalidCastException)
            {
                return false; // a pointer-sized handle is no number
            }
            builder.Append(number.ToString("R", CultureInfo.InvariantCulture));
            return true;
        }
        return false;
    }

    static bool SerializeArray(ArrayList list, StringBuilder builder, int depth)
    {
        builder.Append('[');
        for (int i = 0; i < list.Count; ++i)
        {
            if (i > 0)
                builder.Append(MemberSeparator);
            if (!SerializeValue(list[i], builder, depth + 1))
                return false;
        }
        builder.Append(']');
        return true;
    }
}

public static class JsonTableExtensions
{
    public static string ToJson(this Dictionary<string, string> values)
    {
        return JsonTable.Encode(values);
    }

    public static string ToJson(this Hashtable values)
    {
        return JsonTable.Encode(values);
    }

    public static ArrayList ToArrayList(this string json)
    {
        return JsonTable.Decode(json) as ArrayList;
    }

    public static Hashtable ToHashtable(this string json)
    {
        return JsonTable.Decode(json) as Hashtable;
    }
}

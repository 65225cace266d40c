using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Text;

namespace LitJson
{
    // Text to JsonData and values to text. The text read is outside input (service events), so the
    // reader bounds its nesting and the text's length and throws JsonException for anything that
    // is not one complete JSON value.
    public static class JsonMapper
    {
        public const int MaxDepth = 512;
        public const int MaxTextLength = 1 << 20;

        public static JsonData ToObject(string json)
        {
            if (json == null)
                throw new JsonException("no JSON text");
            if (json.Length > MaxTextLength)
                throw new JsonException("the JSON text is longer than " + MaxTextLength + " characters");
            Reader reader = new Reader(json);
            reader.SkipSpace();
            JsonData value = reader.ReadValue(0);
            reader.SkipSpace();
            if (reader.position != json.Length)
                throw new JsonException("text after the JSON value at " + reader.position);
            return value;
        }

        // null, JsonData, texts, bools, numbers, enumerations (by name), dictionaries (keys as
        // texts), sequences, and other objects by their public fields.
        public static string ToJson(object value)
        {
            StringBuilder output = new StringBuilder();
            WriteValue(value, output, 0);
            return output.ToString();
        }

        static void CheckDepth(int depth)
        {
            if (depth > MaxDepth)
                throw new JsonException("the value nests deeper than " + MaxDepth + " levels");
        }

        internal static void WriteData(JsonData data, StringBuilder output, int depth)
        {
            CheckDepth(depth);
            if (data == null)
            {
                output.Append("null");
                return;
            }
            switch (data.GetJsonType())
            {
                case JsonType.None: output.Append("null"); break;
                case JsonType.String: WriteText(data.TextValue, output); break;
                case JsonType.Int:
                case JsonType.Long: output.Append(data.IntegerValue.ToString(CultureInfo.InvariantCulture)); break;
                case JsonType.Double: WriteDouble(data.RealValue, output); break;
                case JsonType.Boolean: output.Append(data.FlagValue ? "true" : "false"); break;
                case JsonType.Array:
                {
                    output.Append('[');
                    bool first = true;
                    foreach (JsonData item in data.Items)
                    {
                        if (!first)
                            output.Append(',');
                        first = false;
                        WriteData(item, output, depth + 1);
                    }
                    output.Append(']');
                    break;
                }
                case JsonType.Object:
                {
                    output.Append('{');
                    bool first = true;
                    foreach (var member in data.Members)
                    {
                        if (!first)
                            output.Append(',');
                        first = false;
                        WriteText(member.Key, output);
                        output.Append(':');
                        WriteData(member.Value, output, depth + 1);
                    }
                    output.Append('}');
                    break;
                }
            }
        }

        static void WriteDouble(double value, StringBuilder output)
        {
            if (double.IsNaN(value) || double.IsInfinity(value))
                throw new JsonException("a number that is not finite has no JSON form");
            string text = value.ToString("R", CultureInfo.InvariantCulture);
            output.Append(text);
            // Keep a whole double a double when read back.
            if (text.IndexOfAny(new[] { '.', 'E', 'e' }) < 0)
                output.Append(".0");
        }

        static void WriteValue(object value, StringBuilder output, int depth)
        {
            CheckDepth(depth);
            if (value == null) { output.Append("null"); return; }
            JsonData data = value as JsonData;
            if (data != null) { WriteData(data, output, depth); return; }
            string text = value as string;
            if (text != null) { WriteText(text, output); return; }
            if (value is bool) { output.Append((bool)value ? "true" : "false"); return; }
            if (value is char) { WriteText(value.ToString(), output); return; }
            if (value is Enum) { WriteText(value.ToString(), output); return; }
            if (value is double) { WriteDouble((double)value, output); return; }
            if (value is float) { WriteDouble((float)value, output); return; }
            if (value is decimal) { output.Append(((decimal)value).ToString(CultureInfo.InvariantCulture)); return; }
            if (value is int || value is long || value is short || value is sbyte || value is byte || value is ushort ||
                value is uint)
            {
                output.Append(Convert.ToInt64(value, CultureInfo.InvariantCulture).ToString(CultureInfo.InvariantCulture));
                return;
            }
            if (value is ulong) { output.Append(((ulong)value).ToString(CultureInfo.InvariantCulture)); return; }
            IDictionary dictionary = value as IDictionary;
            if (dictionary != null)
            {
                output.Append('{');
                bool first = true;
                foreach (DictionaryEntry entry in dictionary)
                {
                    if (!first)
                        output.Append(',');
                    first = false;
                    WriteText(Convert.ToString(entry.Key, CultureInfo.InvariantCulture), output);
                    output.Append(':');
                    WriteValue(entry.Value, output, depth + 1);
                }
                output.Append('}');
                return;
            }
            IEnumerable sequence = value as IEnumerable;
            if (sequence != null)
            {
                output.Append('[');
                bool first = true;
                foreach (object item in sequence)
                {
                    if (!first)
                        output.Append(',');
                    first = false;
                    WriteValue(item, output, depth + 1);
                }
                output.Append(']');
                return;
            }
            output.Append('{');
            bool firstField = true;
            foreach (FieldInfo field in value.GetType().GetFields(BindingFlags.Public | BindingFlags.Instance))
            {
                if (!firstField)
                    output.Append(',');
                firstField = false;
                WriteText(field.Name, output);
                output.Append(':');
                WriteValue(field.GetValue(value), output, depth + 1);
            }
            output.Append('}');
        }

        static void WriteText(string text, StringBuilder output)
        {
            output.Append('"');
            foreach (char c in text)
            {
                switch (c)
                {
                    case '"': output.Append("\\\""); break;
                    case '\\': output.Append("\\\\"); break;
                    case '\n': output.Append("\\n"); break;
                    case '\r': output.Append("\\r"); break;
                    case '\t': output.Append("\\t"); break;
                    case '\b': output.Append("\\b"); break;
                    case '\f': output.Append("\\f"); break;
                    default:
                        if (c < ' ')
                            output.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        else
                            output.Append(c);
                        break;
                }
            }
            output.Append('"');
        }

        sealed class Reader
        {
            readonly string text;
            internal int position;

            internal Reader(string text) { this.text = text; }

            JsonException Error(string what)
            {
                return new JsonException(what + " at " + position);
            }

            internal void SkipSpace()
            {
                while (position < text.Length)
                {
                    char c = text[position];
                    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                        return;
                    ++position;
                }
            }

            internal JsonData ReadValue(int depth)
            {
                if (depth > MaxDepth)
                    throw Error("the value nests deeper than " + MaxDepth + " levels");
                if (position >= text.Length)
                    throw Error("the text ends before a value");
                char c = text[position];
                switch (c)
                {
                    case '{': return ReadObject(depth);
                    case '[': return ReadArray(depth);
                    case '"': return new JsonData(ReadText());
                    case 't': Expect("true"); return new JsonData(true);
                    case 'f': Expect("false"); return new JsonData(false);
                    case 'n': Expect("null"); return null;
                    default:
                        if (c == '-' || (c >= '0' && c <= '9'))
                            return ReadNumber();
                        throw Error("unexpected character '" + c + "'");
                }
            }

            void Expect(string word)
            {
                if (string.CompareOrdinal(text, position, word, 0, word.Length) != 0)
                    throw Error("unexpected word");
                position += word.Length;
            }

            JsonData ReadObject(int depth)
            {
                JsonData result = new JsonData();
                result.SetJsonType(JsonType.Object);
                ++position;
                SkipSpace();
                if (position < text.Length && text[position] == '}')
                {
                    ++position;
                    return result;
                }
                while (true)
                {
                    SkipSpace();
                    if (position >= text.Length || text[position] != '"')
                        throw Error("an object key must be a text");
                    string key = ReadText();
                    SkipSpace();
                    if (position >= text.Length || text[position] != ':')
                        throw Error("':' expected");
                    ++position;
                    SkipSpace();
                    result[key] = ReadValue(depth + 1);
                    SkipSpace();
                    if (position >= text.Length)
                        throw Error("the text ends inside an object");
                    if (text[position] == ',')
                    {
                        ++position;
                        continue;
                    }
                    if (text[position] == '}')
                    {
                        ++position;
                        return result;
                    }
                    throw Error("',' or '}' expected");
                }
            }

            JsonData ReadArray(int depth)
            {
                JsonData result = new JsonData();
                result.SetJsonType(JsonType.Array);
                ++position;
                SkipSpace();
                if (position < text.Length && text[position] == ']')
                {
                    ++position;
                    return result;
                }
                while (true)
                {
                    SkipSpace();
                    result.Add(ReadValue(depth + 1));
                    SkipSpace();
                    if (position >= text.Length)
                        throw Error("the text ends inside an array");
                    if (text[position] == ',')
                    {
                        ++position;
                        continue;
                    }
                    if (text[position] == ']')
                    {
                        ++position;
                        return result;
                    }
                    throw Error("',' or ']' expected");
                }
            }

            string ReadText()
            {
                ++position; // the opening quote
                StringBuilder result = new StringBuilder();
                while (true)
                {
                    if (position >= text.Length)
                        throw Error("the text ends inside a text");
                    char c = text[position++];
                    if (c == '"')
                        return result.ToString();
                    if (c < ' ')
                        throw Error("a control character inside a text");
                    if (c != '\\')
                    {
                        result.Append(c);
                        continue;
                    }
                    if (position >= text.Length)
                        throw Error("the text ends inside an escape");
                    char e = text[position++];
                    switch (e)
                    {
                        case '"': result.Append('"'); break;
                        case '\\': result.Append('\\'); break;
                        case '/': result.Append('/'); break;
                        case 'b': result.Append('\b'); break;
                        case 'f': result.Append('\f'); break;
                        case 'n': result.Append('\n'); break;
                        case 'r': result.Append('\r'); break;
                        case 't': result.Append('\t'); break;
                        case 'u':
                        {
                            int code = 0;
                            for (int i = 0; i < 4; ++i)
                            {
                                if (position >= text.Length)
                                    throw Error("the text ends inside an escape");
                                int digit = HexDigit(text[position++]);
                                if (digit < 0)
                                    throw Error("a bad \\u escape");
                                code = code * 16 + digit;
                            }
                            result.Append((char)code);
                            break;
                        }
                        default: throw Error("an unknown escape '\\" + e + "'");
                    }
                }
            }

            static int HexDigit(char c)
            {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            }

            // A number without fraction or exponent is an int when it fits 32 bits, else a long
            // when it fits 64, else a double.
            JsonData ReadNumber()
            {
                int start = position;
                if (text[position] == '-')
                    ++position;
                if (position >= text.Length || text[position] < '0' || text[position] > '9')
                    throw Error("a digit expected");
                if (text[position] == '0')
                    ++position;
                else
                    SkipDigits();
                bool real = false;
                if (position < text.Length && text[position] == '.')
                {
                    real = true;
                    ++position;
                    if (position >= text.Length || text[position] < '0' || text[position] > '9')
                        throw Error("a digit expected after '.'");
                    SkipDigits();
                }
                if (position < text.Length && (text[position] == 'e' || text[position] == 'E'))
                {
                    real = true;
                    ++position;
                    if (position < text.Length && (text[position] == '+' || text[position] == '-'))
                        ++position;
                    if (position >= text.Length || text[position] < '0' || text[position] > '9')
                        throw Error("a digit expected in the exponent");
                    SkipDigits();
                }
                string number = text.Substring(start, position - start);
                if (!real)
                {
                    int small;
                    if (int.TryParse(number, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out small))
                        return new JsonData(small);
                    long large;
                    if (long.TryParse(number, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out large))
                        return new JsonData(large);
                }
                double value;
                if (!double.TryParse(number, NumberStyles.Float, CultureInfo.InvariantCulture, out value) ||
                    double.IsInfinity(value))
                    throw Error("a number out of range");
                return new JsonData(value);
            }

            void SkipDigits()
            {
                while (position < text.Length && text[position] >= '0' && text[position] <= '9')
                    ++position;
            }
        }
    }
}

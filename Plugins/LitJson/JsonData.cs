using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace LitJson
{
    public enum JsonType
    {
        None,
        Object,
        Array,
        String,
        Int,
        Long,
        Double,
        Boolean
    }

    // Malformed text, text past the size or depth bound, or a value the mapper cannot write.
    public class JsonException : Exception
    {
        public JsonException(string message) : base(message) {}
    }

    // One JSON value: an object (keys in the order added), an array, a text, a number kept as int,
    // long or double as it was read, or a bool. The explicit conversions demand the matching type
    // and throw InvalidCastException otherwise, so a reader of outside data guards each read.
    public class JsonData
    {
        JsonType type;
        string text;
        long integer; // Int and Long
        double real;
        bool flag;
        List<JsonData> items;
        List<KeyValuePair<string, JsonData>> members;
        Dictionary<string, int> memberIndex;

        public JsonData() {}
        public JsonData(bool value) { type = JsonType.Boolean; flag = value; }
        public JsonData(int value) { type = JsonType.Int; integer = value; }
        public JsonData(long value) { type = JsonType.Long; integer = value; }
        public JsonData(double value) { type = JsonType.Double; real = value; }
        public JsonData(string value) { type = JsonType.String; text = value ?? ""; }

        public JsonType GetJsonType() { return type; }

        // Turns an empty value into an object or an array; a value that already holds something
        // keeps its type unless asked for the same one.
        public void SetJsonType(JsonType newType)
        {
            if (type == newType)
                return;
            type = newType;
            items = null;
            members = null;
            memberIndex = null;
            text = null;
            integer = 0;
            real = 0;
            flag = false;
            if (type == JsonType.Array)
                items = new List<JsonData>();
            else if (type == JsonType.Object)
            {
                members = new List<KeyValuePair<string, JsonData>>();
                memberIndex = new Dictionary<string, int>(StringComparer.Ordinal);
            }
            else if (type == JsonType.String)
                text = "";
        }

        public bool IsObject { get { return type == JsonType.Object; } }
        public bool IsArray { get { return type == JsonType.Array; } }
        public bool IsString { get { return type == JsonType.String; } }
        public bool IsInt { get { return type == JsonType.Int; } }
        public bool IsLong { get { return type == JsonType.Long; } }
        public bool IsDouble { get { return type == JsonType.Double; } }
        public bool IsBoolean { get { return type == JsonType.Boolean; } }

        public int Count
        {
            get
            {
                if (type == JsonType.Array)
                    return items.Count;
                if (type == JsonType.Object)
                    return members.Count;
                throw new InvalidOperationException("the JSON value is neither an object nor an array");
            }
        }

        public ICollection<string> Keys
        {
            get
            {
                EnsureObject();
                List<string> keys = new List<string>(members.Count);
                foreach (KeyValuePair<string, JsonData> member in members)
                    keys.Add(member.Key);
                return keys;
            }
        }

        public bool ContainsKey(string key)
        {
            return type == JsonType.Object && key != null && memberIndex.ContainsKey(key);
        }

        public JsonData this[string key]
        {
            get
            {
                if (type != JsonType.Object)
                    throw new InvalidOperationException("the JSON value is not an object (it is " + type + ")");
                int index;
                if (key == null || !memberIndex.TryGetValue(key, out index))
                    throw new KeyNotFoundException("the JSON object has no key '" + key + "'");
                return members[index].Value;
            }
            set
            {
                if (key == null)
                    throw new ArgumentNullException("key");
                EnsureObject();
                int index;
                if (memberIndex.TryGetValue(key, out index))
                    members[index] = new KeyValuePair<string, JsonData>(key, value);
                else
                {
                    memberIndex[key] = members.Count;
                    members.Add(new KeyValuePair<string, JsonData>(key, value));
                }
            }
        }

        public JsonData this[int index]
        {
            get
            {
                if (type == JsonType.Array)
                    return items[index];
                if (type == JsonType.Object)
                    return members[index].Value;
                throw new InvalidOperationException("the JSON value is neither an object nor an array");
            }
            set
            {
                if (type == JsonType.Object)
                {
                    KeyValuePair<string, JsonData> member = members[index];
                    members[index] = new KeyValuePair<string, JsonData>(member.Key, value);
                    return;
                }
                EnsureArray();
                items[index] = value;
            }
        }

        public int Add(JsonData value)
        {
            EnsureArray();
            items.Add(value);
            return items.Count - 1;
        }

        void EnsureObject()
        {
            if (type == JsonType.None)
                SetJsonType(JsonType.Object);
            else if (type != JsonType.Object)
                throw new InvalidOperationException("the JSON value is not an object (it is " + type + ")");
        }

        void EnsureArray()
        {
            if (type == JsonType.None)
                SetJsonType(JsonType.Array);
            else if (type != JsonType.Array)
                throw new InvalidOperationException("the JSON value is not an array (it is " + type + ")");
        }

        internal IEnumerable<KeyValuePair<string, JsonData>> Members { get { return members; } }
        internal IEnumerable<JsonData> Items { get { return items; } }

        public static implicit operator JsonData(bool value) { return new JsonData(value); }
        public static implicit operator JsonData(int value) { return new JsonData(value); }
        public static implicit operator JsonData(long value) { return new JsonData(value); }
        public static implicit operator JsonData(double value) { return new JsonData(value); }
        public static implicit operator JsonData(string value) { return value == null ? null : new JsonData(value); }

        static InvalidCastException Mismatch(JsonData data, string wanted)
        {
            return new InvalidCastException("the JSON value holds " + (data == null ? "nothing" : data.type.ToString()) +
                                            ", not " + wanted);
        }

        public static explicit operator string(JsonData data)
        {
            if (data == null || data.type != JsonType.String)
                throw Mismatch(data, "a text");
            return data.text;
        }

        public static explicit operator int(JsonData data)
        {
            if (data == null || data.type != JsonType.Int)
                throw Mismatch(data, "an int");
            return (int)data.integer;
        }

        // A long takes an int too: a number that fits 32 bits is read as an int.
        public static explicit operator long(JsonData data)
        {
            if (data == null || (data.type != JsonType.Long && data.type != JsonType.Int))
                throw Mismatch(data, "a long");
            return data.integer;
        }

        public static explicit operator double(JsonData data)
        {
            if (data == null || data.type != JsonType.Double)
                throw Mismatch(data, "a double");
            return data.real;
        }

        public static explicit operator bool(JsonData data)
        {
            if (data == null || data.type != JsonType.Boolean)
                throw Mismatch(data, "a bool");
            return data.flag;
        }

        public string ToJson()
        {
            StringBuilder output = new StringBuilder();
            JsonMapper.WriteData(this, output, 0);
            return output.ToString();
        }

        // The text for a text value, the JSON text for everything else.
        public override string ToString()
        {
            switch (type)
            {
                case JsonType.String: return text;
                case JsonType.Int:
                case JsonType.Long: return integer.ToString(CultureInfo.InvariantCulture);
                case JsonType.Double: return real.ToString("R", CultureInfo.InvariantCulture);
                case JsonType.Boolean: return flag ? "true" : "false";
                case JsonType.None: return "";
                default: return ToJson();
            }
        }

        internal string TextValue { get { return text; } }
        internal long IntegerValue { get { return integer; } }
        internal double RealValue { get { return real; } }
        internal bool FlagValue { get { return flag; } }
    }
}

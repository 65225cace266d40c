using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Json;
using System.Text;
using LitJson;

// The managed half of bench_json: texts shaped like what the plug-ins exchange (objects of short
// texts, numbers and flags, and one long text), read and written by both of the bindings' JSON
// modules, by the cross-promotion binding's LitJson mapper and by the class library's System.Json.
public static class JsonBench
{
    static object s_TextValue, s_TableValue;
    static JsonValue s_SystemValue;
    static JsonData s_LitValue;

    // Size 0: one cross-promotion event as the native half sends it (a reward).
    const string EventText =
        "{\"hash\": 12, \"name\": \"reward\", \"data\": {\"name\": \"Coins\", \"quantity\": 5, \"receipt\": \"r-2026-0001\"}}";

    public static string MakeText(int bytes)
    {
        if (bytes <= 0)
            return EventText;
        var text = new StringBuilder("{\"note\": \"");
        for (int i = 0; i < bytes / 4; ++i)
            text.Append((char)('a' + i % 26));
        text.Append("\", \"items\": [");
        for (int i = 0; text.Length < bytes; ++i)
        {
            if (i > 0)
                text.Append(", ");
            text.Append("{\"id\": ").Append(i.ToString(CultureInfo.InvariantCulture))
                .Append(", \"name\": \"reward item ").Append(i.ToString(CultureInfo.InvariantCulture))
                .Append("\", \"amount\": ").Append((i * 2.5).ToString(CultureInfo.InvariantCulture))
                .Append(", \"active\": ").Append(i % 2 == 0 ? "true" : "false").Append("}");
        }
        text.Append("]}");
        return text.ToString();
    }

    public static void Prepare(string text)
    {
        s_TextValue = JsonText.Parse(text);
        s_TableValue = JsonTable.Decode(text);
        s_SystemValue = JsonValue.Parse(text);
        s_LitValue = JsonMapper.ToObject(text);
    }

    public static int DecodeJsonText(string text) { return JsonText.Parse(text) != null ? 1 : 0; }
    public static int DecodeJsonTable(string text) { return JsonTable.Decode(text) != null ? 1 : 0; }
    public static int DecodeSystemJson(string text) { return JsonValue.Parse(text) != null ? 1 : 0; }

    public static int EncodeJsonText(string unused) { return JsonText.Write(s_TextValue).Length; }
    public static int EncodeJsonTable(string unused) { return JsonTable.Encode(s_TableValue).Length; }
    public static int EncodeSystemJson(string unused) { return s_SystemValue.ToString().Length; }
    public static int DecodeLitJson(string text) { return JsonMapper.ToObject(text) != null ? 1 : 0; }
    public static int EncodeLitJson(string unused) { return JsonMapper.ToJson(s_LitValue).Length; }
}

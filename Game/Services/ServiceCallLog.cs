using System.Collections.Generic;
using System.Globalization;
using System.Text;

// What a service front was asked, in order, on a machine where no platform service answers. It
// keeps the latest Capacity calls, so a long session does not grow it without end.
public class ServiceCallLog
{
    public const int Capacity = 256;

    readonly List<string> calls = new List<string>();

    public int Count { get { return calls.Count; } }

    // One call: the member's name, then its arguments in invariant text, "Name(a, b)".
    public void Add(string member, params object[] arguments)
    {
        var text = new StringBuilder(member);
        if (arguments != null && arguments.Length > 0)
        {
            text.Append('(');
            for (int i = 0; i < arguments.Length; ++i)
                text.Append(i == 0 ? "" : ", ").Append(Format(arguments[i]));
            text.Append(')');
        }
        if (calls.Count == Capacity)
            calls.RemoveAt(0);
        calls.Add(text.ToString());
    }

    public string[] ToArray() { return calls.ToArray(); }

    public void Clear() { calls.Clear(); }

    static string Format(object value)
    {
        if (value == null)
            return "null";
        var table = value as IDictionary<string, object>;
        if (table != null)
        {
            var keys = new List<string>(table.Keys);
            keys.Sort(string.CompareOrdinal);
            var text = new StringBuilder("{");
            foreach (string key in keys)
                text.Append(text.Length == 1 ? "" : ", ").Append(key).Append('=').Append(Format(table[key]));
            return text.Append('}').ToString();
        }
        var list = value as string[];
        if (list != null)
            return "[" + string.Join(", ", list) + "]";
        return System.Convert.ToString(value, CultureInfo.InvariantCulture);
    }
}

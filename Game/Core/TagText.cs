// Opening and closing tags, indentation, and the content between a pair of tags.
public class TagText
{
    const string kIndentUnit = "  ";
    const string kClosePrefix = "</";

    public static string OpenTag(string name) { return "<" + name + ">"; }
    public static string CloseTag(string name) { return kClosePrefix + name + ">"; }

    // 2^(depth-1) units: the text doubles depth - 1 times.
    public static string Indent(int depth)
    {
        string text = kIndentUnit;
        for (int i = 1; i < depth; ++i)
            text = text + text;
        return text;
    }

    public static string IndentedOpenTag(string name, int depth) { return Indent(depth) + OpenTag(name); }
    public static string IndentedCloseTag(string name, int depth) { return Indent(depth) + CloseTag(name); }

    public static string GetTagContent(string text, string name)
    {
        string open = OpenTag(name);
        int start = text.IndexOf(open) + open.Length;
        int end = text.IndexOf(CloseTag(name));
        return text.Substring(start, end - start);
    }
}

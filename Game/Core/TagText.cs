// Opening and closing tags, indentation, and the content between a pair of tags.
public class TagText
{
    public static string OpenTag(string name) { throw Unbuilt.Member("TagText", "OpenTag"); }
    public static string CloseTag(string name) { throw Unbuilt.Member("TagText", "CloseTag"); }
    public static string Indent(int depth) { throw Unbuilt.Member("TagText", "Indent"); }
    public static string IndentedOpenTag(string name, int depth) { throw Unbuilt.Member("TagText", "IndentedOpenTag"); }
    public static string IndentedCloseTag(string name, int depth) { throw Unbuilt.Member("TagText", "IndentedCloseTag"); }
    public static string GetTagContent(string text, string name) { throw Unbuilt.Member("TagText", "GetTagContent"); }
}

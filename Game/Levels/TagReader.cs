// Walks the tags of an online service reply: opening and closing tags and their contents.
public class TagReader
{
    public string text;
    public string tagName = "";
    public string content = "";
    public int position;
    public bool isOpening;

    public TagReader(string text) { throw Unbuilt.Member("TagReader", "TagReader"); }
    public bool ReadNext() { throw Unbuilt.Member("TagReader", "ReadNext"); }
    public bool ReadWithin(string name) { throw Unbuilt.Member("TagReader", "ReadWithin"); }
}

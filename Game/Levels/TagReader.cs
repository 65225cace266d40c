// Walks the tags of an online service reply: opening and closing tags and their contents. A reply
// is a flat run of tags; an opening tag's content is the text up to the next tag, trimmed. Tags
// need not balance or nest, and a text with no further delimiter simply ends the walk.
public class TagReader
{
    public const char TagOpen = '<';
    public const char TagClose = '>';
    public const char EndMarker = '/';

    public string text;
    public string tagName = "";
    public string content = "";
    public int position;
    public bool isOpening;

    public TagReader(string text)
    {
        this.text = text ?? "";
    }

    // Advances to the next tag. False when there is none, when it is not closed, or when it is an
    // opening tag that no later tag follows (so it has no content).
    public bool ReadNext()
    {
        if (position < 0 || position >= text.Length)
            position = -1;
        else
            position = text.IndexOf(TagOpen, position);
        if (position < 0)
            return false;
        ++position;
        int end = text.IndexOf(TagClose, position);
        if (end < 0)
            return false;
        tagName = text.Substring(position, end - position);
        position = end;
        if (tagName.Length > 0 && tagName[0] == EndMarker)
        {
            // A closing tag keeps the content of the opening tag before it.
            isOpening = false;
            tagName = tagName.Substring(1);
            return true;
        }
        isOpening = true;
        int next = text.IndexOf(TagOpen, position);
        if (next < 0)
            return false;
        content = text.Substring(position + 1, next - position - 1).Trim();
        return true;
    }

    // The next tag, as long as it is not the closing tag of `name`.
    public bool ReadWithin(string name)
    {
        if (!ReadNext())
            return false;
        return isOpening || tagName != name;
    }
}

using System;

// A forward scan of a level text in the plain form the game writes: elements with ASCII names and
// quoted ASCII attribute values, whitespace between them, one root. The scan keeps where each tag
// and attribute lies and makes a string only of the attribute values asked for. Anything outside
// that form (a declaration, a comment, an entity or character reference, text, a control
// character, a name with a prefix, a fault) makes Scan return false, and the caller reads the
// text with the full XML reader instead: for every text Scan accepts both readers see the same
// elements, attributes and values.
public class LevelTextScanner
{
    string m_Text = "";
    // Per tag: kind (0 start, 1 empty, 2 end), name start, name length, first attribute, count.
    int[] m_Tags = new int[5 * 64];
    int m_TagCount;
    // Per attribute: name start, name length, value start, value length.
    int[] m_Attributes = new int[4 * 128];
    int m_AttributeCount;
    int[] m_Open = new int[16];   // tags still open, as tag numbers
    int m_NextAttribute;          // the attribute after the one found last

    public int TagCount { get { return m_TagCount; } }

    // Per ASCII character: 1 a name's first character, 2 a name's later one (1 counts as both),
    // 4 a character an attribute value keeps as it is.
    static readonly byte[] s_Classes = MakeClasses();

    static byte[] MakeClasses()
    {
        byte[] classes = new byte[128];
        for (int c = ' '; c <= '~'; ++c)
            if (c != '<' && c != '&')
                classes[c] = 4;
        for (int c = 'a'; c <= 'z'; ++c)
        {
            classes[c] |= 3;
            classes[c - 'a' + 'A'] |= 3;
        }
        classes['_'] |= 3;
        for (int c = '0'; c <= '9'; ++c)
            classes[c] |= 2;
        classes['-'] |= 2;
        classes['.'] |= 2;
        return classes;
    }

    public bool Scan(string text)
    {
        m_Text = text ?? "";
        string s = m_Text;
        m_TagCount = 0;
        m_AttributeCount = 0;
        int depth = 0;
        bool rootSeen = false;
        int i = 0, n = s.Length;
        while (true)
        {
            while (i < n && IsSpace(s[i]))
                ++i;
            if (i >= n)
                break;
            if (s[i] != '<' || i + 1 >= n)
                return false;
            ++i;
            if (s[i] == '/')
            {
                ++i;
                int nameStart = i;
                if (!ScanName(s, ref i) || depth == 0)
                    return false;
                int endNameLength = i - nameStart;
                int open = m_Open[depth - 1];
                if (!SameSpan(m_Tags[5 * open + 1], m_Tags[5 * open + 2], nameStart, endNameLength))
                    return false;
                while (i < n && IsSpace(s[i]))
                    ++i;
                if (i >= n || s[i] != '>')
                    return false;
                ++i;
                AddTag(2, nameStart, endNameLength, m_AttributeCount, 0);
                --depth;
                continue;
            }
            if (depth == 0 && rootSeen)
                return false;   // a second root
            int start = i;
            if (!ScanName(s, ref i))
                return false;
            int nameLength = i - start;
            int firstAttribute = m_AttributeCount;
            int kind = -1;
            while (kind < 0)
            {
                int spaceStart = i;
                while (i < n && IsSpace(s[i]))
                    ++i;
                if (i >= n)
                    return false;
                char c = s[i];
                if (c == '>')
                {
                    kind = 0;
                    ++i;
                }
                else if (c == '/')
                {
                    if (i + 1 >= n || s[i + 1] != '>')
                        return false;
                    kind = 1;
                    i += 2;
                }
                else
                {
                    if (i == spaceStart || !ScanAttribute(s, ref i, firstAttribute))
                        return false;
                }
            }
            AddTag(kind, start, nameLength, firstAttribute, m_AttributeCount - firstAttribute);
            rootSeen = true;
            if (kind == 0)
            {
                if (depth == m_Open.Length)
                    Array.Resize(ref m_Open, depth * 2);
                m_Open[depth++] = m_TagCount - 1;
            }
        }
        return rootSeen && depth == 0;
    }

    // name="value" or name='value'; the value holds printable ASCII but '<' and '&'.
    bool ScanAttribute(string s, ref int i, int firstAttribute)
    {
        int n = s.Length;
        int nameStart = i;
        if (!ScanName(s, ref i))
            return false;
        int nameLength = i - nameStart;
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i >= n || s[i] != '=')
            return false;
        ++i;
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i >= n || (s[i] != '"' && s[i] != '\''))
            return false;
        char quote = s[i++];
        int valueStart = i;
        byte[] classes = s_Classes;
        char c;
        while (i < n && (c = s[i]) != quote)
        {
            if (c >= 128 || (classes[c] & 4) == 0)
                return false;
            ++i;
        }
        if (i >= n)
            return false;
        int valueLength = i - valueStart;
        ++i;
        for (int a = firstAttribute; a < m_AttributeCount; ++a)
            if (SameSpan(m_Attributes[4 * a], m_Attributes[4 * a + 1], nameStart, nameLength))
                return false;   // the same attribute twice
        if (4 * (m_AttributeCount + 1) > m_Attributes.Length)
            Array.Resize(ref m_Attributes, m_Attributes.Length * 2);
        int at = 4 * m_AttributeCount++;
        m_Attributes[at] = nameStart;
        m_Attributes[at + 1] = nameLength;
        m_Attributes[at + 2] = valueStart;
        m_Attributes[at + 3] = valueLength;
        return true;
    }

    // An ASCII name without a prefix: a letter or '_', then letters, digits, '_', '-' and '.';
    // names starting with "xml" in any case are left to the full reader.
    static bool ScanName(string s, ref int i)
    {
        int n = s.Length;
        int start = i;
        byte[] classes = s_Classes;
        if (i >= n || s[i] >= 128 || (classes[s[i]] & 1) == 0)
            return false;
        ++i;
        char c;
        while (i < n && (c = s[i]) < 128 && (classes[c] & 2) != 0)
            ++i;
        if (i - start >= 3 && (s[start] | 0x20) == 'x' && (s[start + 1] | 0x20) == 'm' && (s[start + 2] | 0x20) == 'l')
            return false;
        return true;
    }

    void AddTag(int kind, int nameStart, int nameLength, int firstAttribute, int attributeCount)
    {
        if (5 * (m_TagCount + 1) > m_Tags.Length)
            Array.Resize(ref m_Tags, m_Tags.Length * 2);
        int at = 5 * m_TagCount++;
        m_Tags[at] = kind;
        m_Tags[at + 1] = nameStart;
        m_Tags[at + 2] = nameLength;
        m_Tags[at + 3] = firstAttribute;
        m_Tags[at + 4] = attributeCount;
    }

    static bool IsSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    // Names are a few characters long: compared here, they cost less than a call of the
    // runtime's comparison.
    bool SameSpan(int a, int aLength, int b, int bLength)
    {
        if (aLength != bLength)
            return false;
        string s = m_Text;
        for (int k = 0; k < aLength; ++k)
            if (s[a + k] != s[b + k])
                return false;
        return true;
    }

    bool SpanIs(int start, int length, string name)
    {
        if (length != name.Length)
            return false;
        string s = m_Text;
        for (int k = 0; k < length; ++k)
            if (s[start + k] != name[k])
                return false;
        return true;
    }

    public bool IsStart(int tag) { return m_Tags[5 * tag] != 2; }
    public bool IsEmpty(int tag) { return m_Tags[5 * tag] == 1; }
    public bool IsEnd(int tag) { return m_Tags[5 * tag] == 2; }

    // The tag's name is `name` (an end tag's is the name of the element it closes).
    public bool NameIs(int tag, string name)
    {
        return SpanIs(m_Tags[5 * tag + 1], m_Tags[5 * tag + 2], name);
    }

    // The name of a start tag among `names`, as its index; -1 for none.
    public int NameIndex(int tag, string[] names)
    {
        for (int k = 0; k < names.Length; ++k)
            if (NameIs(tag, names[k]))
                return k;
        return -1;
    }

    // Readers ask for a tag's attributes mostly in the order they are written, so the search
    // starts after the attribute found last and goes round the tag's attributes once.
    int FindAttribute(int tag, string name)
    {
        int first = m_Tags[5 * tag + 3], count = m_Tags[5 * tag + 4];
        int end = first + count;
        int a = m_NextAttribute > first && m_NextAttribute < end ? m_NextAttribute : first;
        for (int k = 0; k < count; ++k)
        {
            if (SpanIs(m_Attributes[4 * a], m_Attributes[4 * a + 1], name))
            {
                m_NextAttribute = a + 1;
                return a;
            }
            if (++a == end)
                a = first;
        }
        return -1;
    }

    // The attribute's value, or null when the tag has none of that name.
    public string GetAttribute(int tag, string name)
    {
        int a = FindAttribute(tag, name);
        return a < 0 ? null : m_Text.Substring(m_Attributes[4 * a + 2], m_Attributes[4 * a + 3]);
    }

    // The attribute's value, the same string as an earlier one of `seen` that it spells (a
    // level names few kinds of piece many times), else a new one, kept in `seen`; null without
    // the attribute.
    public string GetAttribute(int tag, string name, System.Collections.Generic.List<string> seen)
    {
        int a = FindAttribute(tag, name);
        if (a < 0)
            return null;
        int start = m_Attributes[4 * a + 2], length = m_Attributes[4 * a + 3];
        for (int k = 0; k < seen.Count; ++k)
            if (SpanIs(start, length, seen[k]))
                return seen[k];
        string value = m_Text.Substring(start, length);
        if (seen.Count < 64)
            seen.Add(value);
        return value;
    }

    // Where the attribute's value lies in the text; false without the attribute.
    public bool GetAttributeSpan(int tag, string name, out int start, out int length)
    {
        int a = FindAttribute(tag, name);
        start = a < 0 ? 0 : m_Attributes[4 * a + 2];
        length = a < 0 ? 0 : m_Attributes[4 * a + 3];
        return a >= 0;
    }

    // Moves t to the next start tag named `item` (any name for null) inside the container whose
    // start tag t was on, as a reader of the container's children does: true there; false on the
    // first end tag named `container` (t then on it) or past the last tag. Children of other
    // names are passed over, and so are their end tags.
    public bool NextItem(ref int t, string container, string item)
    {
        while (++t < m_TagCount)
        {
            if (m_Tags[5 * t] == 2)
            {
                if (NameIs(t, container))
                    return false;
                continue;
            }
            if (item == null || NameIs(t, item))
                return true;
        }
        return false;
    }

    public string Text { get { return m_Text; } }
}

// The growing character buffer a level text is written into. A text is thousands of short
// pieces (names, quotes, digits); the runtime's string builder costs more per piece than
// copying it, so the pieces are copied here and the text becomes a string once, at the end.
public sealed class LevelTextWriter
{
    char[] m_Chars;
    int m_Length;

    public LevelTextWriter(int capacity)
    {
        m_Chars = new char[capacity > 16 ? capacity : 16];
    }

    public int Length { get { return m_Length; } }

    // Empties the buffer; one that grew past `keep` characters gives its memory back.
    public void Clear(int keep)
    {
        m_Length = 0;
        if (m_Chars.Length > keep)
            m_Chars = new char[keep > 16 ? keep : 16];
    }

    void Reserve(int count)
    {
        if (m_Length + count <= m_Chars.Length)
            return;
        int size = m_Chars.Length * 2;
        while (size < m_Length + count)
            size *= 2;
        char[] grown = new char[size];
        System.Array.Copy(m_Chars, grown, m_Length);
        m_Chars = grown;
    }

    public LevelTextWriter Append(char c)
    {
        if (m_Length == m_Chars.Length)
            Reserve(1);
        m_Chars[m_Length++] = c;
        return this;
    }

    public LevelTextWriter Append(string text)
    {
        return Append(text, 0, text.Length);
    }

    public LevelTextWriter Append(string text, int start, int count)
    {
        Reserve(count);
        char[] chars = m_Chars;
        int at = m_Length;
        for (int i = 0; i < count; ++i)
            chars[at + i] = text[start + i];
        m_Length = at + count;
        return this;
    }

    public override string ToString()
    {
        return new string(m_Chars, 0, m_Length);
    }
}

using System.Globalization;
using System.Text;
using MirelEngine;

// Deals the numbers 0 to Size - 1 in a random order without repeats; a new pass never starts with
// the number the previous pass ended on.
public class ShuffleBag
{
    public int[] Values;
    public int Size;
    public int Position;
    public int Last = -1;   // the number the latest order ends on; -1 before the first

    public ShuffleBag(int size)
    {
        if (size < 0)
        {
            Debug.LogError("ShuffleBag: a bag of " + size.ToString(CultureInfo.InvariantCulture) + " numbers is made empty");
            size = 0;
        }
        Size = size;
        Values = new int[size];
        Reset();
    }

    public void Reset()
    {
        Position = 0;
        for (int i = 0; i < Size; ++i)
            Values[i] = i;
        if (Size == 0)
            return;
        for (int i = 0; i < Size; ++i)
        {
            int j = Random.Range(i, Size);
            int swap = Values[i];
            Values[i] = Values[j];
            Values[j] = swap;
        }
        if (Values[0] == Last)
        {
            Values[0] = Values[Size - 1];
            Values[Size - 1] = Last;
        }
        Last = Values[Size - 1];
    }

    // -1 once the pass is dealt.
    public int Next()
    {
        if (Position >= Size)
            return -1;
        return Values[Position++];
    }

    public int NextCycling()
    {
        if (Position >= Size)
            Reset();
        return Next();
    }

    // The number dealt last in this pass; -1 before the first.
    public int Current()
    {
        return Position == 0 ? -1 : Values[Position - 1];
    }

    public bool IsExhausted() { return Position >= Size; }

    public int Count() { return Size; }

    public override string ToString()
    {
        var text = new StringBuilder();
        for (int i = 0; i < Size; ++i)
            text.Append(i == 0 ? "" : ",").Append(Values[i].ToString(CultureInfo.InvariantCulture));
        return text.ToString();
    }
}

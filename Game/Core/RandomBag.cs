using System.Collections.Generic;
using System.Text;
using MirelEngine;

// Hands out its items in a random order without repeats until exhausted; a new pass never starts
// with the item the last pass ended on.
public class RandomBag<T>
{
    public T[] items;
    public int[] order;      // a permutation of item indices
    public int count;
    public int position;     // next place in order
    public int last = -1;    // item index placed last in the latest order

    // An empty list leaves the bag without arrays.
    public RandomBag(List<T> list)
    {
        if (list.Count == 0)
            return;
        Init(list.Count);
        for (int i = 0; i < list.Count; ++i)
            items[i] = list[i];
    }

    public int Count() { return count; }

    public void Init(int n)
    {
        count = n;
        last = -1;
        order = new int[n];
        items = new T[n];
        Reset();
    }

    public void Reset()
    {
        position = 0;
        for (int i = 0; i < count; ++i)
            order[i] = i;
        Shuffle();
    }

    public void Shuffle()
    {
        for (int i = 0; i < count; ++i)
        {
            int j = Random.Range(i, count);
            int swap = order[i];
            order[i] = order[j];
            order[j] = swap;
        }
        // The pass that just ended handed out `last` at its end; do not start with it again.
        if (order[0] == last)
        {
            int swap = order[0];
            order[0] = order[count - 1];
            order[count - 1] = swap;
        }
        last = order[count - 1];
    }

    public bool IsEmpty() { return position >= count; }

    public T TryNext()
    {
        if (IsEmpty())
            return default(T);
        return items[order[position++]];
    }

    public T Next()
    {
        if (IsEmpty())
            Reset();
        return TryNext();
    }

    public T Last()
    {
        if (position == 0)
            return default(T);
        return items[order[position - 1]];
    }

    public string ToText()
    {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < count; ++i)
            text.Append(InvariantText.Format(order[i])).Append(',');
        return text.ToString();
    }
}

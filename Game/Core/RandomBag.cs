using System.Collections.Generic;

// Hands out its items in a random order without repeats until exhausted; a new pass never starts
// with the item the last pass ended on.
public class RandomBag<T>
{
    public T[] items;
    public int[] order;      // a permutation of item indices
    public int count;
    public int position;     // next place in order
    public int last = -1;    // item index placed last in the latest order

    public RandomBag(List<T> list) { throw Unbuilt.Member("RandomBag", "RandomBag"); }
    public int Count() { throw Unbuilt.Member("RandomBag", "Count"); }
    public void Init(int n) { throw Unbuilt.Member("RandomBag", "Init"); }
    public void Reset() { throw Unbuilt.Member("RandomBag", "Reset"); }
    public void Shuffle() { throw Unbuilt.Member("RandomBag", "Shuffle"); }
    public bool IsEmpty() { throw Unbuilt.Member("RandomBag", "IsEmpty"); }
    public T TryNext() { throw Unbuilt.Member("RandomBag", "TryNext"); }
    public T Next() { throw Unbuilt.Member("RandomBag", "Next"); }
    public T Last() { throw Unbuilt.Member("RandomBag", "Last"); }
    public string ToText() { throw Unbuilt.Member("RandomBag", "ToText"); }
}

using System.Collections.Generic;
using MirelEngine;

// Orders points by z, the direction the level runs along.
public class ZOrderComparer : IComparer<Vector3>
{
    public int Compare(Vector3 a, Vector3 b) { return a.z.CompareTo(b.z); }
}

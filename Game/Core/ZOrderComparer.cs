using System.Collections.Generic;
using MirelEngine;

// Orders points by z.
public class ZOrderComparer : IComparer<Vector3>
{
    public int Compare(Vector3 a, Vector3 b) { throw Unbuilt.Member("ZOrderComparer", "Compare"); }
}

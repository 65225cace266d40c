using System;
using MirelEngine;

// A named camera view of the tap input.
[Serializable]
public class TapView
{
    public string name;
    public Transform anchor;
}

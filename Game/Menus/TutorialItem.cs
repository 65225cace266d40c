using System;
using MirelEngine;

// One item of a tutorial step: a sprite, where the pointer goes and what the window frames.
[Serializable]
public class TutorialItem
{
    public Component sprite;
    public Transform pointerAnchor;
    public Collider focusTarget;   // may be empty
    public float waitTime;         // seconds
    public bool showPointer;
    public bool hidePointerFirst;
    public int focusStyle;
    public bool waitForList;
}

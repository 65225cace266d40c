using System;
using MirelEngine;

// One step of the menu tutorial.
[Serializable]
public class TutorialStep
{
    public int[] deviceTypes;   // 11 matches every device
    public AnimationClip clip;
    public TutorialItem[] items;
    public bool chain = true;
    public bool needsGameCenter;
    public bool showHint;

    public TutorialItem FirstItem() { throw Unbuilt.Member("TutorialStep", "FirstItem"); }
    public TutorialItem LastItem() { throw Unbuilt.Member("TutorialStep", "LastItem"); }
}

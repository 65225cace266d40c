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

    // Null for a step without items.
    public TutorialItem FirstItem() { return items != null && items.Length > 0 ? items[0] : null; }
    public TutorialItem LastItem() { return items != null && items.Length > 0 ? items[items.Length - 1] : null; }
}

using MirelEngine;

// A hint card that grows in front of the camera while the game is paused, dismissed by a tap,
// Space or the input axis once 0.8 s of real time have passed.
public class HintOverlay : MonoBehaviour
{
    public static float shownAt = float.MaxValue;   // real time; the largest float while none is up

    public TextMesh textMesh;
    public string desktopText;
    public string mobileText;
    public Object unusedReference;
    public bool shown;
    public bool showAtStart;
    public bool dismissRequested;

    public static float SizeFactor() { throw Unbuilt.Member("HintOverlay", "SizeFactor"); }
    public void SetCaption() { throw Unbuilt.Member("HintOverlay", "SetCaption"); }
    public void Hide() { throw Unbuilt.Member("HintOverlay", "Hide"); }
    public void Show() { throw Unbuilt.Member("HintOverlay", "Show"); }
    public void Dismiss() { throw Unbuilt.Member("HintOverlay", "Dismiss"); }
    public void RequestDismiss() { throw Unbuilt.Member("HintOverlay", "RequestDismiss"); }
}

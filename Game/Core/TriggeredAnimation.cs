using MirelEngine;

// Plays an animation and a sound once when the truck enters its trigger.
public class TriggeredAnimation : MonoBehaviour
{
    public new Animation animation;
    public AudioClip clipA;
    public AudioClip clipB;
    public bool useClipA;
    public bool played;

    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("TriggeredAnimation", "OnPlayModeChanged"); }
}

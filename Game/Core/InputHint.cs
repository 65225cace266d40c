using System.Collections;
using MirelEngine;

// An animated input hint that fades away once the player performs the shown input.
public class InputHint : MonoBehaviour
{
    public new Animation animation;
    public AnimationClip largeScreenClip;
    public AnimationClip phoneClip;
    public bool watchLeft;
    public bool done;

    public IEnumerator Fade() { throw Unbuilt.Member("InputHint", "Fade"); }
}

using System.Collections;
using MirelEngine;

// The editor's tap input: the play/stop control, its toolbars and icons, and the hint panel.
public class PlayToggle : TapInput
{
    public static PlayToggle Instance;

    public TextMesh hintText;
    public GameObject hintPanel;
    public GameObject toolbarA;
    public GameObject toolbarB;
    public Animation mainAnimation;
    public Animation iconAnimationA;
    public AnimationClip iconClipA1;
    public AnimationClip iconClipA2;
    public Animation iconAnimationB;
    public AnimationClip iconClipB1;
    public AnimationClip iconClipB2;
    public AnimationClip mainClipEdit;
    public AnimationClip mainClipPlay;
    public float toolbarAEditY;
    public float toolbarAPlayY;
    public float toolbarBEditZ;
    public float toolbarBPlayZ;
    public bool iconSwapRunning;
    public bool ready;

    public void Setup() { throw Unbuilt.Member("PlayToggle", "Setup"); }
    public void OnModeChanged(bool editing) { throw Unbuilt.Member("PlayToggle", "OnModeChanged"); }
    public void StopListening() { throw Unbuilt.Member("PlayToggle", "StopListening"); }
    public void OpenHelpPage() { throw Unbuilt.Member("PlayToggle", "OpenHelpPage"); }
    public IEnumerator ShowHint(string text) { throw Unbuilt.Member("PlayToggle", "ShowHint"); }
    public void HideHint() { throw Unbuilt.Member("PlayToggle", "HideHint"); }
    public IEnumerator SwapIcons(bool editing) { throw Unbuilt.Member("PlayToggle", "SwapIcons"); }
}

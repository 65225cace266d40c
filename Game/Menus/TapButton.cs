using MirelEngine;

// A tappable 3D button: its id, its state materials and its click.
public class TapButton : MonoBehaviour
{
    public Material[] stateMaterials;   // 0 up, 1 pressed
    public string buttonId;
    public AudioClip clickSound;        // may be empty
    public Renderer targetRenderer;     // may be empty
    public Renderer shownRenderer;
    public int state;
    public bool fireOnPress;
    public bool interactable = true;

    public void ResolveRenderer() { throw Unbuilt.Member("TapButton", "ResolveRenderer"); }
    public void SetState(int state) { throw Unbuilt.Member("TapButton", "SetState"); }
    public void PlayClick() { throw Unbuilt.Member("TapButton", "PlayClick"); }
}

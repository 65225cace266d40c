using MirelEngine;

// A tappable 3D button on a collider's game object: its id, its state materials and its click.
// TapInput shows its states and fires it.
public class TapButton : MonoBehaviour
{
    public Material[] stateMaterials;   // 0 up, 1 pressed; fewer than 2: the material never changes
    public string buttonId;
    public AudioClip clickSound;        // may be empty
    public Renderer targetRenderer;     // may be empty: the button's own renderer shows the states
    public Renderer shownRenderer;      // set when the button starts
    public int state;                   // starts at 0 without touching the material
    public bool fireOnPress;
    public bool interactable = true;

    void Start()
    {
        ResolveRenderer();
    }

    public void ResolveRenderer()
    {
        shownRenderer = targetRenderer ? targetRenderer : renderer;
    }

    public void SetState(int state)
    {
        if (this.state == state || !interactable || shownRenderer == null)
            return;
        this.state = state;
        if (stateMaterials == null || stateMaterials.Length < 2)
            return;
        // A state past the materials changes the state alone.
        if (state >= 0 && state < stateMaterials.Length && stateMaterials[state] != null)
            shownRenderer.sharedMaterial = stateMaterials[state];
    }

    public void PlayClick()
    {
        if (clickSound == null)
            return;
        // Without a sound manager (a scene whose scripts cannot make one) the click is lost, not
        // the rest of the fire.
        SoundManager sounds = SoundManager.Instance;
        if (sounds != null)
            sounds.Play(clickSound);
    }
}

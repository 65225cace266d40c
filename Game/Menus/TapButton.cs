using System.Collections.Generic;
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

    // The buttons that SetState took out of state 0 and that have not been set back since, with any
    // a tap input marked for being shown pressed some other way: the only buttons a hover frame's
    // release can change, so that a frame does not walk every listed button. A destroyed button
    // stays here until the next release passes over it.
    static readonly List<TapButton> s_Raised = new List<TapButton>();
    bool m_Raised;

    internal static List<TapButton> Raised { get { return s_Raised; } }

    internal void MarkRaised()
    {
        if (m_Raised)
            return;
        m_Raised = true;
        s_Raised.Add(this);
    }

    internal void UnmarkRaised()
    {
        if (!m_Raised)
            return;
        m_Raised = false;
        int last = s_Raised.Count - 1;
        for (int i = last; i >= 0; --i)
            if (ReferenceEquals(s_Raised[i], this))
            {
                s_Raised[i] = s_Raised[last];
                s_Raised.RemoveAt(last);
                return;
            }
    }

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
        if (state != 0)
            MarkRaised();
        else
            UnmarkRaised();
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

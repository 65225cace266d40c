using MirelEngine;

// The parts of one level-select row that are shown and hidden together.
public class ShowToggle : MonoBehaviour
{
    public Renderer rendererA;
    public Renderer rendererB;
    public GameObject linkedObject;
    public bool isShown = true;
    public TextMesh label;                           // the pack name
    public Bucket bucket;
    public System.Collections.Generic.List<LevelItem> items;   // created on first use
    public int bucketIndex;

    public bool IsShown() { return isShown; }

    // The parts the level select has not filled in yet are passed over.
    public void SetShown(bool shown)
    {
        isShown = shown;
        if (rendererA != null)
            rendererA.enabled = shown;
        if (rendererB != null)
            rendererB.enabled = shown;
        if (linkedObject != null)
            linkedObject.active = shown;
    }
}

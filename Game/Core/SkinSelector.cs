using MirelEngine;

// The truck's skin: the stored index, stepping to the next one and the tick sound.
public class SkinSelector : MonoBehaviour
{
    public static SkinSelector Instance;

    public AudioClip tickClip;
    public new Camera camera;
    public Renderer targetRenderer;
    public Renderer extraRenderer;
    public Material[] materials;
    public Rect tapRect;
    public float nextTickTime;
    public float tickInterval = 0.3f;

    public static int GetCurrentSkin() { throw Unbuilt.Member("SkinSelector", "GetCurrentSkin"); }
    public void SelectNext() { throw Unbuilt.Member("SkinSelector", "SelectNext"); }
    public void Tick() { throw Unbuilt.Member("SkinSelector", "Tick"); }
    public void ApplySkin(int index) { throw Unbuilt.Member("SkinSelector", "ApplySkin"); }
}

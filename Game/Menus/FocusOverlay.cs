using MirelEngine;

// A dark overlay with a window that frames what the tutorial points at.
public class FocusOverlay : MonoBehaviour
{
    public static FocusOverlay Instance;
    public static float MaxAlpha = 0.721f;

    public Material[] styleMaterials;   // style 0 covers everything
    public Mesh mesh;
    public Renderer overlayRenderer;
    public int[] cornerTopLeft = { 5, 9 };
    public int[] cornerTopRight = { 4, 8 };
    public int[] cornerBottomLeft = { 7, 10 };
    public int[] cornerBottomRight = { 6, 11 };
    public Vector3[] baseVertices;
    public int windowSlot;
    public Bounds ownBounds;
    public Vector2 xRange = new Vector2(-0.75f, 0.75f);
    public Vector2 yRange = new Vector2(-0.5f, 0.5f);

    public void Focus(int style, Bounds target) { throw Unbuilt.Member("FocusOverlay", "Focus"); }
    // The engine calls a parameterless Reset on a script added while the world is not playing;
    // the running game always plays, so only the tutorial calls this one.
    public void Reset() { throw Unbuilt.Member("FocusOverlay", "Reset"); }
    public void SetAlpha(float alpha) { throw Unbuilt.Member("FocusOverlay", "SetAlpha"); }
    public void Hide() { throw Unbuilt.Member("FocusOverlay", "Hide"); }
}

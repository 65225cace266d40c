using MirelEngine;

// A dark overlay with a window that frames what the tutorial points at: a frame mesh of 12
// vertices whose four inner corners (two vertices each) move to where the target's bounds lie on
// the overlay. The overlay's two material slots take the style's material.
public class FocusOverlay : MonoBehaviour
{
    public static FocusOverlay Instance;
    public static float MaxAlpha = 0.721f;

    public Material[] styleMaterials;   // style 0 covers everything
    public Mesh mesh;                   // the own mesh filter's copy, set in Awake
    public Renderer overlayRenderer;    // two material slots
    public int[] cornerTopLeft = { 5, 9 };
    public int[] cornerTopRight = { 4, 8 };
    public int[] cornerBottomLeft = { 7, 10 };
    public int[] cornerBottomRight = { 6, 11 };
    public Vector3[] baseVertices;      // the mesh as it was at start
    public int windowSlot;              // the material slot Focus replaces
    public Bounds ownBounds;            // world bounds of the overlay at start
    public Vector2 xRange = new Vector2(-0.75f, 0.75f);   // local x of the window vertices
    public Vector2 yRange = new Vector2(-0.5f, 0.5f);     // local y of the window vertices

    void Awake()
    {
        Instance = this;
        overlayRenderer = renderer;
        MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
        if (filter != null)
            mesh = filter.mesh;
        if (mesh != null)
            baseVertices = mesh.vertices;
        if (overlayRenderer != null)
            ownBounds = overlayRenderer.bounds;
        if (mesh == null || overlayRenderer == null)
            Debug.LogError("FocusOverlay.Awake: '" + name + "' needs a mesh filter and a renderer; the overlay stays as it is");
    }

    void OnDestroy()
    {
        if (Instance == this)
            Instance = null;
    }

    // Style 0 covers the whole screen; any other style cuts the window around the target (world
    // bounds) and shows that style's material in the window slot.
    public void Focus(int style, Bounds target)
    {
        if (overlayRenderer == null)
            return;
        overlayRenderer.enabled = true;
        if (styleMaterials == null || style < 0 || style >= styleMaterials.Length)
        {
            Debug.LogError("FocusOverlay.Focus: no material for style " + style + "; the overlay stays as it is");
            return;
        }
        Material look = styleMaterials[style];
        Material[] slots = overlayRenderer.materials;
        if (style == 0)
        {
            for (int i = 0; i < slots.Length; ++i)
                slots[i] = look;
            overlayRenderer.materials = slots;
            return;
        }
        if (windowSlot >= 0 && windowSlot < slots.Length)
        {
            slots[windowSlot] = look;
            overlayRenderer.materials = slots;
        }
        if (mesh == null)
            return;
        Vector3[] vertices = mesh.vertices;
        if (!Covers(vertices, cornerTopLeft) || !Covers(vertices, cornerTopRight) ||
            !Covers(vertices, cornerBottomLeft) || !Covers(vertices, cornerBottomRight))
        {
            Debug.LogError("FocusOverlay.Focus: the mesh of '" + name + "' has only " + vertices.Length +
                           " vertices, too few for its window corners");
            return;
        }

        Vector3 min = target.min, max = target.max;
        Vector3 topLeft, topRight, bottomLeft, bottomRight;
        bool menuPlane = GameUtil.IsSceneB();
        bool levelPlane = !menuPlane && GameUtil.IsSceneA();
        if (menuPlane)
        {
            // The menu lies in the x-y plane, seen along +z.
            topLeft = new Vector3(min.x, max.y, min.z);
            topRight = new Vector3(max.x, max.y, min.z);
            bottomLeft = new Vector3(min.x, min.y, min.z);
            bottomRight = new Vector3(max.x, min.y, min.z);
        }
        else if (levelPlane)
        {
            // In the level scene the menu lies in the z-y plane, seen along +x: z runs right to left.
            topLeft = new Vector3(min.x, max.y, max.z);
            topRight = new Vector3(min.x, max.y, min.z);
            bottomLeft = new Vector3(min.x, min.y, max.z);
            bottomRight = new Vector3(min.x, min.y, min.z);
        }
        else
        {
            topLeft = topRight = bottomLeft = bottomRight = Vector3.zero;
        }

        Place(vertices, cornerTopLeft, Window(topLeft, menuPlane, levelPlane));
        Place(vertices, cornerTopRight, Window(topRight, menuPlane, levelPlane));
        Place(vertices, cornerBottomLeft, Window(bottomLeft, menuPlane, levelPlane));
        Place(vertices, cornerBottomRight, Window(bottomRight, menuPlane, levelPlane));
        mesh.vertices = vertices;
    }

    // The whole overlay again: the start mesh and style 0 in both slots.
    // The engine calls a parameterless Reset on a script added while the world is not playing;
    // the running game always plays, so only the tutorial calls this one.
    public void Reset()
    {
        if (overlayRenderer == null)
            return;
        overlayRenderer.enabled = true;
        if (mesh != null && baseVertices != null)
            mesh.vertices = baseVertices;
        if (styleMaterials == null || styleMaterials.Length == 0)
            return;
        Material[] slots = overlayRenderer.materials;
        for (int i = 0; i < slots.Length; ++i)
            slots[i] = styleMaterials[0];
        overlayRenderer.materials = slots;
    }

    // Every material of the overlay takes the alpha; its colour stays.
    public void SetAlpha(float alpha)
    {
        if (overlayRenderer == null)
            return;
        foreach (Material material in overlayRenderer.materials)
        {
            if (material == null)
                continue;
            Color color = material.color;
            color.a = alpha;
            material.color = color;
        }
    }

    public void Hide()
    {
        if (overlayRenderer != null)
            overlayRenderer.enabled = false;
    }

    // Where a world corner falls on the window: its share of the overlay's own bounds, clamped,
    // so a target reaching beyond the overlay puts the corner on the overlay's edge.
    Vector3 Window(Vector3 corner, bool menuPlane, bool levelPlane)
    {
        float u = 0f, v = 0f;
        Vector3 size = ownBounds.size;
        if (menuPlane)
        {
            u = Share(corner.x - ownBounds.min.x, size.x);
            v = Share(corner.y - ownBounds.min.y, size.y);
        }
        else if (levelPlane)
        {
            u = Share(ownBounds.max.z - corner.z, size.z);
            v = Share(corner.y - ownBounds.min.y, size.y);
        }
        return new Vector3(Mathf.Lerp(xRange.x, xRange.y, Mathf.Clamp01(u)),
                           Mathf.Lerp(yRange.x, yRange.y, Mathf.Clamp01(v)), 0f);
    }

    // A flat overlay has no extent along an axis: every corner then sits at its low edge.
    static float Share(float offset, float extent)
    {
        return extent > 0f ? offset / extent : 0f;
    }

    static bool Covers(Vector3[] vertices, int[] pair)
    {
        if (pair == null)
            return false;
        foreach (int index in pair)
            if (index < 0 || index >= vertices.Length)
                return false;
        return true;
    }

    static void Place(Vector3[] vertices, int[] pair, Vector3 position)
    {
        foreach (int index in pair)
            vertices[index] = position;
    }
}

using System.Collections;
using MirelEngine;

// Keeps a texture's tiling proportional to its object's scale, so a stretched piece repeats its
// texture instead of stretching it. Outside the editor it applies once and removes itself.
public class TextureTiler : MonoBehaviour
{
    public const string TilingProperty = "_MainTex";

    public static TextureTiler Instance;   // the last one that woke; never cleared

    public new Renderer renderer;          // its own, else one of its children's; may be null
    public bool lockX;
    public bool lockY;
    public bool normalize = true;
    public float factorX = 1.0f;
    public float factorY = 1.0f;
    public Vector2 initialTiling;
    public Vector2 baseScale;

    bool loggedMissingRenderer;

    void Awake()
    {
        Instance = this;
        Vector3 scale = transform.localScale;
        baseScale = new Vector2(scale.x, scale.y);
        renderer = (Renderer)GetComponent(typeof(Renderer));
        if (renderer == null)
            renderer = (Renderer)GetComponentInChildren(typeof(Renderer));
        // Its own material copy: pieces of one kind share a material but not a scale.
        if (renderer != null && renderer.material != null)
            initialTiling = renderer.material.mainTextureScale;
    }

    IEnumerator Start()
    {
        Apply();
        if (!GameUtil.IsEditorScene())
            Object.Destroy(this);
        yield break;
    }

    public void Apply()
    {
        if (renderer == null || renderer.material == null)
        {
            if (!loggedMissingRenderer)
                Debug.Log("TextureTiler.Apply: no renderer to tile on " + gameObject.name);
            loggedMissingRenderer = true;
            return;
        }
        Vector3 scale = transform.localScale;
        float tileX, tileY;
        if (lockX)
        {
            tileX = (float)((double)scale.x * factorX);
            tileY = initialTiling.y;
            if (normalize)
                tileX = Normalized(tileX, baseScale.x);
        }
        else if (lockY)
        {
            tileX = initialTiling.x;
            tileY = (float)((double)scale.y * factorY);
            if (normalize)
                tileY = Normalized(tileY, baseScale.y);
        }
        else
        {
            tileX = (float)((double)scale.x * factorX);
            tileY = (float)((double)scale.y * factorY);
            if (normalize)
            {
                tileX = Normalized(tileX, baseScale.x);
                tileY = Normalized(tileY, baseScale.y);
            }
        }
        renderer.material.SetTextureScale(TilingProperty, new Vector2(tileX, tileY));
    }

    // Relative to the scale the object woke with; a zero base scale leaves the value as it is.
    static float Normalized(float value, float baseValue)
    {
        return baseValue != 0f ? (float)((double)value / baseValue) : value;
    }
}

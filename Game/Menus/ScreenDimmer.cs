using MirelEngine;

// Dims the screen behind the popups with a full-screen GUI texture that eases to its target.
public class ScreenDimmer : MonoBehaviour
{
    public static ScreenDimmer instance;   // may be null

    public GUITexture overlay;
    public float alpha;                    // stored halved: the GUI texture colour convention
    public float targetAlpha;
    public float easing = 0.2f;            // fraction of the remaining distance per frame

    public static ScreenDimmer Instance
    {
        get
        {
            if (instance == null)
                instance = (ScreenDimmer)FindObjectOfType(typeof(ScreenDimmer));
            return instance;
        }
    }

    // Opacities run from 0 (clear) to 1 (opaque); the GUI texture draws 0.5 as fully opaque.
    public void SetOpacityNow(float opacity)
    {
        alpha = opacity * 0.5f;
        ApplyColour();
    }

    public float GetTargetAlpha() { return targetAlpha; }
    public void SetTargetOpacity(float opacity) { targetAlpha = opacity * 0.5f; }
    public float GetEasing() { return easing; }
    public void SetEasing(float easing) { this.easing = easing; }
    public float GetAlpha() { return alpha; }

    void Start()
    {
        if (instance == null)
        {
            instance = this;
            DontDestroyOnLoad(gameObject);
        }
        else if (instance != this)
        {
            Destroy(gameObject);
            return;
        }
        overlay = guiTexture;
        Clear();
    }

    void OnLevelWasLoaded(int level)
    {
        if (overlay == null)
            overlay = guiTexture;
        Clear();
    }

    void Update()
    {
        alpha = Mathf.Lerp(alpha, targetAlpha, easing);
        ApplyColour();
    }

    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    // Undimmed at once, covering the screen as it is now.
    void Clear()
    {
        CoverScreen();
        SetOpacityNow(0f);
        targetAlpha = 0f;
        easing = 0.2f;
    }

    // The element sits at the screen centre; the inset reaches 2 pixels past every edge.
    void CoverScreen()
    {
        if (overlay == null)
        {
            Debug.LogError("ScreenDimmer: no GUI texture on " + name + "; the screen cannot be dimmed");
            return;
        }
        overlay.pixelInset = CoverInset(Screen.width, Screen.height);
    }

    // Integer halving rounds towards zero, so an odd width puts the extra pixel on the right.
    public static Rect CoverInset(int width, int height)
    {
        return new Rect(-width / 2 - 2, -height / 2 - 2, width + 4, height + 4);
    }

    void ApplyColour()
    {
        if (overlay != null)
            overlay.color = new Color(0f, 0f, 0f, alpha);
    }
}

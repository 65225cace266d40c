using MirelEngine;

// A screen-space button drawn with a GUI texture; the level controller shades it while the game
// is paused or over. Its drawing belongs to the menus and is not part of this build: the shade is
// kept for it.
public class GUITextureButton : MonoBehaviour
{
    public float shade;   // 0 full colour; the level controller writes 0 or 0.35

    // The scene's first such button, or null.
    public static GUITextureButton GetFirst()
    {
        return (GUITextureButton)Object.FindObjectOfType(typeof(GUITextureButton));
    }
}

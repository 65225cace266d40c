using MirelEngine;

// A GUI texture in front of the game whose colour the screen-fade tweens fade; one at a time,
// kept here between fades.
public partial class TweenEngine
{
    const string kScreenFadeName = "TweenEngine Screen Fade";

    // Tested by the engine's truth test: a destroyed fade object counts as absent.
    internal static GameObject screenFadeObject;

    // A texture of the screen's size in one colour, made anew on every call.
    public static Texture2D MakeScreenFadeTexture(Color color)
    {
        int width = Screen.width, height = Screen.height;
        Texture2D texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
        Color[] pixels = new Color[width * height];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = color;
        texture.SetPixels(pixels);
        texture.Apply();
        return texture;
    }

    public static void ScreenFadeAdd()
    {
        if (!screenFadeObject)
            ScreenFadeAdd(MakeScreenFadeTexture(Color.black), TweenDefaults.screenFadeDepth);
    }

    public static void ScreenFadeAdd(Texture2D texture)
    {
        ScreenFadeAdd(texture, TweenDefaults.screenFadeDepth);
    }

    // Keeps an existing fade object with its texture and depth.
    public static void ScreenFadeAdd(Texture2D texture, int depth)
    {
        if (screenFadeObject)
            return;
        screenFadeObject = new GameObject(kScreenFadeName);
        screenFadeObject.transform.position = new Vector3(0.5f, 0.5f, depth);
        GUITexture fade = (GUITexture)screenFadeObject.AddComponent("GUITexture");
        fade.texture = texture;
        // Mid grey, the GUI texture's neutral tint, and transparent until a fade raises it.
        fade.color = new Color(0.5f, 0.5f, 0.5f, 0);
    }

    public static void ScreenFadeSwap(Texture2D texture)
    {
        if (screenFadeObject)
            screenFadeObject.guiTexture.texture = texture;
    }

    public static void SetScreenFadeDepth(int depth)
    {
        if (!screenFadeObject)
            return;
        Vector3 position = screenFadeObject.transform.position;
        screenFadeObject.transform.position = new Vector3(position.x, position.y, depth);
    }

    public static void ScreenFadeDestroy()
    {
        if (screenFadeObject)
            Destroy(screenFadeObject);
    }
}

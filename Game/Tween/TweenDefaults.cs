using MirelEngine;

// The values a tween uses for the keys its argument table leaves out.
public static class TweenDefaults
{
    public static float time = 1.0f;
    public static float delay = 0.0f;
    public static TweenEngine.ColorProperty colorProperty = TweenEngine.ColorProperty._Color;
    public static TweenEngine.EaseType easeType = TweenEngine.EaseType.easeOutExpo;
    public static bool isLocal = false;
    public static Space space = Space.Self;
    public static Color gizmoColor = Color.white;
    public static float followFactor = 0.05f;
    // One second of follow time, scaled by the follow factor.
    public static float followTime = 1.0f * followFactor;
    public static int screenFadeDepth = 999999;
    public static float lookAhead = 0.05f;
    public static bool useRealTime = false;
    public static Vector3 up = Vector3.up;
}

using MirelEngine;

// Dims the screen behind the popups with a full-screen GUI texture that eases to its target.
public class ScreenDimmer : MonoBehaviour
{
    public static ScreenDimmer instance;   // may be null

    public GUITexture overlay;
    public float alpha;                    // stored halved: the GUI texture colour convention
    public float targetAlpha;
    public float easing = 0.2f;            // fraction of the remaining distance per frame

    public static ScreenDimmer Instance { get { throw Unbuilt.Member("ScreenDimmer", "Instance"); } }
    public void SetOpacityNow(float opacity) { throw Unbuilt.Member("ScreenDimmer", "SetOpacityNow"); }
    public float GetTargetAlpha() { throw Unbuilt.Member("ScreenDimmer", "GetTargetAlpha"); }
    public void SetTargetOpacity(float opacity) { throw Unbuilt.Member("ScreenDimmer", "SetTargetOpacity"); }
    public float GetEasing() { throw Unbuilt.Member("ScreenDimmer", "GetEasing"); }
    public void SetEasing(float easing) { throw Unbuilt.Member("ScreenDimmer", "SetEasing"); }
    public float GetAlpha() { throw Unbuilt.Member("ScreenDimmer", "GetAlpha"); }
}

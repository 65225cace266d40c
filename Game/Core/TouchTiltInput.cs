using MirelEngine;

// Turns fingers and the device's tilt into the truck's throttle and pitch target; a tap in the
// skin zone steps the skin, a double tap or a shake uses the collected power-up.
public class TouchTiltInput : MonoBehaviour
{
    public static TouchTiltInput Instance;

    public bool touchEnabled = true;
    public Rect padRight = new Rect(512, 0, 512, 768);
    public Rect padLeft = new Rect(0, 0, 512, 768);
    public Rect smallPhoneRight = new Rect(240, 0, 240, 320);
    public Rect smallPhoneLeft = new Rect(0, 0, 240, 320);
    public Rect retinaPhoneRight = new Rect(480, 0, 480, 640);
    public Rect retinaPhoneLeft = new Rect(0, 0, 480, 640);
    public Rect tallPhoneRight = new Rect(568, 0, 568, 640);
    public Rect tallPhoneLeft = new Rect(0, 0, 568, 640);
    public Rect screenRight;
    public Rect screenLeft;
    public Rect skinZone;
    public float throttleInput;
    public float tiltInput;           // degrees
    public float shakeThreshold = 1.1f;
    public float lowPassKernelWidth = 1.0f;               // seconds
    public float accelerometerUpdateInterval = 1f / 60f;  // seconds
    public float lowPassFactor;
    public Vector3 lowPassAcceleration;
    public Vector3 acceleration;
    public Vector3 accelerationDelta;
    public float lastTapTime;         // real time, seconds
    public float doubleTapInterval;   // seconds
    public bool processedThisFrame;

    public static float GetThrottle() { throw Unbuilt.Member("TouchTiltInput", "GetThrottle"); }
    public static float GetTilt() { throw Unbuilt.Member("TouchTiltInput", "GetTilt"); }
    public bool IsLeftZoneTouched() { throw Unbuilt.Member("TouchTiltInput", "IsLeftZoneTouched"); }
    public bool IsRightZoneTouched() { throw Unbuilt.Member("TouchTiltInput", "IsRightZoneTouched"); }
    public bool IsInDriveZone(Vector2 point) { throw Unbuilt.Member("TouchTiltInput", "IsInDriveZone"); }
    public void ProcessFrame() { throw Unbuilt.Member("TouchTiltInput", "ProcessFrame"); }
}

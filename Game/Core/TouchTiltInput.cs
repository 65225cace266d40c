using MirelEngine;

// Turns fingers and the device's tilt into the truck's throttle and pitch target; a tap in the
// skin zone steps the skin, a double tap or a shake uses the collected power-up.
public class TouchTiltInput : MonoBehaviour
{
    const string NoInstanceMessage = "TouchTiltInput: no input in the scene; the truck gets none";
    const float TiltDegreesPerG = 90f;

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
    public Rect skinZone;             // actual screen pixels, origin top left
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

    void Awake()
    {
        Instance = this;
        lowPassFactor = accelerometerUpdateInterval / lowPassKernelWidth;
        padRight = new Rect(512, 0, 512, 768);
        padLeft = new Rect(0, 0, 512, 768);
        smallPhoneRight = new Rect(240, 0, 240, 320);
        smallPhoneLeft = new Rect(0, 0, 240, 320);
        retinaPhoneRight = new Rect(480, 0, 480, 640);
        retinaPhoneLeft = new Rect(0, 0, 480, 640);
        tallPhoneRight = new Rect(568, 0, 568, 640);
        tallPhoneLeft = new Rect(0, 0, 568, 640);
        int half = Screen.width / 2;
        screenLeft = new Rect(0, 0, half, Screen.height);
        screenRight = new Rect(half, 0, half, Screen.height);
    }

    static bool ControlsActive()
    {
        LevelController controller = LevelController.Instance;
        return controller != null && controller.controlsActive;
    }

    public static float GetThrottle()
    {
        if (Instance == null)
        {
            Debug.Log(NoInstanceMessage);
            return 0f;
        }
        Instance.ProcessFrame();
        return Instance.throttleInput;
    }

    public static float GetTilt()
    {
        if (Instance == null)
        {
            Debug.Log(NoInstanceMessage);
            return 0f;
        }
        Instance.ProcessFrame();
        return Instance.tiltInput;
    }

    // A touch as the zones read it: origin top left, whole pixels.
    static Vector2 ZonePoint(Vector2 position)
    {
        return new Vector2((int)position.x, (int)(Screen.height - position.y));
    }

    // The fixed zones are laid out on each family's reference screen; a finer screen of the same
    // family (the retina iPad's 2048 x 1536) is mapped onto it first, or its fingers would only
    // reach the top-left quarter's zones.
    static Vector2 OnReference(Vector2 point, float width, float height)
    {
        if (Screen.width <= 0 || Screen.height <= 0 || (Screen.width == width && Screen.height == height))
            return point;
        return new Vector2((int)(point.x * (double)width / Screen.width), (int)(point.y * (double)height / Screen.height));
    }

    // The zone point on the reference screen of the device type's own zones.
    static Vector2 ReferencePoint(Vector2 point, int type)
    {
        switch (type)
        {
            case 1: return OnReference(point, 480, 320);
            case 3: return OnReference(point, 1024, 768);
            case 4: return OnReference(point, 960, 640);
            case 7: return OnReference(point, 1136, 640);
            default: return point;
        }
    }

    // -1 left zone, +1 right zone, 0 neither (types 2 and 5 have none).
    int DriveSide(Vector2 point, int type)
    {
        Rect right, left;
        switch (type)
        {
            case 3: right = padRight; left = padLeft; break;
            case 1: right = smallPhoneRight; left = smallPhoneLeft; break;
            case 4: right = retinaPhoneRight; left = retinaPhoneLeft; break;
            case 7: right = tallPhoneRight; left = tallPhoneLeft; break;
            case 6: right = screenRight; left = screenLeft; break;
            default: return 0;
        }
        Vector2 onZones = ReferencePoint(point, type);
        if (right.Contains(onZones))
            return 1;
        if (left.Contains(onZones))
            return -1;
        return 0;
    }

    public bool IsLeftZoneTouched() { return IsSideTouched(false); }
    public bool IsRightZoneTouched() { return IsSideTouched(true); }

    bool IsSideTouched(bool rightSide)
    {
        int type = DeviceInfo.GetDeviceType();
        Rect zone;
        float width, height;
        if (type == 1)
        {
            zone = rightSide ? smallPhoneRight : smallPhoneLeft;
            width = 480; height = 320;
        }
        else if (type == 3)
        {
            zone = rightSide ? padRight : padLeft;
            width = 1024; height = 768;
        }
        else if (type == 4)
        {
            zone = rightSide ? retinaPhoneRight : retinaPhoneLeft;
            width = 960; height = 640;
        }
        else if (type == 7 || DeviceInfo.Is16By9())
        {
            zone = rightSide ? tallPhoneRight : tallPhoneLeft;
            width = 1136; height = 640;
        }
        else
            return false;
        foreach (Touch touch in Input.touches)
            if (zone.Contains(OnReference(ZonePoint(touch.position), width, height)))
                return true;
        return false;
    }

    // `point` is a zone point on the device type's reference screen.
    public bool IsInDriveZone(Vector2 point)
    {
        switch (DeviceInfo.GetDeviceType())
        {
            case 1: return smallPhoneRight.Contains(point) || smallPhoneLeft.Contains(point);
            case 4: return retinaPhoneRight.Contains(point) || retinaPhoneLeft.Contains(point);
            case 7: return tallPhoneRight.Contains(point) || tallPhoneLeft.Contains(point);
            default:
                return padRight.Contains(point) || padLeft.Contains(point) || screenRight.Contains(point) ||
                       screenLeft.Contains(point);
        }
    }

    public void ProcessFrame()
    {
        if (processedThisFrame)
            return;
        throttleInput = 0f;
        tiltInput = 0f;
        if (ControlsActive() && touchEnabled)
        {
            int type = DeviceInfo.GetDeviceType();
            foreach (Touch touch in Input.touches)
            {
                if (TakenByButton(touch))
                    continue;
                Vector2 point = ZonePoint(touch.position);
                throttleInput += DriveSide(point, type);
                if (touch.phase != TouchPhase.Began)
                    continue;
                if (skinZone.Contains(point))
                    StepSkin();
                float now = Time.realtimeSinceStartup;
                if (IsInDriveZone(ReferencePoint(point, type)) && now - lastTapTime < doubleTapInterval)
                    FireSpecialAction();
                lastTapTime = now;
            }
            tiltInput += (float)(Input.acceleration.x * (double)TiltDegreesPerG);
        }
        processedThisFrame = true;
    }

    // The fingers that went down on a button (pause, the editor's EDIT, the result's buttons): a
    // button's tap is the button's alone, so such a finger drives nothing, steps no skin and
    // counts for no double tap until it is lifted.
    readonly System.Collections.Generic.List<int> m_ButtonFingers = new System.Collections.Generic.List<int>();

    bool TakenByButton(Touch touch)
    {
        int finger = touch.fingerId;
        if (touch.phase == TouchPhase.Began)
        {
            // A finger number comes back for a later touch: each touch is judged where it begins.
            m_ButtonFingers.Remove(finger);
            if (TapInput.TakesPoint(touch.position))
            {
                m_ButtonFingers.Add(finger);
                GameUtil.LogVerbose("TouchTiltInput: finger " + finger + " went down on a button; it drives nothing");
            }
        }
        bool taken = m_ButtonFingers.Contains(finger);
        if (taken && (touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled))
            m_ButtonFingers.Remove(finger);
        return taken;
    }

    void LateUpdate()
    {
        // While the controls are off the flag stays set, so the last frame's values hold.
        if (ControlsActive())
            processedThisFrame = false;
    }

    void Update()
    {
        if (!ControlsActive())
            return;
        acceleration = Input.acceleration;
        lowPassAcceleration = Vector3.Lerp(lowPassAcceleration, acceleration, lowPassFactor);
        accelerationDelta = acceleration - lowPassAcceleration;
        if (Mathf.Abs(accelerationDelta.z) >= shakeThreshold)
            FireSpecialAction();
    }

    static void StepSkin()
    {
        SkinSelector selector = SkinSelector.Instance;
        if (!ControlsActive() || selector == null)
            return;
        selector.Tick();
        selector.SelectNext();
    }

    static void FireSpecialAction()
    {
        if (!ControlsActive())
            return;
        GameObject truck = GameObject.Find(GameNames.Objects.Truck);
        if (truck == null)
            return;
        TruckEffects effects = (TruckEffects)truck.GetComponent(typeof(TruckEffects));
        if (effects != null && effects.pickup != null && effects.pickup.ready)
            effects.pickup.UsePending();
    }
}

using MirelEngine;

// A passenger: a loose body pressed onto the truck's bed and kept upright while aboard, lost when
// it falls, lies still, hits the ground or touches a lost passenger off the truck.
public class Immigrant : MonoBehaviour
{
    public static float AboardForce = 8.0f;
    public static float UprightSpring = 0.4f;
    public static float UprightDamper = 0.1f;

    public Renderer indicator;        // shown while off the truck; may be null
    public Transform cachedTransform;
    public Rigidbody cachedBody;
    public bool inPlay = true;
    public bool aboard = true;
    public int variant;               // index into the level progress's loss voices
    public Vector3 startPosition;
    public Quaternion startRotation;
    public float stillTime;
    public float checkInterval = 0.1f;
    public float lastCheckTime;
    public float lossSoundInterval;   // seconds
    public float leftBedTime = float.MaxValue;

    // Longer than this off the bed before boarding again counts as a re-boarding.
    const float ReboardDelay = 3.5f;

    protected void Awake()
    {
        if (GameUtil.IsEditorScene() && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged += OnPlayModeChanged;
        if (indicator != null)
            indicator.enabled = false;
    }

    protected void Start()
    {
        LevelProgress progress = LevelProgress.Instance;
        if (progress != null)
            progress.Register(this);
        cachedTransform = transform;
        cachedBody = rigidbody;
        startPosition = cachedTransform.position;
        startRotation = cachedTransform.rotation;
    }

    protected void OnDestroy()
    {
        if (GameUtil.IsEditorScene() && LevelEditor.Instance != null)
            LevelEditor.Instance.PlayModeChanged -= OnPlayModeChanged;
    }

    static bool ControlsActive()
    {
        LevelController controller = LevelController.Instance;
        return controller != null && controller.controlsActive;
    }

    void Update()
    {
        if (!ControlsActive())
            return;
        float elapsed = Time.time - lastCheckTime;
        if (elapsed < checkInterval)
            return;
        // Carry the overshoot so that checks keep a steady rhythm whatever the frame time. An
        // overshoot of a whole interval or more (the first check in a level loaded late, a long
        // hitch) starts the rhythm afresh: carried, it would make every frame a check until the
        // rhythm caught up, and a still body would be lost within a few frames.
        float overshoot = elapsed - checkInterval;
        lastCheckTime = overshoot < checkInterval ? Time.time - overshoot : Time.time;
        if (inPlay && cachedTransform != null && cachedTransform.position.y < LevelController.Instance.fallLimitY)
            Lose();
        // A body lying perfectly still only counts off the bed: one asleep on a stopped truck
        // is still carried. Each check adds the time it covers, so the still time is time, not a
        // count of checks times one frame.
        if (inPlay && !aboard && cachedBody != null)
        {
            if (Mathf.Approximately(cachedBody.velocity.sqrMagnitude, 0f))
            {
                stillTime += checkInterval;
                if (stillTime > 3f * checkInterval)
                    Lose();
            }
            else
                stillTime = 0f;
        }
        else
            stillTime = 0f;
    }

    protected void OnCollisionEnter(Collision collision) { TestCollision(collision); }
    void OnCollisionStay(Collision collision) { TestCollision(collision); }

    void TestCollision(Collision collision)
    {
        if (!inPlay || !ControlsActive() || collision == null || collision.gameObject == null)
            return;
        int layer = collision.gameObject.layer;
        if (layer == Layers.Ground || layer == Layers.GroundB || layer == Layers.GroundC)
        {
            if (inPlay && !aboard)
                Lose();
        }
        else if (layer == Layers.Passenger)
        {
            Immigrant other = (Immigrant)collision.gameObject.GetComponent(typeof(Immigrant));
            if (other != null && other.inPlay)
                return;
            if (inPlay && !aboard)
                Lose();
        }
    }

    public virtual void OnPlayModeChanged(bool editing)
    {
        Rigidbody body = cachedBody != null ? cachedBody : rigidbody;
        if (!editing)
        {
            if (body != null)
            {
                body.isKinematic = false;
                body.WakeUp();
            }
            return;
        }
        Transform own = cachedTransform != null ? cachedTransform : transform;
        own.position = startPosition;
        own.rotation = startRotation;
        inPlay = true;
        if (body != null)
        {
            body.velocity = Vector3.zero;
            body.angularVelocity = Vector3.zero;
            body.isKinematic = true;
        }
    }

    public void SetAboard(bool aboard)
    {
        this.aboard = aboard;
        ConstantForce push = (ConstantForce)GetComponent(typeof(ConstantForce));
        ConfigurableJoint joint = (ConfigurableJoint)GetComponent(typeof(ConfigurableJoint));
        if (!aboard)
        {
            push.force = Vector3.zero;
            JointDrive drive = joint.angularXDrive;
            drive.mode = 0;
            joint.angularXDrive = drive;
            leftBedTime = Time.time;
            if (indicator != null)
                indicator.enabled = true;
            return;
        }
        push.force = new Vector3(0f, -AboardForce, 0f);
        JointDrive upright = joint.angularXDrive;
        upright.mode = 1;
        upright.positionSpring = UprightSpring;
        upright.positionDamper = UprightDamper;
        joint.angularXDrive = upright;
        // The leave time starts at the largest float, so the first boarding never counts.
        if (Time.time - leftBedTime > ReboardDelay && GameStats.Instance != null)
            GameStats.Instance.RecordStat(AchievementTypes.ReBoarded, 1);
        if (indicator != null)
            indicator.enabled = false;
    }

    public void Lose()
    {
        if (!inPlay)
        {
            Debug.Log("Passenger already lost at " + Time.time.ToString(System.Globalization.CultureInfo.InvariantCulture));
            return;
        }
        if (DeviceInfo.GetDeviceType() == 1)
            lossSoundInterval = 0.3f;
        LevelProgress progress = LevelProgress.Instance;
        if (progress != null && Time.time - progress.lastLossSoundTime > lossSoundInterval)
            progress.PlayLossSound(this);
        inPlay = false;
        ConfigurableJoint joint = (ConfigurableJoint)GetComponent(typeof(ConfigurableJoint));
        JointDrive limp = joint.angularXDrive;
        limp.mode = 0;
        joint.angularXDrive = limp;
        if (progress != null)
        {
            progress.OnPassengerLost(this);
            progress.lastLossSoundTime = Time.time;
        }
    }
}

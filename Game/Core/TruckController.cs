using ArgumentException = System.ArgumentException;
using MirelEngine;

// The vehicle base: two wheel colliders, gears and engine speed, motor and brake torque each
// fixed step, wheel graphics, distance rolled and the engine sound.
public class TruckController : MonoBehaviour
{
    // Reverse, then first to fifth. The engine turns at the driven wheels' rpm times the ratio, so
    // with the shift points of the player's truck (up above 2700, down below 1500) first gear
    // runs to about 32 km/h on 0.25 m wheels and fifth reaches the 6500 cap near 250 km/h.
    public static readonly float[] DefaultGearRatios = { 8.0f, 8.0f, 5.5f, 4.0f, 3.0f, 2.4f };

    // A curve's torque figure at which the truck gives maxTorque.
    const double CurveUnit = 5000.0;
    const float EngineRpmCap = 6500f;
    const float AirborneTorqueShare = 0.1f;
    const int SoundInterval = 5;   // steps skipped between engine-sound updates
    public const string WheelObjectName = "WheelCollider";
    const string NoGraphicMessage = "TruckController.CreateWheel: the wheel has no graphic";

    public TruckRecorder recorder;   // may be null
    public Transform frontWheelGraphic;
    public Transform rearWheelGraphic;
    public AnimationCurve torqueCurveGear1 = DefaultTorqueCurve();
    public AnimationCurve torqueCurveGear2 = DefaultTorqueCurve();
    public AnimationCurve torqueCurveGear3 = DefaultTorqueCurve();
    public AnimationCurve torqueCurveGear4 = DefaultTorqueCurve();
    public AnimationCurve torqueCurveGear5 = DefaultTorqueCurve();
    public float[] gearRatios = (float[])DefaultGearRatios.Clone();   // index 0 is reverse
    public AudioSource engineSound;  // may be null: the truck then runs silently
    public TruckWheel[] wheels;      // front, rear; null when the wheels could not be built
    public float wheelSmoothTime = 0.04f;
    public bool engineSoundEnabled = true;
    public float suspensionDistance = 0.2f;
    public float suspensionSpring = 2.0f;
    public float suspensionDamper = 0.01f;
    public float wheelRadius = 0.25f;
    public float maxTorque = 150f;
    public float brakeTorque = 2000f;
    public float wheelMass = 3.0f;
    public Vector3 centerOfMassOffset;
    public int drivenMask = 1;       // wheel kinds that receive motor torque
    public float idleRpm = 500f;
    public float frontForwardStiffness = 0.15f;
    public float rearForwardStiffness = 0.15f;
    public float frontSidewaysStiffness = 0.03f;
    public float rearSidewaysStiffness = 0.015f;
    public float rpmRiseRate = 500f;  // per second
    public float rpmFallRate = 1000f; // per second
    public int gear = 1;              // 0 reverse, 1 to 5 forward
    public float pitchFactor;
    public float minPitch;
    public float basePitch;
    public float pitchJitter;
    public float distance;            // metres rolled by the driven wheels
    public float rpmToSpeed;          // metres per second per wheel rpm
    public float maxWheelForce;
    public float engineRpm;
    public int soundTimer;            // fixed steps until the next engine-sound update

    // A straight fall from 5000 at rest to nothing at 8000 rpm.
    public static AnimationCurve DefaultTorqueCurve()
    {
        return AnimationCurve.Linear(0f, 5000f, 8000f, 0f);
    }

    protected void Awake()
    {
        Rigidbody body = rigidbody;
        if (body != null)
            body.isKinematic = true;
        rpmToSpeed = (float)(wheelRadius * 6.2831855 / 60.0);
        try
        {
            wheels = new TruckWheel[] { CreateWheel(frontWheelGraphic, 1), CreateWheel(rearWheelGraphic, 2) };
        }
        catch (ArgumentException error)
        {
            // The truck drives nothing without both graphics; each step then says so.
            Debug.LogError(error.Message);
            wheels = null;
        }
        if (wheels != null)
            foreach (TruckWheel wheel in wheels)
            {
                WheelCollider collider = wheel.collider;
                collider.suspensionDistance = suspensionDistance;
                JointSpring spring = collider.suspensionSpring;
                spring.spring = suspensionSpring;
                spring.damper = suspensionDamper;
                collider.suspensionSpring = spring;
                collider.radius = wheelRadius;
                collider.mass = wheelMass;
            }
        if (body != null)
        {
            body.centerOfMass = body.centerOfMass + centerOfMassOffset;
            // Assigning the mass again makes the body take the moved centre into its inertia.
            body.mass = body.mass;
            body.isKinematic = false;
        }
        engineSound = (AudioSource)GetComponent(typeof(AudioSource));
        if (engineSound == null)
            Debug.Log("TruckController: no AudioSource on the truck; it runs silently");
        else
            engineSound.velocityUpdateMode = AudioVelocityUpdateMode.Fixed;
    }

    public TruckWheel CreateWheel(Transform graphic, int kind)
    {
        if (graphic == null)
            throw new ArgumentException(NoGraphicMessage, "graphic");
        GameObject holder = new GameObject(WheelObjectName);
        holder.layer = Layers.Wheel;
        holder.transform.parent = transform;
        holder.transform.position = graphic.position;
        WheelCollider collider = (WheelCollider)holder.AddComponent(typeof(WheelCollider));
        collider.motorTorque = 0f;

        TruckWheel wheel = new TruckWheel();
        wheel.graphic = graphic;
        wheel.colliderObject = holder;
        wheel.collider = collider;
        wheel.basePosition = holder.transform.localPosition;
        wheel.kind = kind;

        WheelFrictionCurve forward = collider.forwardFriction;
        forward.stiffness = kind == 1 ? frontForwardStiffness : rearForwardStiffness;
        collider.forwardFriction = forward;
        WheelFrictionCurve sideways = collider.sidewaysFriction;
        sideways.stiffness = kind == 1 ? frontSidewaysStiffness : rearSidewaysStiffness;
        collider.sidewaysFriction = sideways;
        return wheel;
    }

    public float GetTorque(int gear, float engineSpeed)
    {
        AnimationCurve curve;
        switch (gear)
        {
            case 0:
            case 1: curve = torqueCurveGear1; break;
            case 2: curve = torqueCurveGear2; break;
            case 3: curve = torqueCurveGear3; break;
            case 4: curve = torqueCurveGear4; break;
            default: curve = torqueCurveGear5; break;
        }
        float torque = (float)(curve.Evaluate(engineSpeed) * (double)maxTorque / CurveUnit);
        return gear == 0 ? -torque : torque;
    }

    bool IsDriven(TruckWheel wheel) { return (wheel.kind & drivenMask) != 0; }

    public void Drive(float throttle, bool brake)
    {
        float dt = Time.fixedDeltaTime;
        if (recorder != null)
            recorder.Record(gameObject, throttle, gear);
        if (wheels == null)
        {
            Debug.Log("TruckController.Drive: the truck has no wheels at " + InvariantText.Format(Time.time));
            return;
        }

        Transform own = transform;
        float rpmSum = 0f;
        int driven = 0;
        foreach (TruckWheel wheel in wheels)
        {
            WheelCollider collider = wheel.collider;
            float rpm = collider.rpm;
            if (IsDriven(wheel))
            {
                rpmSum += rpm;
                ++driven;
            }
            wheel.spinAngle = Mathf.Repeat((float)(wheel.spinAngle + dt * (double)rpm * 360.0 / 60.0), 360f);
            Transform graphic = wheel.graphic;
            graphic.localRotation = Quaternion.Euler(wheel.spinAngle, 0f, 0f);

            Vector3 local = graphic.localPosition;
            float targetY;
            WheelHit hit;
            if (!collider.GetGroundHit(out hit))
            {
                targetY = wheel.basePosition.y - suspensionDistance;
                wheel.grounded = false;
            }
            else
            {
                // How far the graphic's centre stands above the hit along the truck's up axis,
                // less the radius, is how far the graphic must drop to touch the ground.
                float clearance = Vector3.Dot(graphic.position - hit.point, own.up) - collider.radius;
                targetY = local.y - clearance;
                wheel.grounded = true;
                maxWheelForce = Mathf.Max(maxWheelForce, hit.force);
            }
            Vector3 velocity = Vector3.zero;
            graphic.localPosition = Vector3.SmoothDamp(local, new Vector3(local.x, targetY, local.z), ref velocity, wheelSmoothTime);
        }

        float averageRpm = driven > 1 ? rpmSum / driven : driven == 1 ? rpmSum : 0f;
        distance += (float)(averageRpm * (double)rpmToSpeed * dt);

        float engaged = Mathf.Abs(averageRpm * gearRatios[gear]);
        engineRpm = Mathf.Clamp(engaged, engineRpm - rpmFallRate * dt, engineRpm + rpmRiseRate * dt);
        engineRpm = Mathf.Min(engineRpm, EngineRpmCap);

        float wheelTorque = driven > 0 ? (float)(GetTorque(gear, engineRpm) * (double)throttle / driven) : 0f;
        // The throttle enters twice, so the torque grows with its square; taking its size the
        // second time keeps the torque's direction that of the throttle, so that braking in a
        // forward gear (a negative throttle) never pushes the truck on against its brakes.
        float motor = (float)(wheelTorque * (double)Mathf.Abs(throttle));
        foreach (TruckWheel wheel in wheels)
        {
            if (IsDriven(wheel))
                wheel.collider.motorTorque = wheel.grounded ? motor : (float)(motor * (double)AirborneTorqueShare);
            wheel.collider.brakeTorque = brake ? brakeTorque : 0f;
        }
        engineRpm = Mathf.Max(engineRpm, idleRpm);
        UpdateEngineSound(throttle);
    }

    void UpdateEngineSound(float throttle)
    {
        if (engineSound == null)
            return;
        int before = soundTimer--;
        if (before > 0 || !engineSoundEnabled)
            return;
        soundTimer = SoundInterval;
        Rigidbody body = rigidbody;
        float forward = body != null ? body.velocity.z : 0f;
        float highest = basePitch + Random.Range(-pitchJitter, pitchJitter);
        engineSound.pitch = Mathf.Clamp(forward * pitchFactor, minPitch, highest);
        if ((engineRpm > idleRpm + 1f || throttle > 0f) && !engineSound.isPlaying)
            engineSound.Play();
    }

    public void GearUp()
    {
        if (gear < gearRatios.Length - 1)
            ++gear;
    }

    public void GearDown()
    {
        if (gear > 0)
            --gear;
    }

    public void ResetWheels()
    {
        if (wheels == null)
            return;
        foreach (TruckWheel wheel in wheels)
        {
            Vector3 local = wheel.graphic.localPosition;
            wheel.graphic.localPosition = new Vector3(local.x, wheel.basePosition.y, local.z);
            wheel.collider.motorTorque = 0f;
        }
    }

    public float GetSpeedKmh()
    {
        Rigidbody body = rigidbody;
        return body != null ? (float)(body.velocity.magnitude * 3.6) : 0f;
    }

    public int GetGear() { return gear; }
    public float GetEngineRpm() { return engineRpm; }
    public float GetDistance() { return distance; }
    public bool IsEngineSoundPlaying() { return engineSound != null && engineSound.isPlaying; }
}

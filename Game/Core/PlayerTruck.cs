using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The game's truck: player input, automatic gears, braking, pitch stabilising, jumps, flips and
// wheelies for the statistics, impact sounds, exhaust, skin and the fall that fails the level.
public class PlayerTruck : TruckController
{
    const float BrakeSpeed = 0.1f;          // m/s along z the throttle must oppose to brake
    const float FullFlipDegrees = 320f;
    const float WheelieRecordMetres = 100f;
    const int HistoryLength = 4;
    const float EngineVolume = 0.2f;

    public ParticleEmitter exhaust;
    public Renderer bodyRenderer;
    public Material defaultMaterial;
    public Material skin7Material;
    public Material skin8Material;
    public SmoothFollower cameraRig;
    public Transform rearFollower;
    public Transform frontFollower;
    public Transform cachedTransform;
    public Rigidbody cachedBody;
    public AudioClip[] lightImpactSounds;
    public AudioClip[] heavyImpactSounds;
    public List<float> forceHistory = new List<float>();   // newest first, at most four
    public float shiftDownRpm = 1500f;
    public float shiftUpRpm = 2700f;
    public float tiltTarget;          // degrees
    public float tiltTorque;
    public float airTime;             // seconds
    public float minJumpAirTime = 0.2f;
    public float minJumpHeight = 0.5f;
    public bool jumping;
    public bool allAirborne;
    public float throttle;
    public float minThrottle;
    public float maxThrottle;
    public bool braking;
    public float wheelieDistance;
    public float wheelieStartZ;
    public float flipAngle;           // degrees
    public Quaternion lastRotation;
    public bool impactArmed = true;
    public Vector3 startPosition;
    public Quaternion startRotation;
    public float lightImpactThreshold = 2000f;
    public float heavyImpactThreshold = 4000f;

    bool subscribedToEditor;
    // The editor's test play: the centre of mass the truck had before editing first held it.
    Vector3 restCentreOfMass;
    bool restCentreKnown;

    void Start()
    {
        cachedTransform = transform;
        cachedBody = rigidbody;
        if (cachedBody != null)
            cachedBody.maxAngularVelocity = 2.0f;
        SyncWheelFollowers();
        startPosition = cachedTransform.position;
        startRotation = cachedTransform.rotation;
        lastRotation = startRotation;
        if (!GameUtil.IsEditorScene())
        {
            if (engineSound != null)
                StartCoroutine(EngineFadeIn());
        }
        else
            subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    static bool ControlsActive()
    {
        LevelController controller = LevelController.Instance;
        return controller != null && controller.controlsActive;
    }

    void Update()
    {
        float range = Mathf.Max(Mathf.Abs(minThrottle), Mathf.Abs(maxThrottle));
        throttle = Mathf.Clamp(TouchTiltInput.GetThrottle() * range, minThrottle, maxThrottle);
        tiltTarget = TouchTiltInput.GetTilt();
        SyncWheelFollowers();
        UpdateImpacts();
        maxWheelForce = 0f;
        allAirborne = !AnyWheelGrounded();
        UpdateJump(Time.deltaTime);
        UpdateWheelie();
        LevelController controller = LevelController.Instance;
        if (controller != null && controller.controlsActive && cachedTransform.position.y < controller.fallLimitY)
            controller.LevelFailed();
        UpdateFlip();
    }

    bool AnyWheelGrounded()
    {
        if (wheels != null)
            foreach (TruckWheel wheel in wheels)
                if (wheel.grounded)
                    return true;
        return false;
    }

    bool WheelGrounded(int index) { return wheels != null && index < wheels.Length && wheels[index].grounded; }

    // The mean of the last few per-frame wheel forces rises sharply when the truck lands or hits
    // something; one impact sound plays per rise, and a frame without one re-arms it.
    public void UpdateImpacts()
    {
        float before = Average(forceHistory);
        forceHistory.Insert(0, maxWheelForce);
        if (forceHistory.Count > HistoryLength)
            forceHistory.RemoveAt(HistoryLength);
        float after = Average(forceHistory);
        float rise = after - before;
        // The first frame's history was empty: its mean is no number and only re-arms.
        if (rise <= lightImpactThreshold || float.IsNaN(rise) || !impactArmed)
        {
            impactArmed = true;
            return;
        }
        impactArmed = false;
        SoundManager sounds = SoundManager.Instance;
        if (sounds == null)
            return;
        AudioClip light = PickClip(lightImpactSounds);
        if (light != null)
            sounds.Play(light, Mathf.Clamp((float)(0.2 + Mathf.Abs(rise) * 0.00006), 0.2f, 0.5f));
        if (rise > heavyImpactThreshold)
        {
            AudioClip heavy = PickClip(heavyImpactSounds);
            if (heavy != null)
                sounds.Play(heavy);
        }
    }

    static AudioClip PickClip(AudioClip[] clips)
    {
        if (clips == null || clips.Length == 0)
            return null;
        return clips[Random.Range(0, clips.Length)];
    }

    static int GroundMask() { return (1 << Layers.Ground) | (1 << Layers.GroundB); }

    bool GroundBelow(out float distance)
    {
        RaycastHit hit;
        bool found = Physics.Raycast(cachedTransform.position, Vector3.down, out hit, Mathf.Infinity, GroundMask());
        distance = found ? hit.distance : 0f;
        return found;
    }

    // A jump is a stretch of more than minJumpAirTime off the ground while the ground lies more
    // than minJumpHeight below; during it the camera leads further ahead.
    public void UpdateJump(float deltaTime)
    {
        bool grounded = AnyWheelGrounded();
        float below;
        if (!jumping)
        {
            if (grounded)
            {
                airTime = 0f;
                return;
            }
            airTime += deltaTime;
            if (GroundBelow(out below) && airTime > minJumpAirTime && below > minJumpHeight)
                jumping = true;
            return;
        }
        if (grounded)
        {
            jumping = false;
            if (cameraRig != null)
                cameraRig.leadScaleTarget = 0f;
            return;
        }
        if (GroundBelow(out below) && cameraRig != null)
            cameraRig.leadScaleTarget = below > minJumpHeight ? (float)(below * 1.2) : 0f;
    }

    // A wheelie runs from the last frame the front wheel touched down to the next one.
    public void UpdateWheelie()
    {
        float z = cachedTransform.position.z;
        if (WheelGrounded(1) && !WheelGrounded(0))
            wheelieDistance = z - wheelieStartZ;
        if (!WheelGrounded(0))
            return;
        if (wheelieDistance > WheelieRecordMetres && GameStats.Instance != null)
            GameStats.Instance.RecordStat(AchievementTypes.LongestWheelie, Mathf.FloorToInt(wheelieDistance));
        wheelieDistance = 0f;
        wheelieStartZ = z;
    }

    // Rotation is summed frame by frame during a jump; a landing after a full turn is a flip.
    public void UpdateFlip()
    {
        Quaternion rotation = cachedBody != null ? cachedBody.rotation : cachedTransform.rotation;
        if (!jumping)
        {
            if (Mathf.Abs(flipAngle) >= FullFlipDegrees && ControlsActive() && GameStats.Instance != null)
                GameStats.Instance.RecordStat(AchievementTypes.FullFlip, 1);
            flipAngle = 0f;
            // The jump's first frame measures from here, not from the end of the previous jump.
            lastRotation = rotation;
            return;
        }
        flipAngle += Quaternion.Angle(rotation, lastRotation);
        lastRotation = rotation;
    }

    void FixedUpdate()
    {
        Vector3 v = cachedBody != null ? cachedBody.velocity : Vector3.zero;
        braking = (throttle < 0f && v.z > BrakeSpeed && gear != 0) || (throttle > 0f && v.z < -BrakeSpeed && gear == 0);
        if (gear == 1 && throttle < 0f && !braking)
            GearDown();
        else if (gear == 0 && throttle > 0f && !braking)
            GearUp();
        else if (engineRpm > shiftUpRpm && throttle > 0f)
            GearUp();
        else if (engineRpm < shiftDownRpm && gear > 1)
            GearDown();

        Drive(gear == 0 ? -throttle : throttle, braking);

        int platform = (int)Application.platform;
        if (DeviceInfo.IsMobile() && platform != 0 && platform != 7)
            Stabilise();
        UpdateExhaust();
        UpdateSkin();
    }

    void UpdateExhaust()
    {
        if (exhaust == null)
            return;
        float emission = Mathf.Max(0f, (float)((throttle * 60.0 + 3.0) * Random.Range(0f, 2f)));
        float size = Mathf.Max(0f, (float)(throttle * 0.7 + 1.2));
        if (DeviceInfo.GetDeviceType() == 1)
            emission = (float)(emission * 0.35);
        exhaust.maxEmission = emission;
        exhaust.minEmission = (float)(emission * 0.5);
        exhaust.minSize = (float)(size * 0.7);
        exhaust.maxSize = size;
    }

    void UpdateSkin()
    {
        if (bodyRenderer == null)
            return;
        int skin = SkinSelector.GetCurrentSkin();
        Material material = skin == 7 ? skin7Material : skin == 8 ? skin8Material : defaultMaterial;
        if (material != null)
            bodyRenderer.material = material;
    }

    // Torques the body's pitch towards the tilt target; close to it a damping torque against the
    // pitch rate keeps the truck from overshooting.
    public void Stabilise()
    {
        if (cachedBody == null)
            return;
        float d = (float)(Mathf.DeltaAngle(cachedTransform.rotation.eulerAngles.x, tiltTarget) * 0.5);
        cachedBody.AddTorque((float)(d * (double)tiltTorque * 0.025), 0f, 0f, 5);
        if (d > 3f && d < 20f)
            cachedBody.AddTorque((float)(-d * (double)tiltTorque * cachedBody.angularVelocity.x * 0.06), 0f, 0f, 5);
    }

    public void ScaleThrottle(float factor, bool multiply)
    {
        if (multiply)
        {
            throttle = throttle * factor;
            gear = 5;
        }
        else
            throttle = throttle / factor;
    }

    public void ApplyTiltTorque()
    {
        if (cachedBody != null)
            cachedBody.AddTorque((float)(tiltTarget * (double)tiltTorque), 0f, 0f, 5);
    }

    public void SyncWheelFollowers()
    {
        if (frontFollower != null && frontWheelGraphic != null)
            frontFollower.position = frontWheelGraphic.position;
        if (rearFollower != null && rearWheelGraphic != null)
            rearFollower.position = rearWheelGraphic.position;
    }

    // The sum over the count in single precision; an empty list gives 0 / 0, not a number.
    public float Average(List<float> values)
    {
        float sum = 0f;
        foreach (float value in values)
            sum += value;
        return sum / values.Count;
    }

    public void OnPlayModeChanged(bool editing)
    {
        Rigidbody body = cachedBody != null ? cachedBody : rigidbody;
        if (!editing)
        {
            if (engineSound != null)
                StartCoroutine(EngineNudge());
            if (body != null)
            {
                body.isKinematic = false;
                // The physics works a body's mass properties out again when it stops being
                // kinematic, from its colliders alone: the centre of mass the truck was set up
                // with goes back, or the truck sits tilted on its wheels and rolls away.
                if (restCentreKnown)
                {
                    body.centerOfMass = restCentreOfMass;
                    body.mass = body.mass;
                }
                body.WakeUp();
            }
        }
        else
        {
            if (body != null && !restCentreKnown)
            {
                restCentreOfMass = body.centerOfMass;
                restCentreKnown = true;
            }
            if (body != null && !body.isKinematic)
            {
                body.velocity = Vector3.zero;
                body.angularVelocity = Vector3.zero;
            }
            transform.position = startPosition;
            transform.rotation = startRotation;
            ResetWheels();
            if (engineSound != null)
                StartCoroutine(EngineFadeOut());
            if (body != null)
                body.isKinematic = true;
        }
        SyncWheelFollowers();
        enabled = !editing;
    }

    public IEnumerator EngineFadeIn()
    {
        while (engineSound != null && engineSound.volume < EngineVolume)
        {
            engineSound.volume = (float)(engineSound.volume + 0.1 * Time.deltaTime);
            yield return null;
        }
        if (engineSound != null)
            engineSound.volume = EngineVolume;
    }

    public IEnumerator EngineNudge()
    {
        while (engineSound != null && engineSound.volume <= EngineVolume)
        {
            engineSound.volume = engineSound.volume + Time.deltaTime;
            yield return null;
        }
    }

    public IEnumerator EngineFadeOut()
    {
        if (engineSound == null)
            yield break;
        float startPitch = engineSound.pitch;
        float startVolume = engineSound.volume;
        float startTime = Time.time;
        while (Time.time - startTime < 0.5f)
        {
            float t = (float)((Time.time - startTime) / 0.5);
            if (engineSound == null)
                yield break;
            engineSound.pitch = Mathf.Lerp(startPitch, 0.7f, t);
            engineSound.volume = Mathf.Lerp(startVolume, 0.01f, t);
            yield return null;
        }
        if (engineSound != null)
        {
            engineSound.pitch = 0.7f;
            engineSound.volume = 0.01f;
        }
    }
}

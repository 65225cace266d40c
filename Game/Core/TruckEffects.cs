using System.Collections;
using MirelEngine;

// Runs the power-up effects on the truck: the boost and the heavier stance, each with its sound,
// a lowered centre of mass and, near its end, the effect visual's blink.
public class TruckEffects : MonoBehaviour
{
    public const string HoldRoutine = "Hold";
    public const string BoostRoutine = "Boost";
    const float EffectVolume = 0.72f;
    const float Duration = 5.0f, DurationUpgraded = 7.5f;         // seconds
    const float BlinkStart = 3.0f, BlinkStartUpgraded = 5.5f;     // seconds into the effect
    const float BlastTime = 0.3f;                                 // seconds of the first thrust
    const float BlastVelocityY = -9.0f, ThrustVelocityY = -3.0f;
    const float BlinkHigh = 1.0f, BlinkLow = 0.3f;

    public static readonly Vector3 LoweredCentreOfMass = new Vector3(0f, -2.0f, 0.3f);

    public PlayerTruck truck;             // may be null: then its own body carries the effects
    public ParticleEmitter[] emitters;
    public PowerUpPickup pickup;          // the one last collected; may be null
    public AudioClip clipKind0;
    public AudioClip clipKind1;
    public float throttleFactor;
    public Vector3 normalCentreOfMass;
    public Vector3 effectCentreOfMass;
    public bool stop;                     // ends the running effect at its next frame
    public float blinkTimer;
    public float blinkInterval = 0.2f;    // seconds

    bool subscribedToEditor;

    void Start()
    {
        normalCentreOfMass = new Vector3(0f, -1.2f, 0.3f);
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    Rigidbody Body()
    {
        return truck != null ? truck.rigidbody : rigidbody;
    }

    bool Upgraded() { return pickup != null && pickup.upgraded; }

    void PlayClip(AudioClip clip)
    {
        SoundManager sounds = SoundManager.Instance;
        if (sounds != null && clip != null)
            sounds.Play(clip, EffectVolume);
    }

    public IEnumerator StanceEffect()
    {
        effectCentreOfMass = LoweredCentreOfMass;
        PlayClip(clipKind1);
        StopCoroutine(HoldRoutine);
        yield return StartCoroutine(HoldRoutine);
        EndEffects();
    }

    public IEnumerator BoostEffect()
    {
        effectCentreOfMass = LoweredCentreOfMass;
        SetEmitting(true);
        PlayClip(clipKind0);
        StopCoroutine(BoostRoutine);
        yield return StartCoroutine(BoostRoutine);
        EndEffects();
    }

    public IEnumerator Hold()
    {
        float start = Time.time;
        stop = false;
        float duration = Upgraded() ? DurationUpgraded : Duration;
        float blinkFrom = Upgraded() ? BlinkStartUpgraded : BlinkStart;
        while ((double)Time.time - start < duration)
        {
            Rigidbody body = Body();
            if (body != null)
                body.centerOfMass = effectCentreOfMass;
            if ((double)Time.time - start > blinkFrom)
                Blink();
            if (stop)
            {
                stop = false;
                yield break;
            }
            yield return null;
        }
    }

    public IEnumerator Boost()
    {
        float start = Time.time;
        stop = false;
        float duration = Upgraded() ? DurationUpgraded : Duration;
        float blinkFrom = Upgraded() ? BlinkStartUpgraded : BlinkStart;
        while ((double)Time.time - start < duration)
        {
            double since = (double)Time.time - start;
            Rigidbody body = Body();
            if (body != null)
                body.centerOfMass = effectCentreOfMass;
            if (emitters != null && emitters.Length > 0 && emitters[0] != null)
            {
                Vector3 thrust = emitters[0].worldVelocity;
                thrust.y = since < BlastTime ? BlastVelocityY : ThrustVelocityY;
                emitters[0].worldVelocity = thrust;
            }
            if (truck != null)
                truck.ScaleThrottle(throttleFactor, true);
            if (since > blinkFrom)
                Blink();
            if (stop)
            {
                stop = false;
                break;
            }
            yield return null;
        }
        // One division undoes the boost, however many frames multiplied it.
        if (truck != null)
            truck.ScaleThrottle(throttleFactor, false);
    }

    public void Blink()
    {
        blinkTimer = (float)((double)blinkTimer + Time.deltaTime);
        if (blinkTimer <= blinkInterval)
            return;
        blinkTimer = 0f;
        GameObject visual = pickup != null ? pickup.effectVisualA : null;
        if (visual == null || visual.renderer == null)
            return;
        Material material = visual.renderer.material;
        Color colour = material.color;
        colour.a = colour.a > (BlinkHigh + BlinkLow) * 0.5f ? BlinkLow : BlinkHigh;
        material.color = colour;
    }

    public void EndEffects()
    {
        SetEmitting(false);
        if (pickup != null)
            pickup.Deactivate();
        Rigidbody body = Body();
        if (body != null)
            body.centerOfMass = normalCentreOfMass;
    }

    void SetEmitting(bool on)
    {
        if (emitters == null)
            return;
        foreach (ParticleEmitter emitter in emitters)
            if (emitter != null)
                emitter.emit = on;
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (!editing)
            return;
        stop = true;
        EndEffects();
        if (pickup != null)
        {
            pickup.ready = false;
            pickup.Deactivate();
        }
    }
}

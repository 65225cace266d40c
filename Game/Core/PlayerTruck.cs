using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The game's truck: player input, automatic gears, braking, pitch stabilising, jumps, flips and
// wheelies for the statistics, impact sounds, exhaust, skin and the fall that fails the level.
public class PlayerTruck : TruckController
{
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

    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("PlayerTruck", "OnPlayModeChanged"); }
    public void Stabilise() { throw Unbuilt.Member("PlayerTruck", "Stabilise"); }
    public void ScaleThrottle(float factor, bool multiply) { throw Unbuilt.Member("PlayerTruck", "ScaleThrottle"); }
    public void ApplyTiltTorque() { throw Unbuilt.Member("PlayerTruck", "ApplyTiltTorque"); }
    public void SyncWheelFollowers() { throw Unbuilt.Member("PlayerTruck", "SyncWheelFollowers"); }
    public float Average(List<float> values) { throw Unbuilt.Member("PlayerTruck", "Average"); }

    public IEnumerator EngineFadeIn() { throw Unbuilt.Member("PlayerTruck", "EngineFadeIn"); }
    public IEnumerator EngineNudge() { throw Unbuilt.Member("PlayerTruck", "EngineNudge"); }
    public IEnumerator EngineFadeOut() { throw Unbuilt.Member("PlayerTruck", "EngineFadeOut"); }
}

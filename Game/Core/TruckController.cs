using MirelEngine;

// The vehicle base: two wheel colliders, gears and engine speed, motor and brake torque each
// fixed step, wheel graphics, distance rolled and the engine sound.
public class TruckController : MonoBehaviour
{
    public TruckRecorder recorder;   // may be null
    public Transform frontWheelGraphic;
    public Transform rearWheelGraphic;
    public AnimationCurve torqueCurveGear1;
    public AnimationCurve torqueCurveGear2;
    public AnimationCurve torqueCurveGear3;
    public AnimationCurve torqueCurveGear4;
    public AnimationCurve torqueCurveGear5;
    public float[] gearRatios;       // index 0 is reverse
    public AudioSource engineSound;
    public TruckWheel[] wheels;      // front, rear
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

    public TruckWheel CreateWheel(Transform graphic, int kind) { throw Unbuilt.Member("TruckController", "CreateWheel"); }
    public void Drive(float throttle, bool brake) { throw Unbuilt.Member("TruckController", "Drive"); }
    public float GetTorque(int gear, float engineSpeed) { throw Unbuilt.Member("TruckController", "GetTorque"); }
    public void GearUp() { throw Unbuilt.Member("TruckController", "GearUp"); }
    public void GearDown() { throw Unbuilt.Member("TruckController", "GearDown"); }
    public void ResetWheels() { throw Unbuilt.Member("TruckController", "ResetWheels"); }
    public float GetSpeedKmh() { throw Unbuilt.Member("TruckController", "GetSpeedKmh"); }
    public int GetGear() { throw Unbuilt.Member("TruckController", "GetGear"); }
    public float GetEngineRpm() { throw Unbuilt.Member("TruckController", "GetEngineRpm"); }
    public float GetDistance() { throw Unbuilt.Member("TruckController", "GetDistance"); }
    public bool IsEngineSoundPlaying() { throw Unbuilt.Member("TruckController", "IsEngineSoundPlaying"); }
}

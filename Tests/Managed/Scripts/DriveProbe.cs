using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the WheelDrive test scene: it lets the body settle on its four wheels, drives
    // them with motor torque, then brakes, and logs the body's forward speed and the first wheel's
    // rpm every fixed step, so that a test can follow the run.
    public class DriveProbe : MonoBehaviour
    {
        const int SettleSteps = 50;
        const int DriveSteps = 100;
        const float MotorTorque = 400.0f;
        const float BrakeTorque = 3000.0f;

        WheelCollider[] wheels;
        int step;

        void Start()
        {
            wheels = GetComponentsInChildren<WheelCollider>();
            Debug.Log("DriveProbe wheels " + wheels.Length.ToString(CultureInfo.InvariantCulture));
        }

        void FixedUpdate()
        {
            ++step;
            string phase = step <= SettleSteps ? "settle" : step <= SettleSteps + DriveSteps ? "drive" : "brake";
            foreach (WheelCollider wheel in wheels)
            {
                wheel.motorTorque = phase == "drive" ? MotorTorque : 0.0f;
                wheel.brakeTorque = phase == "brake" ? BrakeTorque : 0.0f;
            }
            Vector3 velocity = rigidbody.velocity;
            WheelHit hit;
            bool grounded = wheels.Length > 0 && wheels[0].GetGroundHit(out hit);
            Debug.Log("DriveProbe " + phase + " " + step.ToString(CultureInfo.InvariantCulture) + " " +
                      velocity.z.ToString("R", CultureInfo.InvariantCulture) + " " +
                      (wheels.Length > 0 ? wheels[0].rpm : 0.0f).ToString("R", CultureInfo.InvariantCulture) + " " +
                      transform.position.y.ToString("R", CultureInfo.InvariantCulture) + " " + (grounded ? "1" : "0"));
        }
    }
}

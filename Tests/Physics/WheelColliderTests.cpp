// Wheel colliders: dimensions under scale, the mass floor, the required body, axle speed in rpm,
// torques that live only in the shape, the ground contact, and a four-wheel body that rests on its
// suspension, rolls under motor torque and stops under brake.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <cmath>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Platform/PhysicsKit/NxWheelShape.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// The tests look for exactly this text in the log, so a change to the collider's message has to be
// made here as well.
const char* const kNeedsBody = "WheelCollider requires an attached Rigidbody to function.";

struct Vehicle
{
    GameObject* body;
    Rigidbody* rigidbody;
    // Filled in the order of the mounts: the two wheels at z = 1.5 come first, then the two at z =
    // -1.5.
    WheelCollider* wheels[4];
};

} // namespace

class WheelTest : public PhysicsTest
{
protected:
    // A 1000 kg box on four wheels of radius 0.4 with 0.3 of travel, its wheels' mounts 0.5 below
    // the body's centre, dropped just above the ground.
    Vehicle MakeVehicle()
    {
        Vehicle vehicle;
        // The positions are in world space. The mounts at 0.8 are 0.5 below the centre, and with
        // 0.3 of travel and a radius of 0.4 a hanging wheel ends 0.1 above the ground.
        vehicle.body = NewObject("Vehicle", Vector3f(0.0f, 1.3f, 0.0f));
        AddComponentOfClass(*vehicle.body, BoxCollider::GetClassIDStatic());
        static_cast<BoxCollider*>(vehicle.body->QueryComponent<BoxCollider>())->SetSize(Vector3f(2.0f, 0.5f, 4.0f));
        // The body has to exist before the wheels are added, since a wheel that finds no body logs
        // an error and makes no shape.
        vehicle.rigidbody = static_cast<Rigidbody*>(AddComponentOfClass(*vehicle.body, Rigidbody::GetClassIDStatic()));
        vehicle.rigidbody->SetMass(1000.0f);
        const Vector3f mounts[4] = {Vector3f(-1.0f, 0.8f, 1.5f), Vector3f(1.0f, 0.8f, 1.5f), Vector3f(-1.0f, 0.8f, -1.5f),
                                    Vector3f(1.0f, 0.8f, -1.5f)};
        for (int i = 0; i < 4; ++i)
        {
            // One wheel per child object, as a component may appear only once per object.
            GameObject* child = NewObject("Wheel", mounts[i], vehicle.body);
            WheelCollider* wheel =
                static_cast<WheelCollider*>(AddComponentOfClass(*child, WheelCollider::GetClassIDStatic()));
            wheel->SetRadius(0.4f);
            wheel->SetSuspensionDistance(0.3f);
            wheel->SetSuspensionSpring(JointSpring{35000.0f, 4500.0f, 0.5f});
            wheel->SetMass(20.0f);
            vehicle.wheels[i] = wheel;
        }
        return vehicle;
    }
};

TEST_F(WheelTest, RadiusAndTravelScaleByTheAbsoluteYScaleOnly)
{
    GameObject* car = NewObject("Car");
    // The three scales differ so that a wrong axis shows: y gives 0.5 * 3 = 1.5, while x would
    // give 1 and z a size of 2. The component keeps the unscaled 0.5.
    TransformOf(*car).SetLocalScale(Vector3f(2.0f, 3.0f, -4.0f));
    Add<Rigidbody>(*car);
    WheelCollider* wheel = Add<WheelCollider>(*car);
    wheel->SetRadius(0.5f);
    wheel->SetSuspensionDistance(0.1f);
    ASSERT_NE(nullptr, wheel->GetWheelShape());
    EXPECT_FLOAT_EQ(1.5f, wheel->GetWheelShape()->getRadius());
    EXPECT_FLOAT_EQ(0.3f, wheel->GetWheelShape()->getSuspensionTravel());
    EXPECT_EQ(0.5f, wheel->GetRadius());
    // A zero scale never reaches the kit: the floor holds.
    TransformOf(*car).SetLocalScale(Vector3f(1.0f, 0.0f, 1.0f));
    // Changing the scale alone updates the shape; no setter of the wheel is called in between.
    EXPECT_EQ(0.00001f, wheel->GetWheelShape()->getRadius());
}

TEST_F(WheelTest, MassIsFlooredAndItsInverseReachesTheShape)
{
    GameObject* car = NewObject("Car");
    Add<Rigidbody>(*car);
    WheelCollider* wheel = Add<WheelCollider>(*car);
    const struct
    {
        // The inverse comes from the floored mass, so 0 and -3 both give 1 / 0.00001 = 100000 and
        // there is no division by zero. The mass 4 stands twice to cover setting a value that is
        // already stored.
        float mass, stored, inverse;
    } cases[] = {{0.0f, 0.00001f, 100000.0f}, {-3.0f, 0.00001f, 100000.0f}, {4.0f, 4.0f, 0.25f}, {4.0f, 4.0f, 0.25f}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.mass);
        // The 7 is a marker that no case expects. If SetMass returned early for an unchanged mass,
        // it would still be in the shape.
        wheel->GetWheelShape()->setInverseWheelMass(7.0f);
        wheel->SetMass(test.mass);
        EXPECT_EQ(test.stored, wheel->GetMass());
        // Also re-applied when the value is the one already stored.
        EXPECT_FLOAT_EQ(test.inverse, wheel->GetWheelShape()->getInverseWheelMass());
    }
}

TEST_F(WheelTest, AWheelWithoutABodyLogsOnceAndMakesNoShapeUntilOneIsAdded)
{
    GameObject* car = NewObject("Car");
    // The wheel is added while the object is inactive, so the complaint is expected from the
    // activation and falls inside the log capture.
    car->Deactivate(kDefaultDeactivate);
    WheelCollider* wheel = Add<WheelCollider>(*car);
    LogCapture log;
    car->Activate();
    EXPECT_TRUE(log.ExactlyOneError(kNeedsBody));
    EXPECT_EQ(nullptr, wheel->GetShape());
    EXPECT_EQ(0.0f, wheel->GetRpm());
    WheelHit untouched;
    // The marker shows that a failed query does not write to the caller's record. Without a shape,
    // both the speed and the ground query have to answer without touching one.
    untouched.force = 123.0f;
    EXPECT_FALSE(wheel->GetGroundHit(untouched));
    EXPECT_EQ(123.0f, untouched.force);
    Add<Rigidbody>(*car);
    // Switching the wheel off and on makes it try again to create its shape, this time with a body
    // present.
    wheel->SetEnabled(false);
    wheel->SetEnabled(true);
    EXPECT_NE(nullptr, wheel->GetWheelShape());
}

TEST_F(WheelTest, AddingAWheelToAnActiveObjectWithoutABodyLogsOnce)
{
    GameObject* car = NewObject("Car");
    LogCapture log;
    WheelCollider* wheel = Add<WheelCollider>(*car);
    EXPECT_TRUE(log.ExactlyOneError(kNeedsBody)) << "one awake, one complaint";
    EXPECT_EQ(nullptr, wheel->GetShape());
}

TEST_F(WheelTest, ShapeCreationClearsTheTriggerFlagAndStartsTorquesAtZero)
{
    GameObject* car = NewObject("Car");
    Add<Rigidbody>(*car);
    WheelCollider* wheel = Add<WheelCollider>(*car);
    wheel->SetEnabled(false);
    // The component keeps no copy of the torque. If it did, the 500 would turn up in the new
    // shape, where 0 is expected below. Only a torque set while the shape exists gets through.
    wheel->SetMotorTorque(500.0f);   // no shape: dropped
    // The flag is accepted while there is no shape, and creating the shape then clears it on the
    // component as well as on the shape.
    wheel->SetIsTrigger(true);
    wheel->SetEnabled(true);
    ASSERT_NE(nullptr, wheel->GetWheelShape());
    EXPECT_FALSE(wheel->GetIsTrigger());
    EXPECT_FALSE(wheel->GetWheelShape()->isTrigger());
    EXPECT_EQ(0.0f, wheel->GetWheelShape()->getMotorTorque());
    EXPECT_EQ(0.0f, wheel->GetWheelShape()->getBrakeTorque());
    EXPECT_EQ(2, wheel->GetWheelShape()->getMaterial());
    wheel->SetMotorTorque(500.0f);
    wheel->SetBrakeTorque(80.0f);
    EXPECT_EQ(500.0f, wheel->GetWheelShape()->getMotorTorque());
    EXPECT_EQ(80.0f, wheel->GetWheelShape()->getBrakeTorque());
}

TEST_F(WheelTest, RpmIsTheAxleSpeedOverTwoPiTimesSixty)
{
    GameObject* car = NewObject("Car");
    Add<Rigidbody>(*car);
    WheelCollider* wheel = Add<WheelCollider>(*car);
    const struct
    {
        // One turn per second is 2 pi radians per second and gives 60 rpm. The sign is kept: minus
        // pi is half a turn backwards per second, so -30.
        float radiansPerSecond, rpm;
    } cases[] = {{6.2831855f, 60.0f}, {-3.14159274f, -30.0f}, {0.0f, 0.0f}, {62.831855f, 600.0f}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.radiansPerSecond);
        // The speed is written straight into the shape and read back without a step, so the
        // simulation cannot change it in between.
        wheel->GetWheelShape()->setAxleSpeed(test.radiansPerSecond);
        EXPECT_FLOAT_EQ(test.rpm, wheel->GetRpm());
    }
}

TEST_F(WheelTest, AWheelInTheAirHasNoGroundHitAndLeavesTheRecordUntouched)
{
    GameObject* car = NewObject("Car", Vector3f(0.0f, 50.0f, 0.0f));
    Add<Rigidbody>(*car);
    WheelCollider* wheel = Add<WheelCollider>(*car);
    // One step lets the wheel go through the simulation, so the missing contact at a height of 50
    // is a result and not just the state before the first step.
    Step(1);
    WheelHit hit;
    hit.point = Vector3f(7.0f, 8.0f, 9.0f);
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    EXPECT_EQ(Vector3f(7.0f, 8.0f, 9.0f), hit.point);
    EXPECT_EQ(nullptr, hit.collider);
}

TEST_F(WheelTest, AFourWheelBodyRestsOnItsSuspensionThenRollsAndStopsUnderBrake)
{
    GameObject* ground = Ground();
    Vehicle vehicle = MakeVehicle();
    // Three seconds let the body drop the last 0.1 and its springs stop swinging before the forces
    // are read.
    Step(150);
    // At rest each wheel carries a quarter of the weight through its spring.
    EXPECT_NEAR(0.0f, Magnitude(vehicle.rigidbody->GetVelocity()), 0.05f);
    float totalForce = 0.0f;
    for (WheelCollider* wheel : vehicle.wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(ground->QueryComponent<BoxCollider>(), hit.collider);
        EXPECT_NEAR(0.0f, hit.point.y, 0.01f);
        EXPECT_NEAR(1.0f, hit.normal.y, 1e-4f);
        totalForce += hit.force;
    }
    // The sum is compared with the weight of 9810, within 5 percent or about 490, so small
    // differences between the wheels do not matter.
    EXPECT_NEAR(1000.0f * 9.81f, totalForce, 1000.0f * 9.81f * 0.05f);
    const float restingHeight = TransformOf(*vehicle.body).GetPosition().y;
    // The box is 0.25 from centre to underside, so this demands more than 0.5 of clearance: the
    // wheels carry the body and it does not lie on the ground.
    EXPECT_GT(restingHeight, 0.5f + 0.25f);

    // Drive forward along the body's z for two seconds.
    for (int i = 0; i < 100; ++i)
    {
        for (WheelCollider* wheel : vehicle.wheels)
            wheel->SetMotorTorque(400.0f);
        Step(1);
    }
    const float speed = vehicle.rigidbody->GetVelocity().z;
    // Four wheels with 400 each at a radius of 0.4 push with at most 4000, or 4 m/s per second for
    // 1000 kg. After two seconds that is 8 at best, so the limit of 1 leaves room for slip and for
    // the wheels' own inertia.
    EXPECT_GT(speed, 1.0f);
    EXPECT_GT(vehicle.wheels[0]->GetRpm(), 0.0f);
    // Full brake: the body stops, and stays finite.
    for (int i = 0; i < 250; ++i)
    {
        for (WheelCollider* wheel : vehicle.wheels)
        {
            // The torque from the drive phase stays in the shape until it is replaced, so it is
            // set to 0 or the motor would work against the brake.
            wheel->SetMotorTorque(0.0f);
            wheel->SetBrakeTorque(3000.0f);
        }
        Step(1);
        // The check sits inside the loop and ends the test at the first step that yields a
        // position that is not finite.
        ASSERT_TRUE(std::isfinite(TransformOf(*vehicle.body).GetPosition().z));
    }
    EXPECT_NEAR(0.0f, vehicle.rigidbody->GetVelocity().z, 0.05f);
    // The height must be that of the first rest again, so a body that tipped over or sank while
    // braking does not pass as stopped.
    EXPECT_NEAR(restingHeight, TransformOf(*vehicle.body).GetPosition().y, 0.05f);
}

#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"
#include "Tests/TestSupport/PhysicsKitTruck.h"

#include <cmath>

namespace
{
bool IsFinitePose(const NxPose& pose) { return NxIsFinite(pose.position) && NxIsFinite(pose.rotation); }

float ForwardSpeed(const Truck& truck)
{
    Vector3f forward = RotateVectorByQuat(truck.body->getGlobalOrientationQuat(), Vector3f(0, 0, 1));
    return Dot(truck.body->getLinearVelocity(), forward);
}
}

class PhysicsKitWheelTest : public PhysicsKitTest
{
protected:
    void SetUp() override
    {
        PhysicsKitTest::SetUp();
        Ground();
        scene->setGroupCollisionFlag(9, 10, false);
    }
};

TEST(PhysicsKitTireFunction, CurveRisesToExtremumFallsToAsymptoteTimesStiffness)
{
    NxTireFunctionDesc curve = GameTireCurve(0.15f);
    const struct { float slip, force; } cases[] = {
        {0.0f, 0.0f}, {0.5f, 3000.0f * (0.75f - 0.0625f)}, {1.0f, 3000.0f}, {-1.0f, 3000.0f},
        {1.5f, 2250.0f}, {2.0f, 1500.0f}, {10.0f, 1500.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slip);
        EXPECT_NEAR(curve.evaluate(c.slip), c.force, 0.01f);
    }
    EXPECT_TRUE(curve.isValid());
    NxTireFunctionDesc bad = curve;
    bad.asymptoteSlip = 0.5f;
    EXPECT_FALSE(bad.isValid());
}

// At rest the wheels carry the weight: with the game's soft spring the suspension sits on its stop,
// with a stiff spring it compresses by weight / (4 k).
TEST_F(PhysicsKitWheelTest, TruckRestsOnItsSuspension)
{
    TruckSetup soft;
    TruckSetup stiff;
    stiff.spring = 800.0f * 9.81f / 4.0f / 0.1f;  // 0.1 m compression at rest
    stiff.damper = 3000.0f;
    const struct { const char* name; TruckSetup setup; float restY; float compression; } cases[] = {
        // Body centre = radius + (travel - compression) - mount offset.
        {"game values", soft, 0.25f + 0.0f + 0.2f, 0.2f},
        {"stiff spring", stiff, 0.25f + 0.1f + 0.2f, 0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Truck truck = MakeTruck(*scene, c.setup, Vector3f(0, 1.0f, 0));
        ASSERT_NE(truck.body, nullptr);
        Step(250);
        EXPECT_NEAR(truck.body->getGlobalPosition().y, c.restY, 0.01f);
        EXPECT_LT(Magnitude(truck.body->getLinearVelocity()), 0.02f);
        float load = 0.0f;
        for (NxWheelShape* wheel : truck.wheels)
        {
            NxWheelContactData contact;
            ASSERT_NE(wheel->getContact(contact), nullptr);
            EXPECT_NEAR(contact.contactPoint.y, 0.0f, 3e-3f);  // Bullet's convex ray stops within millimetres
            EXPECT_NEAR(contact.contactNormal.y, 1.0f, 1e-4f);
            EXPECT_NEAR(contact.contactPosition, c.setup.suspensionTravel - c.compression, 0.01f);
            load += contact.contactForce;
        }
        EXPECT_NEAR(load, 800.0f * 9.81f, 800.0f * 9.81f * 0.03f);
        scene->releaseActor(*truck.body);
    }
}

// Motor torque accelerates the truck at 4 T / r over the mass plus the wheels' rolling inertia;
// the rims turn with the ground (small slip), and the axle speed matches the ground speed.
TEST_F(PhysicsKitWheelTest, TruckAcceleratesUnderTorqueAndBrakesToAStop)
{
    TruckSetup setup;
    Truck truck = MakeTruck(*scene, setup, Vector3f(0, 0.45f, 0));
    Step(50);
    const float torque = 150.0f;
    truck.SetMotorTorque(torque);
    Step(100);  // 2 s
    float wheelInertia = 0.5f * setup.wheelMass * setup.wheelRadius * setup.wheelRadius;
    float acceleration = 4.0f * torque / setup.wheelRadius /
                         (setup.bodyMass + 4.0f * wheelInertia / (setup.wheelRadius * setup.wheelRadius));
    float speed = ForwardSpeed(truck);
    EXPECT_NEAR(speed, acceleration * 2.0f, acceleration * 2.0f * 0.08f);
    EXPECT_NEAR(truck.body->getGlobalPosition().x, 0.0f, 0.05f);  // straight ahead
    for (NxWheelShape* wheel : truck.wheels)
    {
        NxWheelContactData contact;
        ASSERT_NE(wheel->getContact(contact), nullptr);
        EXPECT_NEAR(wheel->getAxleSpeed() * setup.wheelRadius, speed, 0.3f);
        EXPECT_GT(contact.longitudalSlip, 0.0f);  // driving: the rim is a little faster
        EXPECT_LT(contact.longitudalSlip, 0.3f);
    }

    truck.SetMotorTorque(0.0f);
    truck.SetBrakeTorque(2000.0f);
    float start = truck.body->getGlobalPosition().z;
    Step(100);
    EXPECT_LT(std::fabs(ForwardSpeed(truck)), 0.05f);
    float stopped = truck.body->getGlobalPosition().z;
    // The tires give at most 4 x 3000 N, so stopping takes at least v^2 / (2 x 15 m/s^2).
    EXPECT_GT(stopped - start, speed * speed / (2.0f * 15.0f) * 0.9f);
    EXPECT_LT(stopped - start, speed * speed / (2.0f * 4.0f));
    Step(100);
    EXPECT_NEAR(truck.body->getGlobalPosition().z, stopped, 0.01f);  // held, no creep
    Vector3f up = RotateVectorByQuat(truck.body->getGlobalOrientationQuat(), Vector3f(0, 1, 0));
    EXPECT_GT(up.y, 0.99f);
    EXPECT_TRUE(IsFinitePose(truck.body->getGlobalPose()));
}

// Steered front wheels turn the truck towards the steer side at about v / R (R = wheelbase / steer);
// it stays upright with finite state. (The scene's weaker rear grip oversteers: the truck is stable
// below about 8 m/s, so the test turns at 3 m/s.)
TEST_F(PhysicsKitWheelTest, SteeredTruckTurnsAndStaysUpright)
{
    const struct { float steer; float sign; } cases[] = {{0.15f, 1.0f}, {-0.15f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steer);
        Truck truck = MakeTruck(*scene, TruckSetup(), Vector3f(0, 0.45f, 0));
        Step(25);
        truck.SetMotorTorque(150.0f);
        Step(40);
        truck.SetMotorTorque(10.0f);
        truck.Steer(c.steer);
        Step(100);
        float earlierRate = truck.body->getAngularVelocity().y;
        Step(50);
        float yawRate = truck.body->getAngularVelocity().y;
        // The rolling rate v / R, raised by the oversteer but steady, not spinning up.
        float rollingRate = ForwardSpeed(truck) * c.steer / 1.8f;
        EXPECT_GT(yawRate / rollingRate, 1.0f);
        EXPECT_LT(yawRate / rollingRate, 2.0f);
        EXPECT_NEAR(yawRate, earlierRate, 0.05f);
        Vector3f forward = RotateVectorByQuat(truck.body->getGlobalOrientationQuat(), Vector3f(0, 0, 1));
        Vector3f up = RotateVectorByQuat(truck.body->getGlobalOrientationQuat(), Vector3f(0, 1, 0));
        EXPECT_GT(c.sign * forward.x, 0.3f);
        EXPECT_GT(c.sign * truck.body->getGlobalPosition().x, 0.5f);
        EXPECT_GT(up.y, 0.95f);
        EXPECT_TRUE(IsFinitePose(truck.body->getGlobalPose()));
        EXPECT_TRUE(NxIsFinite(truck.body->getLinearVelocity()));
        scene->releaseActor(*truck.body);
    }
}

// In the air: no contact, the motor spins the free axle up by T / I per second and the brake stops it.
TEST_F(PhysicsKitWheelTest, AirborneWheelHasNoContactAndSpinsFreely)
{
    TruckSetup setup;
    Truck truck = MakeTruck(*scene, setup, Vector3f(0, 50.0f, 0));
    truck.body->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    truck.wheels[0]->setMotorTorque(3.0f);
    Step(10);
    NxWheelContactData contact;
    contact.contactForce = 123.0f;
    EXPECT_EQ(truck.wheels[0]->getContact(contact), nullptr);
    EXPECT_EQ(contact.contactForce, 123.0f);  // untouched
    float inertia = 0.5f * setup.wheelMass * setup.wheelRadius * setup.wheelRadius;
    EXPECT_NEAR(truck.wheels[0]->getAxleSpeed(), 3.0f / inertia * 0.2f, 1e-3f);
    EXPECT_EQ(truck.wheels[1]->getAxleSpeed(), 0.0f);
    truck.wheels[0]->setMotorTorque(0.0f);
    truck.wheels[0]->setBrakeTorque(100.0f);
    Step(5);
    EXPECT_EQ(truck.wheels[0]->getAxleSpeed(), 0.0f);
}

TEST_F(PhysicsKitWheelTest, InvalidWheelSettingsAreRefused)
{
    Truck truck = MakeTruck(*scene, TruckSetup(), Vector3f(0, 0.45f, 0));
    NxWheelShape* wheel = truck.wheels[0];
    LogCapture log;
    wheel->setRadius(0.0f);
    wheel->setRadius(std::nanf(""));
    wheel->setInverseWheelMass(-1.0f);
    wheel->setSuspensionTravel(-0.1f);
    NxSpringDesc negative;
    negative.spring = -1.0f;
    wheel->setSuspension(negative);
    NxTireFunctionDesc flat = GameTireCurve(0.15f);
    flat.extremumSlip = 0.0f;
    wheel->setLongitudalTireForceFunction(flat);
    EXPECT_EQ(log.Count(), 6u);
    EXPECT_FLOAT_EQ(wheel->getRadius(), 0.25f);
    EXPECT_FLOAT_EQ(wheel->getInverseWheelMass(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(wheel->getSuspensionTravel(), 0.2f);
    EXPECT_FLOAT_EQ(wheel->getLongitudalTireForceFunction().extremumSlip, 1.0f);
    wheel->setMotorTorque(std::nanf(""));
    EXPECT_EQ(wheel->getMotorTorque(), 0.0f);

    // A wheel needs a body, and a description the kit accepts.
    NxWheelShapeDesc bad;
    bad.radius = -1.0f;
    EXPECT_FALSE(bad.isValid());
    NxWheelShapeDesc good;
    NxActorDesc staticActor;
    staticActor.shapes.push_back(&good);
    EXPECT_EQ(scene->createActor(staticActor), nullptr);
}

// Wheels on a dynamic body press it with the truck's weight, and ride along with its motion.
TEST_F(PhysicsKitWheelTest, WheelsPushDynamicGroundAndRideWithIt)
{
    NxActor* platform = Box(Vector3f(0, 100, 0), Vector3f(5, 0.5f, 5), 1000.0f, 0, NX_BF_DISABLE_GRAVITY);  // far above the ground
    ASSERT_NE(platform, nullptr);
    Truck truck = MakeTruck(*scene, TruckSetup(), Vector3f(0, 100.95f, 0));
    // Let the suspension settle on the platform first, so the fall below measures the pair and not
    // the springs' first swing.
    for (int i = 0; i < 50; ++i)
    {
        Step(1);
        platform->setLinearVelocity(Vector3f(0, 0, 0));
        platform->setAngularVelocity(Vector3f(0, 0, 0));
    }
    platform->setLinearVelocity(Vector3f(0, 0, 0));
    truck.body->setLinearVelocity(Vector3f(0, 0, 0));
    Step(25);  // 0.5 s
    // Together they fall as one under the truck's weight: g x 800 / 1800 for the platform.
    float expected = -9.81f * 800.0f / 1800.0f * 0.5f;
    EXPECT_NEAR(platform->getLinearVelocity().y, expected, std::fabs(expected) * 0.15f);
    EXPECT_NEAR(truck.body->getLinearVelocity().y, expected, std::fabs(expected) * 0.15f);
    // A platform pushed along the truck carries it through the braked tires: while the push lasts the
    // truck lags by the slip its tire force needs; once the push stops both move together, sharing
    // the momentum the push gave.
    truck.SetBrakeTorque(2000.0f);
    for (int i = 0; i < 50; ++i)
    {
        platform->addForce(Vector3f(0, 0, 1), NX_ACCELERATION);
        Step(1);
    }
    EXPECT_GT(platform->getLinearVelocity().z, 0.3f);
    EXPECT_GT(truck.body->getLinearVelocity().z, 0.1f);
    Step(50);
    // The body still rocks in pitch on its bump stops, which shows as some speed difference.
    EXPECT_NEAR(truck.body->getLinearVelocity().z, platform->getLinearVelocity().z, 0.15f);
    float momentum = 1000.0f * platform->getLinearVelocity().z + 800.0f * truck.body->getLinearVelocity().z;
    EXPECT_NEAR(momentum, 1000.0f * 1.0f, 30.0f);  // the push: 1000 kg at 1 m/s^2 for 1 s
    EXPECT_TRUE(NxIsFinite(truck.body->getGlobalPosition()));
}

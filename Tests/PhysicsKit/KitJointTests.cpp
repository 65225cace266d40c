#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
// Frames for a joint about `axis` at a world point, for a body whose actor frame is at bodyPosition.
void SetFrames(NxJointDesc& desc, int bodyIndex, const Vector3f& bodyPosition, const Vector3f& anchor, const Vector3f& axis,
               const Vector3f& normal)
{
    for (int i = 0; i < 2; ++i)
    {
        desc.localAxis[i] = axis;
        desc.localNormal[i] = normal;
        desc.localAnchor[i] = i == bodyIndex ? anchor - bodyPosition : anchor;
    }
}

float RotationAboutX(const Quaternionf& q)
{
    Vector3f y = RotateVectorByQuat(q, Vector3f(0, 1, 0));
    return std::atan2(y.z, y.y);
}
}

class PhysicsKitJointTest : public PhysicsKitTest
{
protected:
    // A 2 m bar along +x from the origin, hinged there about z to the world.
    NxActor* Bar(float mass = 1.0f) { return Box(Vector3f(1, 0, 0), Vector3f(1, 0.1f, 0.1f), mass); }

    NxRevoluteJointDesc HingeToWorld(NxActor* bar, int barIndex)
    {
        NxRevoluteJointDesc desc;
        desc.actor[barIndex] = bar;
        SetFrames(desc, barIndex, Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
        return desc;
    }
};

// Under gravity the bar swings down past the hanging angle; a limit stops it at the limit angle,
// also when the limits are not symmetric. The anchor holds.
TEST_F(PhysicsKitJointTest, HingeLimitStopsSwingAndAnchorHolds)
{
    const struct { const char* name; bool limit; float low, high; int side; } cases[] = {
        {"free", false, 0.0f, 0.0f, 1},
        {"limited to -0.5..0.1 rad", true, -0.5f, 0.1f, 1},
        // With the bar as actor 0 the angle is the world's against the bar: the bar falling shows as
        // a rising angle, stopped by the high limit.
        {"bar first, limited to -0.5..0.1 rad", true, -0.5f, 0.1f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* bar = Bar();
        bar->setAngularDamping(2.0f);
        NxRevoluteJointDesc desc = HingeToWorld(bar, c.side);
        if (c.limit)
        {
            desc.flags = NX_RJF_LIMIT_ENABLED;
            desc.limit.low.value = c.low;
            desc.limit.high.value = c.high;
        }
        NxJoint* joint = scene->createJoint(desc);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
        float lowest = 0.0f, highest = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            Step(1);
            lowest = std::min(lowest, joint->getAngle());
            highest = std::max(highest, joint->getAngle());
        }
        if (!c.limit)
        {
            EXPECT_LT(lowest, -2.0f);  // swung through the hanging angle
        }
        else if (c.side == 1)
        {
            EXPECT_GT(lowest, c.low - 0.03f);
            EXPECT_NEAR(joint->getAngle(), c.low, 0.03f);
        }
        else
        {
            EXPECT_LT(highest, c.high + 0.03f);
            EXPECT_NEAR(joint->getAngle(), c.high, 0.03f);
        }
        NxPose pose = bar->getGlobalPose();
        Vector3f end = RotateVectorByQuat(pose.rotation, Vector3f(-1, 0, 0)) + pose.position;
        EXPECT_LT(Magnitude(end), 0.01f);
        scene->releaseActor(*bar);
        EXPECT_EQ(scene->getNbJoints(), 0u);  // joints go with their actor
    }
}

// The motor drives the joint at its target speed, whichever side the body is on.
TEST_F(PhysicsKitJointTest, HingeMotorReachesTargetSpeedOnEitherSide)
{
    scene->setGravity(Vector3f(0, 0, 0));
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        NxActor* bar = Bar();
        NxRevoluteJointDesc desc = HingeToWorld(bar, side);
        desc.flags = NX_RJF_MOTOR_ENABLED;
        desc.motor.velTarget = 2.0f;
        desc.motor.maxForce = 100.0f;
        NxJoint* joint = scene->createJoint(desc);
        ASSERT_NE(joint, nullptr);
        Step(50);
        EXPECT_NEAR(joint->getVelocity(), 2.0f, 0.1f);
        float before = joint->getAngle();
        Step(5);
        float advanced = std::remainder(joint->getAngle() - before, 6.2831853f);
        EXPECT_NEAR(advanced, 2.0f * 0.1f, 0.03f);
        scene->releaseActor(*bar);
    }
}

// The twist position drive turns the body to the target orientation, measured frame 1 against frame 0.
TEST_F(PhysicsKitJointTest, SixAxisTwistDriveReachesTargetAngle)
{
    scene->setGravity(Vector3f(0, 0, 0));
    const struct { int bodyIndex; float bodyAngle; } cases[] = {{1, 0.3f}, {0, -0.3f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bodyIndex);
        NxActor* body = Box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        NxD6JointDesc desc;
        desc.actor[c.bodyIndex] = body;
        desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
        desc.swing1Motion = desc.swing2Motion = NX_D6JOINT_MOTION_LOCKED;
        desc.twistMotion = NX_D6JOINT_MOTION_FREE;
        desc.twistDrive.driveType = NX_D6JOINT_DRIVE_POSITION;
        desc.twistDrive.spring = 200.0f;
        desc.twistDrive.damping = 20.0f;
        desc.driveOrientation = Quaternionf(std::sin(0.15f), 0, 0, std::cos(0.15f));  // 0.3 rad about x
        NxJoint* joint = scene->createJoint(desc);
        ASSERT_NE(joint, nullptr);
        Step(200);
        EXPECT_NEAR(RotationAboutX(body->getGlobalOrientationQuat()), c.bodyAngle, 0.02f);
        EXPECT_LT(Magnitude(body->getGlobalPosition()), 0.01f);
        scene->releaseActor(*body);
    }
}

// A limited linear axis stops a sliding body at the limit; locked axes hold.
TEST_F(PhysicsKitJointTest, SixAxisLinearLimitStopsSlide)
{
    scene->setGravity(Vector3f(0, 0, 0));
    NxActor* body = Box(Vector3f(0, 0, 0), Vector3f(0.2f, 0.2f, 0.2f));
    NxD6JointDesc desc;
    desc.actor[0] = body;
    desc.xMotion = NX_D6JOINT_MOTION_LIMITED;
    desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.linearLimit.value = 0.5f;
    ASSERT_NE(scene->createJoint(desc), nullptr);
    body->setLinearVelocity(Vector3f(2, 1, 0));
    Step(60);
    EXPECT_NEAR(std::fabs(body->getGlobalPosition().x), 0.5f, 0.02f);
    EXPECT_NEAR(body->getGlobalPosition().y, 0.0f, 0.01f);
}

// A joint loaded beyond its break force breaks: one notification, then the kit releases it.
TEST_F(PhysicsKitJointTest, OverloadedJointBreaksOnceAndIsReleased)
{
    BreakRecorder recorder;
    scene->setUserNotify(&recorder);
    const struct { float maxForce; bool breaks; } cases[] = {{20.0f, true}, {1e6f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxForce);
        recorder.breaks.clear();
        NxActor* bar = Bar(10.0f);  // about 98 N of weight on the joint
        NxRevoluteJointDesc desc = HingeToWorld(bar, 0);
        desc.maxForce = c.maxForce;
        NxJoint* joint = scene->createJoint(desc);
        ASSERT_NE(joint, nullptr);
        Step(30);
        if (c.breaks)
        {
            ASSERT_EQ(recorder.breaks.size(), 1u);
            EXPECT_EQ(recorder.breaks[0].second, joint);
            EXPECT_NEAR(recorder.breaks[0].first, c.maxForce * 0.02f, 1e-5f);
            EXPECT_EQ(scene->getNbJoints(), 0u);
            EXPECT_LT(bar->getGlobalPosition().y, -1.0f);  // fell free
        }
        else
        {
            EXPECT_TRUE(recorder.breaks.empty());
            EXPECT_EQ(scene->getNbJoints(), 1u);
            EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
        }
        scene->releaseActor(*bar);
    }
}

// Bodies joined by a joint pass through each other unless the joint enables their collision.
TEST_F(PhysicsKitJointTest, JointedBodiesCollideOnlyWhenEnabled)
{
    scene->setGravity(Vector3f(0, 0, 0));
    const struct { uint32_t flags; bool collide; } cases[] = {{0, false}, {NX_JF_COLLISION_ENABLED, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        NxActor* a = Box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        NxActor* b = Box(Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        NxD6JointDesc desc;  // every axis free: the joint only links the pair
        desc.actor[0] = a;
        desc.actor[1] = b;
        desc.localAnchor[1] = Vector3f(-3, 0, 0);
        desc.jointFlags = c.flags;
        ASSERT_NE(scene->createJoint(desc), nullptr);
        b->setLinearVelocity(Vector3f(-3, 0, 0));
        Step(60);
        if (c.collide)
        {
            EXPECT_GT(b->getGlobalPosition().x - a->getGlobalPosition().x, 0.95f);
        }
        else
        {
            EXPECT_LT(b->getGlobalPosition().x - a->getGlobalPosition().x, 0.0f);
        }
        scene->releaseActor(*a);
        scene->releaseActor(*b);
    }
}

TEST_F(PhysicsKitJointTest, InvalidJointDescriptionsAreRefusedWithOneError)
{
    NxActor* bar = Bar();
    NxActor* ground = Ground();
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        NxActor* a0;
        NxActor* a1;
        Vector3f anchor;
        float maxForce;
    };
    const Case cases[] = {
        {"no actor", nullptr, nullptr, Vector3f(), 1.0f},
        {"same actor twice", bar, bar, Vector3f(), 1.0f},
        {"static only", ground, nullptr, Vector3f(), 1.0f},
        {"NaN anchor", bar, nullptr, Vector3f(nan, 0, 0), 1.0f},
        {"zero break force", bar, nullptr, Vector3f(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxRevoluteJointDesc desc;
        desc.actor[0] = c.a0;
        desc.actor[1] = c.a1;
        desc.localAnchor[0] = c.anchor;
        desc.maxForce = c.maxForce;
        LogCapture log;
        EXPECT_EQ(scene->createJoint(desc), nullptr);
        EXPECT_TRUE(log.ExactlyOneError("NxScene::createJoint"));
    }
    EXPECT_EQ(scene->getNbJoints(), 0u);
}

TEST_F(PhysicsKitJointTest, DescriptionsRoundTripAndWrongTypeIsRefused)
{
    NxActor* bar = Bar();
    NxRevoluteJointDesc desc = HingeToWorld(bar, 0);
    desc.flags = NX_RJF_LIMIT_ENABLED | NX_RJF_SPRING_ENABLED;
    desc.limit.low.value = -0.5235988f;
    desc.limit.high.value = 0.5235988f;
    desc.spring.spring = 10.0f;
    desc.maxForce = 1000.0f;
    NxJoint* joint = scene->createJoint(desc);
    ASSERT_NE(joint, nullptr);
    NxRevoluteJointDesc back;
    ASSERT_TRUE(joint->saveToDesc(back));
    EXPECT_EQ(back.flags, desc.flags);
    EXPECT_FLOAT_EQ(back.limit.low.value, -0.5235988f);
    EXPECT_FLOAT_EQ(back.maxForce, 1000.0f);
    EXPECT_FLOAT_EQ(back.maxTorque, 3.4028235e38f);
    NxD6JointDesc other;
    EXPECT_FALSE(joint->saveToDesc(other));
    other.actor[0] = bar;
    LogCapture log;
    EXPECT_FALSE(joint->loadFromDesc(other));
    EXPECT_TRUE(log.ExactlyOneError("loadFromDesc"));
    back.motor.velTarget = 1.0f;
    EXPECT_TRUE(joint->loadFromDesc(back));
    EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
}

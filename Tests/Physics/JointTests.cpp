// Joints: limits and break values as the kit receives them, joint frames from the Transforms, the
// world-space and swapped-body configurations (a re-fill never swaps twice), drives that only
// store without a kit joint, a break that is reported once and releases the joint, and a body
// going away that takes the joint with it.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <cmath>
#include <limits>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Compares component by component, so a failure shows which axis is off. The tolerance is
// inclusive: 0.0f demands equal values, which the re-fill checks below rely on.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Reads the hinge back out of the kit, so a test asserts on what the kit holds and not on the
// component's own fields. A missing kit joint is recorded as a failure and a default descriptor is
// returned. EXPECT is needed here, because the fatal ASSERT macros only work in functions that
// return void.
NxRevoluteJointDesc RevoluteOf(const Joint& joint)
{
    NxRevoluteJointDesc desc;
    EXPECT_NE(nullptr, joint.GetKitJoint());
    if (joint.GetKitJoint())
        joint.GetKitJoint()->saveToDesc(desc);
    return desc;
}

// The same read-back for the six-degree joint behind a ConfigurableJoint. It takes a fresh copy on
// each call, so call it again after a setter to see the change.
NxD6JointDesc D6Of(const Joint& joint)
{
    NxD6JointDesc desc;
    EXPECT_NE(nullptr, joint.GetKitJoint());
    if (joint.GetKitJoint())
        joint.GetKitJoint()->saveToDesc(desc);
    return desc;
}
} // namespace

class JointTest : public PhysicsTest
{
protected:
    // Makes a box with a body that gravity leaves alone, so the positions that the expected
    // anchors are worked out from hold. The break test needs weight and builds its own object.
    GameObject* Body(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = NewObject(name, position);
        Add<BoxCollider>(*gameObject);
        Add<Rigidbody>(*gameObject)->SetUseGravity(false);
        return gameObject;
    }
};

TEST_F(JointTest, HingeLimitsGivenTheWrongWayRoundReachTheKitExchangedInRadians)
{
    GameObject* door = Body("Door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(*door);
    // Each bounce belongs to its limit and must move with it. The 30 degrees given as min end up
    // as the high limit, 30 * pi / 180 = 0.5235988, and bring their 0.25 along; the -30 given as
    // max become the low limit with 0.75.
    JointLimits limits;
    limits.min = 30.0f;
    limits.minBounce = 0.25f;
    limits.max = -30.0f;
    limits.maxBounce = 0.75f;
    hinge->SetLimits(limits);
    hinge->SetUseLimits(true);
    const NxRevoluteJointDesc desc = RevoluteOf(*hinge);
    EXPECT_FLOAT_EQ(-0.5235988f, desc.limit.low.value);
    EXPECT_EQ(0.75f, desc.limit.low.restitution);
    EXPECT_FLOAT_EQ(0.5235988f, desc.limit.high.value);
    EXPECT_EQ(0.25f, desc.limit.high.restitution);
    // Compares the whole flag word, so a motor or spring flag switched on by mistake would fail
    // here too.
    EXPECT_EQ(uint32_t(NX_RJF_LIMIT_ENABLED), desc.flags);
}

TEST_F(JointTest, BreakLimitsReachTheKitWithInfinityAsTheLargestFloat)
{
    const struct
    {
        // 3.4028235e38 is the largest finite float. An infinite break value has to arrive as that
        // number, while a finite one such as 1000 passes unchanged.
        float force, kit;
    } cases[] = {{std::numeric_limits<float>::infinity(), 3.4028235e38f}, {1000.0f, 1000.0f}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.force);
        GameObject* body = Body("Body", Vector3f(0.0f, 0.0f, 0.0f));
        HingeJoint* hinge = Add<HingeJoint>(*body);
        hinge->SetBreakForce(test.force);
        hinge->SetBreakTorque(test.force);
        // Fills the kit joint after both setters, so the values read below include the force and
        // the torque.
        hinge->CreateOrUpdateJoint();
        EXPECT_EQ(test.kit, RevoluteOf(*hinge).maxForce);
        EXPECT_EQ(test.kit, RevoluteOf(*hinge).maxTorque);
    }
}

TEST_F(JointTest, HingeFramesComeFromTheTransformsOfBothBodies)
{
    // Own sits unrotated at the origin, so its local frame equals the world's and the values at
    // index 0 can be read as world values.
    GameObject* own = Body("Own", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* other = Body("Other", Vector3f(2.0f, 0.0f, 0.0f));
    // The other body is turned a quarter about y: its local x is the world's -z.
    TransformOf(*other).SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    HingeJoint* hinge = Add<HingeJoint>(*own);
    hinge->SetAnchor(Vector3f(1.0f, 0.0f, 0.0f));
    hinge->SetAxis(Vector3f(0.0f, 0.0f, 0.0f));  // degenerate: taken as x
    hinge->SetConnectedBody(other->QueryComponent<Rigidbody>());
    const NxRevoluteJointDesc desc = RevoluteOf(*hinge);
    // Without swapping, the joint's own body is actor 0 and the connected one actor 1. The anchors
    // and axes below use the same indices.
    EXPECT_EQ(own->QueryComponent<Rigidbody>()->GetActor(), desc.actor[0]);
    EXPECT_EQ(other->QueryComponent<Rigidbody>()->GetActor(), desc.actor[1]);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), desc.localAnchor[0], 1e-5f);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), desc.localAxis[0], 1e-5f);
    // World anchor (1, 0, 0) is (-1, 0, 0) from the other body, and in its turned frame (0, 0, -1);
    // world x in that frame is (0, 0, 1).
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), desc.localAnchor[1], 1e-5f);
    ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), desc.localAxis[1], 1e-5f);
}

TEST_F(JointTest, AJointConfiguredInWorldSpaceKeepsItsAxisWhateverTheRotation)
{
    GameObject* body = Body("Body", Vector3f(0.0f, 0.0f, 0.0f));
    TransformOf(*body).SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.7f));
    ConfigurableJoint* world = Add<ConfigurableJoint>(*body);
    world->SetConfiguredInWorldSpace(true);
    // Deliberately not of unit length: (0, 3, 4) has length 5, so the frame must return (0, 0.6,
    // 0.8).
    world->SetAxis(Vector3f(0.0f, 3.0f, 4.0f));
    Vector3f anchor, axis, normal;
    world->GetWorldFrame(anchor, axis, normal);
    ExpectNear(Vector3f(0.0f, 0.6f, 0.8f), axis, 1e-6f);
    // The normal is not set by the test. It only has to be perpendicular to the axis, whatever
    // direction is picked.
    EXPECT_NEAR(0.0f, Dot(axis, normal), 1e-6f);
    // The same stored axis is now read in the body's space, so the turn of 0.7 about z applies:
    // (0, 0.6, 0.8) becomes about (-0.387, 0.459, 0.8). This shows that the rotation was really
    // there to be ignored before.
    world->SetConfiguredInWorldSpace(false);
    world->GetWorldFrame(anchor, axis, normal);
    ExpectNear(RotateVectorByQuat(TransformOf(*body).GetRotation(), Vector3f(0.0f, 0.6f, 0.8f)), axis, 1e-5f);
}

TEST_F(JointTest, SwappedBodiesPutTheConnectedBodyFirstAndARefillNeverSwapsTwice)
{
    GameObject* own = Body("Own", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* other = Body("Other", Vector3f(0.0f, 3.0f, 0.0f));
    // Own is inactive while the swap, the anchor and the connected body are set, so activation
    // builds the kit joint from the finished configuration.
    own->Deactivate(kDefaultDeactivate);
    ConfigurableJoint* joint = Add<ConfigurableJoint>(*own);
    joint->SetSwapBodies(true);
    joint->SetAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    joint->SetConnectedBody(other->QueryComponent<Rigidbody>());
    own->Activate();
    const NxD6JointDesc first = D6Of(*joint);
    EXPECT_EQ(other->QueryComponent<Rigidbody>()->GetActor(), first.actor[0]);
    EXPECT_EQ(own->QueryComponent<Rigidbody>()->GetActor(), first.actor[1]);
    // The own body's anchor (0, 1, 0) sits at index 1; the other's view of it, (0, -2, 0), at 0.
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), first.localAnchor[1], 1e-5f);
    ExpectNear(Vector3f(0.0f, -2.0f, 0.0f), first.localAnchor[0], 1e-5f);
    // Compared after each re-fill, since two extra swaps would cancel out and a single check at
    // the end would miss them. One extra swap would put (0, -2, 0) at index 1, where (0, 1, 0)
    // belongs.
    for (int refill = 0; refill < 2; ++refill)
    {
        SCOPED_TRACE(refill);
        joint->CreateOrUpdateJoint();
        const NxD6JointDesc again = D6Of(*joint);
        for (int i = 0; i < 2; ++i)
        {
            ExpectNear(first.localAnchor[i], again.localAnchor[i], 0.0f);
            ExpectNear(first.localAxis[i], again.localAxis[i], 0.0f);
            ExpectNear(first.localNormal[i], again.localNormal[i], 0.0f);
        }
    }
    // A changed anchor lands on the own body's index too.
    joint->SetAnchor(Vector3f(0.0f, 0.5f, 0.0f));
    // Index 1 is still the own body after the edit. The world anchor at y = 0.5 lies 2.5 below the
    // other body at y = 3, hence -2.5 at index 0.
    ExpectNear(Vector3f(0.0f, 0.5f, 0.0f), D6Of(*joint).localAnchor[1], 1e-5f);
    ExpectNear(Vector3f(0.0f, -2.5f, 0.0f), D6Of(*joint).localAnchor[0], 1e-5f);
}

TEST_F(JointTest, TheAngularXDriveOnlyStoresWithoutAKitJointAndReachesALiveOne)
{
    GameObject* body = Body("Body", Vector3f(0.0f, 0.0f, 0.0f));
    // An inactive object has no kit joint, so the first SetAngularXDrive can only store its
    // values. Activation must then carry them over, and the second call must reach the kit joint
    // directly.
    body->Deactivate(kDefaultDeactivate);
    ConfigurableJoint* joint = Add<ConfigurableJoint>(*body);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 50.0f;
    drive.positionDamper = 5.0f;
    joint->SetAngularXDrive(drive);
    EXPECT_EQ(nullptr, joint->GetKitJoint());
    EXPECT_EQ(50.0f, joint->GetAngularXDrive().positionSpring);
    body->Activate();
    ASSERT_NE(nullptr, joint->GetKitJoint());
    EXPECT_EQ(50.0f, D6Of(*joint).twistDrive.spring);
    drive.positionSpring = 80.0f;
    joint->SetAngularXDrive(drive);
    EXPECT_EQ(80.0f, D6Of(*joint).twistDrive.spring);
    EXPECT_EQ(3, D6Of(*joint).twistDrive.driveType);
    // The test sets no force limit on the drive, and the kit shows the largest float, so the
    // spring is in effect unlimited.
    EXPECT_EQ(3.4028235e38f, D6Of(*joint).twistDrive.forceLimit);
}

TEST_F(JointTest, ABrokenJointIsReportedOnceThenDestroyedWithItsKitJoint)
{
    Ground();
    GameObject* hanging = NewObject("Hanging", Vector3f(0.0f, 5.0f, 0.0f));
    Add<BoxCollider>(*hanging);
    Rigidbody* body = Add<Rigidbody>(*hanging);
    body->SetMass(10.0f);
    // No connected body is set, so the hinge holds the object to the world and has to carry its
    // weight.
    HingeJoint* hinge = Add<HingeJoint>(*hanging);
    hinge->SetBreakForce(20.0f);   // half the weight: it must break
    hinge->SetBreakTorque(20.0f);
    // The joint is found again by its ID, because the pointer dangles once the break has destroyed
    // the component. Don't use hinge after the loop.
    const int jointID = hinge->GetInstanceID();
    // Taken while the kit joint exists, so the count includes it and must drop by exactly one.
    const uint32_t jointsBefore = GetPhysicsScene()->getNbJoints();
    ASSERT_NE(nullptr, hinge->GetKitJoint());
    bool broke = false;
    // Steps one at a time and stops at the first step after which the ID finds nothing. The limit
    // of 50 keeps a joint that never breaks from hanging the test.
    for (int i = 0; i < 50 && !broke; ++i)
    {
        Step(1);
        broke = FindObjectInIDMap(jointID) == nullptr;
    }
    ASSERT_TRUE(broke);
    EXPECT_EQ(jointsBefore - 1, GetPhysicsScene()->getNbJoints());
    // More steps must not release anything again: the count stays one lower, and the freed body
    // falls below its starting height of 5.
    Step(10);
    EXPECT_EQ(jointsBefore - 1, GetPhysicsScene()->getNbJoints());
    EXPECT_LT(TransformOf(*hanging).GetPosition().y, 5.0f);
}

TEST_F(JointTest, AConnectedBodyThatGoesTakesTheKitJointWithIt)
{
    GameObject* own = Body("Own", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* other = Body("Other", Vector3f(2.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(*own);
    hinge->SetConnectedBody(other->QueryComponent<Rigidbody>());
    ASSERT_NE(nullptr, hinge->GetKitJoint());
    const uint32_t joints = GetPhysicsScene()->getNbJoints();
    // Destroys only the Rigidbody component; the Other object itself stays. The hinge survives
    // without a kit joint, because that joint named an actor that is going away.
    DestroyObjectHighLevel(other->QueryComponent<Rigidbody>(), true);
    EXPECT_EQ(nullptr, hinge->GetKitJoint());
    EXPECT_EQ(joints - 1, GetPhysicsScene()->getNbJoints());
    // The next update finds the world in its place.
    hinge->CreateOrUpdateJoint();
    ASSERT_NE(nullptr, hinge->GetKitJoint());
    // A null actor stands for the world in the kit, so the rebuilt joint ties Own to a fixed
    // place.
    EXPECT_EQ(nullptr, RevoluteOf(*hinge).actor[1]);
}

// Only the joints that name the leaving body lose their kit joint, whichever side it is on; the
// rest of the scene's joints stay as they were.
TEST_F(JointTest, ABodyThatGoesReleasesEveryJointOnItAndNoOther)
{
    GameObject* hub = Body("Hub", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* left = Body("Left", Vector3f(-2.0f, 0.0f, 0.0f));
    GameObject* right = Body("Right", Vector3f(2.0f, 0.0f, 0.0f));
    GameObject* far = Body("Far", Vector3f(0.0f, 0.0f, 10.0f));
    GameObject* farther = Body("Farther", Vector3f(2.0f, 0.0f, 10.0f));
    // Hub is the connected body of two joints and the owner of a third, so both sides are covered.
    // The fourth joint, from Far to Farther, shares Far with the third but does not name the hub.
    // hubBody is dead after the destroy call below.
    Rigidbody* hubBody = hub->QueryComponent<Rigidbody>();
    HingeJoint* toHubFromLeft = Add<HingeJoint>(*left);
    toHubFromLeft->SetConnectedBody(hubBody);
    HingeJoint* toHubFromRight = Add<HingeJoint>(*right);
    toHubFromRight->SetConnectedBody(hubBody);
    HingeJoint* fromHub = Add<HingeJoint>(*hub);
    fromHub->SetConnectedBody(far->QueryComponent<Rigidbody>());
    HingeJoint* elsewhere = Add<HingeJoint>(*far);
    elsewhere->SetConnectedBody(farther->QueryComponent<Rigidbody>());
    for (HingeJoint* hinge : {toHubFromLeft, toHubFromRight, fromHub, elsewhere})
        ASSERT_NE(nullptr, hinge->GetKitJoint());
    // Kept so the test can tell the same kit joint from one that was released and made again.
    NxJoint* kept = elsewhere->GetKitJoint();
    const uint32_t joints = GetPhysicsScene()->getNbJoints();

    DestroyObjectHighLevel(hubBody, true);

    EXPECT_EQ(nullptr, toHubFromLeft->GetKitJoint());
    EXPECT_EQ(nullptr, toHubFromRight->GetKitJoint());
    EXPECT_EQ(nullptr, fromHub->GetKitJoint());
    EXPECT_EQ(kept, elsewhere->GetKitJoint());
    ASSERT_EQ(joints - 3, GetPhysicsScene()->getNbJoints());
    // The component's pointer alone would not prove that the scene still holds the joint, so the
    // scene's list is searched as well. Addresses are only compared here.
    bool keptInScene = false;
    for (uint32_t i = 0; i < GetPhysicsScene()->getNbJoints(); ++i)
        keptInScene = keptInScene || GetPhysicsScene()->getJoints()[i] == kept;
    EXPECT_TRUE(keptInScene);
}

// Rigidbody: the wake counter, explosion forces, the mass floor and trigger-only mass, kinematic
// bodies, the parking scene of inactive bodies, removal, and the automatic mass switch.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <cmath>
#include <cstring>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

TEST(RigidbodyConstants, TheWakeCounterIsTwentyStepsOfTwoHundredthsOneBitBelowFourTenths)
{
    const float counter = Rigidbody::WakeCounter();
    // The bits are compared because a float comparison with tolerance would accept 0.4f itself,
    // which is 0x3ECCCCCD, one above the expected pattern. Copying with memcpy reads them without
    // breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &counter, sizeof(bits));
    EXPECT_EQ(0x3ECCCCCCu, bits);
}

class RigidbodyTest : public PhysicsTest
{
protected:
    // A unit box body at the origin without gravity.
    Rigidbody* FloatingBox(const char* name = "Box", const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* box = NewObject(name, position);
        Add<BoxCollider>(*box);
        Rigidbody* body = Add<Rigidbody>(*box);
        // With gravity and angular drag off, a test that applies nothing sees no motion, so a
        // velocity read later comes from the test's own call.
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        return body;
    }
};

TEST_F(RigidbodyTest, ExplosionForcesFallOffWithDistanceAndLiftWithTheUpwardsModifier)
{
    // In this mode the force is a change of speed, so a force of 3 is expected to show as a
    // velocity of 3 and the mass does not enter the numbers.
    const int kVelocityChange = 2;
    // The box reaches 0.5 from its centre, so a blast at x = 5 is 4.5 from the surface and gives 3
    // * 0.55 = 1.65 towards negative x. From x = 50 the distance is 49.5, past the radius of 10,
    // and nothing is added. A radius of 0 switches the falloff off instead of excluding the body.
    const struct
    {
        const char* name;
        Vector3f center;
        float radius, upwards;
        Vector3f velocity;
    } cases[] = {
        // From inside the box the push has no direction of its own: straight up.
        {"centre inside the bounds", Vector3f(0, 0, 0), 10.0f, 0.0f, Vector3f(0, 3, 0)},
        {"upwards modifier from inside", Vector3f(0, 0, 0), 10.0f, 1.0f, Vector3f(0, 3, 0)},
        {"radius 0 is the full force", Vector3f(5, 0, 0), 0.0f, 0.0f, Vector3f(-3, 0, 0)},
        // The closest point is 4.5 away: falloff 1 - 4.5 / 10.
        {"falloff with distance", Vector3f(5, 0, 0), 10.0f, 0.0f, Vector3f(-3 * 0.55f, 0, 0)},
        {"beyond the radius nothing", Vector3f(50, 0, 0), 10.0f, 0.0f, Vector3f(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody* body = FloatingBox();
        body->AddExplosionForce(3.0f, c.center, c.radius, c.upwards, kVelocityChange);
        Step(1);
        EXPECT_NEAR(c.velocity.x, body->GetVelocity().x, 1e-4f);
        EXPECT_NEAR(c.velocity.y, body->GetVelocity().y, 1e-4f);
        EXPECT_NEAR(c.velocity.z, body->GetVelocity().z, 1e-4f);
        // FloatingBox puts each body at the origin, so the last one must be gone before the next
        // case or the two would overlap. The framework calls TearDown once more after the test, so
        // it has to cope with an emptied scene.
        TearDown();
    }
}

TEST_F(RigidbodyTest, ForcesOnAKinematicBodyAreIgnored)
{
    Rigidbody* body = FloatingBox();
    body->SetIsKinematic(true);
    EXPECT_TRUE(body->GetActor()->readBodyFlag(NX_BF_KINEMATIC));
    // Being kinematic is not enough to set this flag: it turns true once the Transform is moved,
    // and it is cleared again when the body stops being kinematic.
    EXPECT_FALSE(body->GetTransformDrivesKinematic());
    body->AddForce(Vector3f(0, 100, 0), 2);
    Step(1);
    EXPECT_EQ(0.0f, body->GetPosition().y);
    // Moving the Transform drives the kinematic actor; write-back then leaves it alone.
    TransformOf(*body->GetGameObject()).SetPosition(Vector3f(0, 2, 0));
    EXPECT_TRUE(body->GetTransformDrivesKinematic());
    // The new Transform position is checked after a step, so the test covers both the actor
    // reaching y = 2 and the write-back not pulling it back to 0.
    Step(1);
    EXPECT_NEAR(2.0f, body->GetPosition().y, 1e-5f);
    body->SetIsKinematic(false);
    EXPECT_FALSE(body->GetTransformDrivesKinematic());
}

TEST_F(RigidbodyTest, TheConsistencyCheckRaisesANonPositiveMassToTheFloor)
{
    // NaN is in the table because a plain "mass < floor" is false for it, so the check has to
    // catch it some other way. A mass of exactly 1e-7 stays as it is, and so does 2.
    const struct
    {
        float mass, checked;
    } cases[] = {{0.0f, 1e-7f}, {-1.0f, 1e-7f}, {NAN, 1e-7f}, {1e-9f, 1e-7f}, {1e-7f, 1e-7f}, {2.0f, 2.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mass);
        // Without an actor the mass is the field the check looks at.
        Rigidbody* body =
            static_cast<Rigidbody*>(Object::Produce(Rigidbody::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The body is produced directly and not through a GameObject, so Reset has to give its
        // fields their defaults before the mass is set. For the same reason the loop destroys it
        // by hand at the end.
        body->Reset();
        body->SetMass(c.mass);
        body->CheckConsistency();
        EXPECT_EQ(c.checked, body->GetMass());
        DestroySingleObject(body);
    }
}

TEST_F(RigidbodyTest, ABodyWithOnlyTriggerShapesHasUnitInertiaAndItsCentreAtTheOrigin)
{
    GameObject* object = NewObject("Sensor");
    BoxCollider* box = Add<BoxCollider>(*object);
    box->SetIsTrigger(true);
    // The offset of 3 is what makes the result telling: if the trigger counted towards the mass,
    // the centre would be at x = 3 and not at the origin.
    box->SetCenter(Vector3f(3, 0, 0));
    Rigidbody* body = Add<Rigidbody>(*object);
    body->SetMass(2.0f);
    EXPECT_FLOAT_EQ(2.0f, body->GetMass());
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 1, 1), body->GetActor()->getMassSpaceInertiaTensor()));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 0), body->GetCenterOfMass()));
    // A solid shape moves the centre onto itself.
    box->SetIsTrigger(false);
    EXPECT_TRUE(CompareApproximately(Vector3f(3, 0, 0), body->GetCenterOfMass(), 1e-4f));
}

TEST_F(RigidbodyTest, SettingTheCentreOfMassStopsTheShapesFromMovingIt)
{
    Rigidbody* body = FloatingBox();
    body->SetCenterOfMass(Vector3f(0, -1, 0));
    BoxCollider* box = body->GetGameObject()->QueryComponent<BoxCollider>();
    // Moving the collider and then changing the mass are two occasions on which the centre could
    // be computed again from the shapes. The explicit centre has to outlive both, while the new
    // mass of 5 still takes effect.
    box->SetCenter(Vector3f(2, 0, 0));
    body->SetMass(5.0f);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, -1, 0), body->GetCenterOfMass()));
    EXPECT_FLOAT_EQ(5.0f, body->GetMass());
}

TEST_F(RigidbodyTest, ABodyOfAnInactiveObjectWaitsInTheParkingSceneAndMovesWithItsMotion)
{
    GameObject* object = NewObject("Parked", Vector3f(0, 4, 0));
    object->Deactivate(kDefaultDeactivate);
    Rigidbody* body = Add<Rigidbody>(*object);
    ASSERT_NE(nullptr, body->GetActor());
    EXPECT_FALSE(body->IsInMainScene());
    EXPECT_EQ(GetInactivePhysicsScene(), &body->GetActor()->getScene());
    // Gravity and velocity are set while the body is parked, and both must still hold after
    // activation. The actor is asked for again at that point, so the test does not rely on it
    // being the same one in both scenes.
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1, 0, 0));
    object->Activate();
    ASSERT_NE(nullptr, body->GetActor());
    EXPECT_TRUE(body->IsInMainScene());
    EXPECT_EQ(GetPhysicsScene(), &body->GetActor()->getScene());
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 0, 0), body->GetVelocity()));
    EXPECT_TRUE(body->GetActor()->readBodyFlag(NX_BF_DISABLE_GRAVITY));
}

TEST_F(RigidbodyTest, RemovingABodyLeavesItsCollidersStaticOrOnTheParentsBody)
{
    GameObject* parent = NewObject("Parent");
    Rigidbody* parentBody = Add<Rigidbody>(*parent);
    GameObject* child = NewObject("Child", Vector3f(0, 1, 0), parent);
    BoxCollider* box = Add<BoxCollider>(*child);
    Rigidbody* childBody = Add<Rigidbody>(*child);
    ASSERT_NE(nullptr, box->GetShape());
    // The collider belongs to the nearest body at or above its object. Destroying the child's body
    // makes it move up to the parent's, and destroying that one leaves it with none. In each state
    // it must still have a shape.
    EXPECT_EQ(childBody, box->GetRigidbody());
    DestroyObjectHighLevel(childBody, true);
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(parentBody, box->GetRigidbody());
    DestroyObjectHighLevel(parentBody, true);
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(nullptr, box->GetRigidbody());
}

TEST_F(RigidbodyTest, ContactReportGroupsFollowTheMessagesTheObjectHandles)
{
    Rigidbody* body = FloatingBox();
    // Bit 1 decides when both bits are set: mask 3 gives group 2, just as mask 1 does, and group 1
    // is left for mask 2 alone.
    const struct
    {
        int mask, group;
    } cases[] = {{0, 0}, {2, 1}, {1, 2}, {3, 2}};
    for (const auto& c : cases)
    {
        body->SupportedMessagesDidChange(c.mask);
        EXPECT_EQ(c.group, body->GetActor()->getGroup()) << c.mask;
    }
}

TEST_F(RigidbodyTest, AStoredConstraintWordKeepsOnlyItsFrozenAxes)
{
    Rigidbody* body = FloatingBox();
    // The bits 1 and 1024 are dropped and 4 | 32 = 36 remains, which freezes position and rotation
    // on y. FloatingBox had already turned gravity off, so the last check shows that writing
    // constraints leaves that flag alone.
    body->SetConstraints(1 | 4 | 32 | 1024);
    EXPECT_EQ(4 | 32, body->GetConstraints());
    EXPECT_TRUE(body->GetActor()->readBodyFlag(NX_BF_FROZEN_POS_Y));
    EXPECT_TRUE(body->GetActor()->readBodyFlag(NX_BF_FROZEN_ROT_Y));
    EXPECT_TRUE(body->GetActor()->readBodyFlag(NX_BF_DISABLE_GRAVITY)) << "gravity is not a constraint";
}

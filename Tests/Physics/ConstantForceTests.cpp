// Constant forces: a push of (0, 10, 0) on a body of mass 1 gives v = 10 n dt after n fixed steps,
// a disabled component stops pushing from the next step on, and relative forces turn with the body.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

class ConstantForceTest : public PhysicsTest
{
protected:
    // A fixed step as the player loop runs it: the fixed behaviours, then the simulation.
    void FixedStep(int count, float dt = 0.02f)
    {
        for (int i = 0; i < count; ++i)
        {
            GetFixedBehaviourManager().Update();
            Manager().Simulate(dt);
        }
    }
};

TEST_F(ConstantForceTest, AConstantPushAcceleratesAUnitMassLinearlyUntilDisabled)
{
    GameObject* ball = NewObject("Ball", Vector3f(0.0f, 50.0f, 0.0f));
    Add<SphereCollider>(*ball);
    Rigidbody* body = Add<Rigidbody>(*ball);
    body->SetUseGravity(false);
    body->SetMass(1.0f);
    body->SetDrag(0.0f);
    ConstantForce* force = Add<ConstantForce>(*ball);
    force->SetForce(Vector3f(0.0f, 10.0f, 0.0f));
    const float dt = 0.02f;
    int stepped = 0;
    for (int n : {1, 10, 25})
    {
        SCOPED_TRACE(n);
        FixedStep(n - stepped);
        stepped = n;
        EXPECT_NEAR(10.0f * n * dt, body->GetVelocity().y, 1e-4f);
    }
    force->SetEnabled(false);
    FixedStep(5);
    EXPECT_NEAR(10.0f * 25 * dt, body->GetVelocity().y, 1e-4f);
    force->SetEnabled(true);
    force->SetForce(Vector3f(-20.0f, 0.0f, 0.0f));
    FixedStep(5);
    EXPECT_NEAR(-20.0f * 5 * dt, body->GetVelocity().x, 1e-4f);
}

TEST_F(ConstantForceTest, ARelativeForceFollowsTheBodysRotation)
{
    GameObject* ball = NewObject("Ball", Vector3f(0.0f, 50.0f, 0.0f));
    TransformOf(*ball).SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    Add<SphereCollider>(*ball);
    Rigidbody* body = Add<Rigidbody>(*ball);
    body->SetUseGravity(false);
    body->SetMass(2.0f);
    ConstantForce* force = Add<ConstantForce>(*ball);
    force->SetRelativeForce(Vector3f(0.0f, 0.0f, 4.0f));  // local forward is world +x after the turn
    FixedStep(10);
    EXPECT_NEAR(4.0f / 2.0f * 10 * 0.02f, body->GetVelocity().x, 1e-4f);
    EXPECT_NEAR(0.0f, body->GetVelocity().z, 1e-4f);
}

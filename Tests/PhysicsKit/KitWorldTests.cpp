/*
 * Drives small simulated scenes through the Nx interface and compares poses, velocities, sleep
 * state and logged errors with values worked out by hand. A typical test creates bodies, advances
 * time with Step, which takes 0.02 s a step unless told otherwise, and only then reads the result.
 * Tests that loop over a table release the bodies or materials of one row before the next, because
 * the rows share one scene. Refusals are checked in pairs: the call reports failure or the old
 * value survives, and a LogCapture opened just before it holds the expected number of errors. The
 * PhysicsKitSDK tests create and release their own SDK.
 */
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/PhysicsKitTestSupport.h"
#include "Tests/TestSupport/PhysicsKitTruck.h"

#include <cmath>
#include <cstring>

// Hello world: a box dropped on the ground comes to rest on it.
TEST_F(PhysicsKitTest, BoxDroppedOnGroundRestsOnIt)
{
    // The box's centre starts at 2 and has 1.5 m to fall before its lower face meets the ground,
    // which takes about 0.55 s. The 150 steps last 3 s, so more than 2 s remain for it to settle
    // before height and speed are checked.
    Ground();
    NxActor* box = Box(Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(150);
    EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.03f);
    EXPECT_LT(Magnitude(box->getLinearVelocity()), 0.05f);
}

// Semi-implicit Euler with exact steps: after n steps v = n g dt and y = y0 + g dt^2 n (n + 1) / 2.
TEST_F(PhysicsKitTest, FreeFallFollowsClosedFormOfExactSteps)
{
    // The rows differ in step length so that a result tied to one fixed step would fail. For 0.02
    // s and 50 steps the drop is 9.81 * 0.0004 * 1275 = 5.003 m, while the continuous formula
    // gives 4.905 m; the tolerance of 2e-3 tells the two apart.
    const struct { float dt; int steps; } cases[] = {{0.02f, 50}, {1.0f / 60.0f, 90}, {0.0137f, 33}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dt);
        NxActor* ball = Sphere(Vector3f(0, 1000, 0), 0.5f, true);
        // The closed form has no damping term, so damping of any size would pull both speed and
        // height away from it.
        ball->setLinearDamping(0.0f);
        Step(c.steps, c.dt);
        // The expected values are computed in double, so that the tolerances are spent on the
        // simulation's float rounding and not on the reference. At a height near 1000 neighbouring
        // floats are already about 6e-5 apart.
        double g = -9.81, n = c.steps;
        EXPECT_NEAR(ball->getLinearVelocity().y, g * c.dt * n, 1e-3);
        EXPECT_NEAR(ball->getGlobalPosition().y, 1000.0 + g * c.dt * c.dt * n * (n + 1) / 2, 2e-3);
        scene->releaseActor(*ball);
    }
}

// The first half shows that the flag cancels gravity exactly, the second that clearing it on a
// living body brings gravity back.
TEST_F(PhysicsKitTest, GravityOffFlagKeepsBodyFloating)
{
    NxActor* box = Box(Vector3f(0, 5, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 0, NX_BF_DISABLE_GRAVITY);
    Step(50);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().y, 5.0f);
    box->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
    // A body that has not moved for a second may be asleep, and a sleeping body is not integrated.
    // Waking it keeps the last check about gravity alone.
    box->wakeUp();
    Step(10);
    EXPECT_LT(box->getGlobalPosition().y, 5.0f);
}

// Group pairs switched off never collide: the box falls through a ground of another group.
TEST_F(PhysicsKitTest, FilteredGroupPairsNeverCollide)
{
    // The argument is the ground's collision group. The boxes get groups 5 and 6, so one call can
    // switch off the first pair and leave the second as a control.
    Ground(3);
    NxActor* passes = Box(Vector3f(-2, 1, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 5);
    NxActor* lands = Box(Vector3f(2, 1, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 6);
    scene->setGroupCollisionFlag(3, 5, false);
    // The flag was set as (3, 5) and is read as (5, 3): a pair has one setting, whichever group is
    // named first.
    EXPECT_FALSE(scene->getGroupCollisionFlag(5, 3));
    EXPECT_TRUE(scene->getGroupCollisionFlag(3, 6));
    // In 2 s of free fall a body drops nearly 20 m, so the unfiltered box ends far below the limit
    // of -5, while the other has only 0.5 m to go before it lands.
    Step(100);
    EXPECT_LT(passes->getGlobalPosition().y, -5.0f);
    EXPECT_NEAR(lands->getGlobalPosition().y, 0.5f, 0.03f);
}

// Turning a pair off after the bodies touch drops the contact at once.
TEST_F(PhysicsKitTest, FilterChangeAfterContactReleasesBody)
{
    Ground(2);
    NxActor* box = Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 4);
    Step(20);
    // The contact has to exist before the pair is switched off; without this check a box that had
    // never touched the ground would pass the test too.
    ASSERT_NEAR(box->getGlobalPosition().y, 0.5f, 0.03f);
    scene->setGroupCollisionFlag(2, 4, false);
    box->wakeUp();
    // From 0.5 to below -1 is a fall of 1.5 m, which takes 28 of these 30 steps. A contact that
    // lingered for more than a step or two would therefore fail the check.
    Step(30);
    EXPECT_LT(box->getGlobalPosition().y, -1.0f);
}

// A kinematic box moved into a resting dynamic box pushes it along.
TEST_F(PhysicsKitTest, KinematicMovePushesDynamicBody)
{
    Ground();
    // The pusher's centre starts 2 m from the box's. Both have half extents of 0.5, so their faces
    // meet once the pusher reaches x = -1, about a third of the way through the loop.
    NxActor* pusher = Box(Vector3f(-2, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 0, NX_BF_KINEMATIC);
    NxActor* box = Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(10);
    float startX = box->getGlobalPosition().x;
    for (int i = 0; i < 100; ++i)
    {
        // The move sets a target that the following step carries out, so each target is paired
        // with exactly one step. At 0.03 m per 0.02 s the pusher travels at 1.5 m/s, and the
        // hundredth target is -2 + 3 = 1.
        pusher->moveGlobalPosition(Vector3f(-2.0f + 0.03f * float(i + 1), 0.5f, 0.0f));
        Step(1);
    }
    EXPECT_NEAR(pusher->getGlobalPosition().x, 1.0f, 1e-4f);
    EXPECT_GT(box->getGlobalPosition().x, startX + 0.9f);
    // Centres of touching boxes are 1 m apart. Asking for 0.9 allows a little penetration but
    // fails if the pusher passes into or through the box.
    EXPECT_GE(box->getGlobalPosition().x, pusher->getGlobalPosition().x + 0.9f);
}

// A kinematic body goes only where it is moved. The impulse would give a dynamic body of mass 1 a
// speed of 100 m/s, and gravity would drop it by about 0.8 m in these 20 steps, so the exact
// comparisons catch either one leaking in.
TEST_F(PhysicsKitTest, KinematicBodyIgnoresForcesAndGravity)
{
    NxActor* box = Box(Vector3f(0, 3, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 0, NX_BF_KINEMATIC);
    box->addForce(Vector3f(100, 0, 0), NX_IMPULSE);
    Step(20);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().y, 3.0f);
    EXPECT_TRUE(box->readBodyFlag(NX_BF_KINEMATIC));
}

// A body made dynamic again falls and moves, whether it was created kinematic or given a shape
// while kinematic (the rebuild adds it to the world in that state).
TEST_F(PhysicsKitTest, ABodyMadeDynamicAgainFallsUnderGravity)
{
    // The rows cover the two ways a body can enter the world while kinematic, and both together.
    // They end with the same clear and the same expected motion.
    const struct { const char* name; bool createdKinematic; bool shapeWhileKinematic; } cases[] = {
        {"created kinematic", true, false},
        {"shape added while kinematic", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* box = Box(Vector3f(0, 10, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 0, c.createdKinematic ? NX_BF_KINEMATIC : 0);
        // For the row created dynamic this is the switch to kinematic; for the others the flag is
        // already up and raising it again must change nothing.
        box->raiseBodyFlag(NX_BF_KINEMATIC);
        if (c.shapeWhileKinematic)
        {
            // The second shape is hung below the centre, so adding it really changes the body's
            // shape set while the flag is up.
            NxSphereShapeDesc sphere;
            sphere.radius = 0.25f;
            sphere.localPose.position = Vector3f(0, -0.5f, 0);
            ASSERT_NE(box->createShape(sphere), nullptr);
        }
        box->clearBodyFlag(NX_BF_KINEMATIC);
        // The velocity is given after the flag is cleared, when the body is dynamic and can carry
        // it through the steps.
        box->setLinearVelocity(Vector3f(1, 0, 0));
        // Exact steps drop the body 5.003 m, about 0.1 m more than g / 2, which the tolerance of
        // 0.3 below takes in. A body still treated as kinematic would stay at 10.
        Step(50);  // 1 s
        // Free fall from rest over the second: about g / 2 down; one metre along x.
        EXPECT_NEAR(box->getGlobalPosition().y, 10.0f - 9.81f * 0.5f, 0.3f);
        EXPECT_NEAR(box->getGlobalPosition().x, 1.0f, 0.05f);
        scene->releaseActor(*box);
    }
}

// Force modes: impulse and velocity change act at once, force and acceleration over the step.
TEST_F(PhysicsKitTest, ForceModesScaleByMassAndTime)
{
    // Every row applies the same 10 along x to a mass of 2 for one step of 0.02 s. The expected
    // speeds are 10 * 0.02 / 2 = 0.1, 10 * 0.02 = 0.2, 10 / 2 = 5 and 10, all different, so a mode
    // that mixes up mass or time cannot pass.
    const struct { NxForceMode mode; float expected; } cases[] = {
        {NX_FORCE, 10.0f * 0.02f / 2.0f},
        {NX_ACCELERATION, 10.0f * 0.02f},
        {NX_IMPULSE, 10.0f / 2.0f},
        {NX_VELOCITY_CHANGE, 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The mass is 2 and not 1 because with 1 the modes that divide by mass would look the same
        // as those that do not.
        NxActor* box = Box(Vector3f(0, 10, 0), Vector3f(0.5f, 0.5f, 0.5f), 2.0f, 0, NX_BF_DISABLE_GRAVITY);
        box->addForce(Vector3f(10, 0, 0), c.mode);
        Step(1);
        EXPECT_NEAR(box->getLinearVelocity().x, c.expected, 1e-4f);
        scene->releaseActor(*box);
    }
}

// Follows one body through the whole cycle: kept awake by its counter, asleep once it has rested,
// awake again through a force.
TEST_F(PhysicsKitTest, RestingBodyFallsAsleepAndForceWakesIt)
{
    Ground();
    NxActor* box = Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // The counter is in seconds: 0.4 s is 20 steps, so after 10 the body must still be awake
    // although it is at rest.
    box->wakeUp(0.4f);
    Step(10);
    EXPECT_FALSE(box->isSleeping());
    Step(150);
    EXPECT_TRUE(box->isSleeping());
    box->addForce(Vector3f(0, 200, 0), NX_IMPULSE);
    // Read before any step runs, so it is the call to addForce itself that must wake the body and
    // not the next simulation step.
    EXPECT_FALSE(box->isSleeping());
    Step(5);
    EXPECT_GT(box->getGlobalPosition().y, 1.0f);
}

// Two boxes that rest in the same way differ only in their counters, so the counter alone must
// explain why one sleeps first.
TEST_F(PhysicsKitTest, WakeCounterKeepsRestingBodyAwakeLonger)
{
    Ground();
    NxActor* shortCounter = Box(Vector3f(-3, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    NxActor* longCounter = Box(Vector3f(3, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Lets both boxes settle before the counters are set, so that landing movement does not affect
    // when they fall asleep.
    Step(5);
    shortCounter->wakeUp(0.2f);
    longCounter->wakeUp(1.8f);
    // The check falls between the two counters: 0.2 s ran out after 10 steps, 1.8 s would need 90.
    Step(30);  // 0.6 s
    EXPECT_TRUE(shortCounter->isSleeping());
    EXPECT_FALSE(longCounter->isSleeping());
}

// A body sleeps when it stays slower than its thresholds, and no speed is below zero. Both
// thresholds have to be zero here, and 200 steps are 4 s, longer than the resting box in the sleep
// test above gets.
TEST_F(PhysicsKitTest, SleepVelocityZeroNeverSleeps)
{
    Ground();
    NxActor* box = Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    box->setSleepLinearVelocity(0.0f);
    box->setSleepAngularVelocity(0.0f);
    Step(200);
    EXPECT_FALSE(box->isSleeping());
}

// Each frozen axis is given something to resist: gravity acts along y and the torque about z.
// Movement along x stays free and proves that the body is being simulated at all.
TEST_F(PhysicsKitTest, FrozenAxesHoldPositionAndRotation)
{
    NxActor* box = Box(Vector3f(0, 5, 0), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 0, NX_BF_FROZEN_POS_Y | NX_BF_FROZEN_ROT_Z);
    box->addForce(Vector3f(1, 0, 0), NX_VELOCITY_CHANGE);
    box->addTorque(Vector3f(0, 0, 5), NX_VELOCITY_CHANGE);
    Step(20);
    EXPECT_FLOAT_EQ(box->getGlobalPosition().y, 5.0f);
    // At 1 m/s for 0.4 s the box should travel about 0.4 m; 0.3 leaves some room.
    EXPECT_GT(box->getGlobalPosition().x, 0.3f);
    EXPECT_NEAR(box->getAngularVelocity().z, 0.0f, 1e-6f);
}

// Mass from shapes: the heavier box pulls the centre towards itself by the volume ratio.
TEST_F(PhysicsKitTest, MassFromShapesDistributesByVolume)
{
    NxBoxShapeDesc small, large;
    // Dimensions are half extents: this box is 1 m wide with a volume of 1, the large one 2 m wide
    // with a volume of 8.
    small.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
    small.localPose.position = Vector3f(-1, 0, 0);
    large.dimensions = Vector3f(1, 1, 1);  // eight times the volume
    large.localPose.position = Vector3f(1, 0, 0);
    NxSphereShapeDesc trigger;
    trigger.radius = 5.0f;
    // A trigger must add no mass. This sphere has a volume of about 524, so counting it would drag
    // the centre of mass from 7 / 9 = 0.778 to almost 0.
    trigger.shapeFlags = NX_TRIGGER_ENABLE;
    NxBodyDesc body;
    // The mass of 9 is the total shared out by volume, so the boxes weigh 1 and 8.
    body.mass = 9.0f;
    NxActorDesc actor;
    actor.body = &body;
    actor.shapes.push_back(&small);
    actor.shapes.push_back(&large);
    actor.shapes.push_back(&trigger);
    NxActor* a = scene->createActor(actor);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getMass(), 9.0f);
    EXPECT_NEAR(a->getCMassLocalPosition().x, (-1.0f * 1.0f + 1.0f * 8.0f) / 9.0f, 1e-4f);
    // The pose stays the actor frame's, not the mass frame's.
    EXPECT_NEAR(a->getGlobalPosition().x, 0.0f, 1e-5f);

    // With only a trigger there is no volume to derive anything from. The body keeps the mass it
    // was given, with a unit inertia and the centre of mass at the actor's origin.
    NxActorDesc onlyTrigger;
    onlyTrigger.body = &body;
    onlyTrigger.shapes.push_back(&trigger);
    NxActor* t = scene->createActor(onlyTrigger);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getMass(), 9.0f);
    EXPECT_EQ(t->getMassSpaceInertiaTensor(), Vector3f(1, 1, 1));
    EXPECT_EQ(t->getCMassLocalPosition(), Vector3f(0, 0, 0));
}

// Needs no scene, so it creates the SDK itself: first with a version that must be refused, then
// with the right one.
TEST(PhysicsKitSDK, WrongVersionIsRefusedAndParametersRoundTrip)
{
    {
        LogCapture log;
        EXPECT_EQ(NxCreatePhysicsSDK(0x02070000), nullptr);
        EXPECT_TRUE(log.ExactlyOneError("version"));
    }
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
    // Each value is written and read back at once. Parameter 4 is left at -2, which the NaN check
    // after the loop relies on.
    const struct { int parameter; float value; } cases[] = {{1, 0.01f}, {2, 0.0225f}, {3, 0.04f}, {4, -2.0f},
                                                             {7, 7.0f}, {8, 1.0f}, {73, 0.01f}, {98, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        EXPECT_TRUE(sdk->setParameter(c.parameter, c.value));
        EXPECT_FLOAT_EQ(sdk->getParameter(c.parameter), c.value);
    }
    LogCapture log;
    // NaN must be turned away before it is stored: the call returns false and the value from the
    // table is still there.
    EXPECT_FALSE(sdk->setParameter(4, std::nanf("")));
    EXPECT_FLOAT_EQ(sdk->getParameter(4), -2.0f);
    EXPECT_TRUE(log.ExactlyOneError("setParameter"));
    sdk->release();
}

// Bad input is refused with one logged error; nothing crashes and the old state stays.
TEST_F(PhysicsKitTest, BadActorDescriptionsAreRefusedWithOneError)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f halfExtents;
        float radius;
        float mass;
    };
    // Each row spoils one property and keeps the others valid, so a refusal can only come from the
    // property it is named after.
    const Case cases[] = {
        {"NaN position", Vector3f(nan, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), 0.0f, 1.0f},
        {"infinite position", Vector3f(0, INFINITY, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), 0.0f, 1.0f},
        {"zero rotation", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 0), Vector3f(1, 1, 1), 0.0f, 1.0f},
        {"negative box", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, -1, 1), 0.0f, 1.0f},
        {"flat box", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 0, 1), 0.0f, 1.0f},
        {"zero sphere", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(), 0.0f, 1.0f},
        {"negative sphere", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(), -1.0f, 1.0f},
        {"NaN mass", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), 0.0f, nan},
        {"negative mass", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxBoxShapeDesc box;
        box.dimensions = c.halfExtents;
        NxSphereShapeDesc sphere;
        sphere.radius = c.radius;
        NxBodyDesc body;
        body.mass = c.mass;
        NxActorDesc actor;
        actor.globalPose.position = c.position;
        actor.globalPose.rotation = c.rotation;
        actor.body = &body;
        // A default vector in the half extents column marks a sphere row; the flat box still has
        // two nonzero sides and stays a box. The cast gives both branches a common pointer type,
        // which two unrelated derived types do not have.
        actor.shapes.push_back(c.halfExtents == Vector3f() ? static_cast<const NxShapeDesc*>(&sphere) : &box);
        // A fresh capture for each row makes the count of one error apply to that row alone.
        LogCapture log;
        EXPECT_EQ(scene->createActor(actor), nullptr);
        EXPECT_TRUE(log.ExactlyOneError("NxScene::createActor"));
    }
    // A refused description must not leave a half-built actor in the scene.
    EXPECT_EQ(scene->getNbActors(), 0u);
}

// The same idea for a living body: each setter gets a bad value in turn, and the steps at the end
// would reveal any that had been stored.
TEST_F(PhysicsKitTest, NonFinitePosesAndValuesKeepTheOldState)
{
    NxActor* box = Box(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f), 1.0f, 0, NX_BF_DISABLE_GRAVITY);
    const float nan = std::nanf("");
    {
        LogCapture log;
        box->setGlobalPose(PoseAt(nan, 0, 0));
        EXPECT_TRUE(log.ExactlyOneError("NxActor::setGlobalPose"));
    }
    {
        LogCapture log;
        box->getShapes()[0]->setLocalPose(PoseAt(0, INFINITY, 0));
        EXPECT_TRUE(log.ExactlyOneError("NxShape::setLocalPose"));
    }
    {
        LogCapture log;
        box->addForce(Vector3f(nan, 0, 0), NX_IMPULSE);
        EXPECT_TRUE(log.ExactlyOneError("addForce"));
    }
    {
        LogCapture log;
        box->getShapes()[0]->setDimensions(Vector3f(-1, 1, 1));
        box->setMass(0.0f);
        // Two refused calls share this capture, so one error from each makes two.
        EXPECT_EQ(log.Count(), 2u);
    }
    // Gravity is off, so only a stored bad pose or the refused impulse could move the box. The
    // exact comparison of the position after these steps rules out both.
    Step(5);
    EXPECT_EQ(box->getGlobalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(box->getShapes()[0]->getDimensions(), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(box->getMass(), 1.0f);
    LogCapture log;
    scene->simulate(-1.0f);
    EXPECT_TRUE(log.ExactlyOneError("NxScene::simulate"));
}

// Material 0 and created materials combine by the higher combine mode of the two.
TEST_F(PhysicsKitTest, MaterialsCombineByHigherMode)
{
    NxMaterialDesc a, b;
    a.dynamicFriction = 0.2f;
    b.dynamicFriction = 0.8f;
    a.restitution = 0.4f;
    b.restitution = 0.6f;
    // Only the mode of b changes while a keeps its default, and the result follows b in every row.
    // With 0.2 and 0.8 the modes give 0.5, 0.2, 0.2 * 0.8 = 0.16 and 0.8.
    const struct { int frictionMode; float friction; } cases[] = {
        {NX_CM_AVERAGE, 0.5f}, {NX_CM_MIN, 0.2f}, {NX_CM_MULTIPLY, 0.16f}, {NX_CM_MAX, 0.8f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frictionMode);
        b.frictionCombineMode = c.frictionMode;
        NxMaterial* ma = scene->createMaterial(a);
        NxMaterial* mb = scene->createMaterial(b);
        EXPECT_NEAR(ma->combinedFriction(*mb), c.friction, 1e-6f);
        // The same pair asked the other way round: the result must not depend on which material
        // comes first.
        EXPECT_NEAR(mb->combinedFriction(*ma), c.friction, 1e-6f);
        EXPECT_NEAR(ma->combinedRestitution(*mb), 0.5f, 1e-6f);
        scene->releaseMaterial(*ma);
        scene->releaseMaterial(*mb);
    }
    // Index 0 is the built-in material. Getting 1 after eight materials were created and released
    // shows that freed indices are used again.
    NxMaterial* first = scene->createMaterial(a);
    EXPECT_EQ(first->getMaterialIndex(), 1);
    // The copy takes the friction of 0.8 and the max mode left by the last row. By mode alone the
    // pair would give 0.8, so a result of 0 shows that the flag overrides the combine mode.
    NxMaterialDesc noFriction = b;
    noFriction.flags = NX_MF_DISABLE_FRICTION;
    NxMaterial* wheel = scene->createMaterial(noFriction);
    EXPECT_EQ(wheel->getMaterialIndex(), 2);
    EXPECT_EQ(first->combinedFriction(*wheel), 0.0f);
    LogCapture log;
    NxMaterialDesc bad;
    bad.restitution = 1.5f;
    EXPECT_EQ(scene->createMaterial(bad), nullptr);
    EXPECT_TRUE(log.ExactlyOneError("createMaterial"));
}

// A frictionless ground lets a pushed box slide on; a rough one stops it.
TEST_F(PhysicsKitTest, ShapeMaterialIndexSetsContactFriction)
{
    NxMaterialDesc ice;
    ice.flags = NX_MF_DISABLE_FRICTION;
    NxMaterial* iceMaterial = scene->createMaterial(ice);
    NxMaterialDesc rough;
    rough.dynamicFriction = rough.staticFriction = 1.0f;
    rough.frictionCombineMode = NX_CM_MAX;
    NxMaterial* roughMaterial = scene->createMaterial(rough);
    NxActor* ground = Ground();
    // Shapes refer to a material by its index in the scene and not by pointer.
    ground->getShapes()[0]->setMaterial(iceMaterial->getMaterialIndex());
    NxActor* slider = Box(Vector3f(-10, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Placed 5 m to the side so the two boxes never touch and each is slowed by the ground alone.
    NxActor* stopper = Box(Vector3f(-10, 0.5f, 5), Vector3f(0.5f, 0.5f, 0.5f));
    stopper->getShapes()[0]->setMaterial(roughMaterial->getMaterialIndex());
    // Puts both boxes in steady contact first, so the speed set next is not disturbed by landing.
    Step(5);
    slider->setLinearVelocity(Vector3f(3, 0, 0));
    stopper->setLinearVelocity(Vector3f(3, 0, 0));
    Step(50);
    EXPECT_NEAR(slider->getLinearVelocity().x, 3.0f, 0.05f);
    // The max mode gives friction 1 against the ice's 0, unless the ice's no-friction flag wins.
    EXPECT_NEAR(stopper->getLinearVelocity().x, 3.0f, 0.05f);
    ground->getShapes()[0]->setMaterial(roughMaterial->getMaterialIndex());
    Step(5);  // new contacts pick up the new material
    // The box may have gone to sleep, and the new speed should act on an awake body.
    slider->wakeUp();
    slider->setLinearVelocity(Vector3f(3, 0, 0));
    // The rough material's max mode gives a friction of at least 1, which slows the box by about
    // 9.81 m/s each second. Its 3 m/s are gone after some 0.3 s of these 2 s.
    Step(100);
    EXPECT_LT(std::fabs(slider->getLinearVelocity().x), 0.05f);
}

namespace
{
// Stores each error's code and a copy of its text, so the messages can still be read after the
// call that passed them has returned. File, line and plain prints are dropped.
class RecordingOutput : public NxUserOutputStream
{
public:
    std::vector<std::pair<int, std::string>> errors;
    void reportError(int code, const char* message, const char*, int) override { errors.push_back({code, message}); }
    void print(const char*) override {}
};
}

// With an output stream installed, the kit's errors go to it (as the engine's error stream wants)
// and not straight to the log.
TEST(PhysicsKitSDK, ErrorsGoThroughTheInstalledOutputStream)
{
    // Declared before the SDK that gets its address, and used again after the release, so it has
    // to outlive both.
    RecordingOutput output;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &output);
    ASSERT_NE(sdk, nullptr);
    NxScene* scene = sdk->createScene(NxSceneDesc());
    LogCapture log;
    NxActorDesc bad;
    bad.globalPose.position = Vector3f(std::nanf(""), 0, 0);
    EXPECT_EQ(scene->createActor(bad), nullptr);
    // Nothing was written to this stream, so there is no cooked mesh to read and creation has to
    // fail.
    TestStream empty;
    EXPECT_EQ(sdk->createTriangleMesh(empty), nullptr);
    // An assertion and not an expectation, because the checks below index both entries.
    ASSERT_EQ(output.errors.size(), 2u);
    EXPECT_EQ(output.errors[0].first, NXE_INVALID_PARAMETER);
    EXPECT_NE(output.errors[0].second.find("NxScene::createActor"), std::string::npos);
    EXPECT_NE(output.errors[1].second.find("createTriangleMesh"), std::string::npos);
    EXPECT_EQ(log.Count(), 0u);
    sdk->release();
    // No SDK comes out of this call, yet its error must still reach the stream passed in, as the
    // third entry, and not the log.
    EXPECT_EQ(NxCreatePhysicsSDK(1, nullptr, &output), nullptr);
    EXPECT_EQ(output.errors.size(), 3u);
    EXPECT_EQ(log.Count(), 0u);
}

// Moving the centre of mass must not move the actor. The body is created without shapes and gets
// its sphere later, so the mass frame changes while the actor already stands at y = 3.
TEST_F(PhysicsKitTest, MassPropertiesFromAnOffCentreShapeLeaveTheActorWhereItIs)
{
    NxBodyDesc body;
    body.mass = 1.0f;
    NxActorDesc actorDesc;
    actorDesc.globalPose = PoseAt(0.0f, 3.0f, 0.0f);
    actorDesc.body = &body;
    NxActor* actor = scene->createActor(actorDesc);
    ASSERT_NE(nullptr, actor);
    NxSphereShapeDesc sphere;
    sphere.radius = 0.5f;
    // In the world the sphere's centre is at 3 - 2.8 = 0.2, which is where the centre of mass must
    // go.
    sphere.localPose = PoseAt(0.0f, -2.8f, 0.0f);
    ASSERT_NE(nullptr, actor->createShape(sphere));
    // The mass frame moves onto the shape; the actor frame, and so the shape in the world, stay.
    actor->updateMassFromShapes(0.0f, 1.0f);
    EXPECT_NEAR(3.0f, actor->getGlobalPosition().y, 1e-5f);
    EXPECT_NEAR(0.2f, actor->getCMassGlobalPosition().y, 1e-5f);
    // The offset is measured from the actor's origin and replaces the old one: 3 + 1 = 4. Adding
    // it to the previous centre would give 1.2.
    actor->setCMassOffsetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(3.0f, actor->getGlobalPosition().y, 1e-5f);
    EXPECT_NEAR(4.0f, actor->getCMassGlobalPosition().y, 1e-5f);
}

// The physics manager's settings and how each reaches the kit, the layer matrix, the default
// material, the cloth-scene list, the scene rebuild, the output stream and a start-up without SDK.
#include "Tests/Physics/PhysicsTestEnvironment.h"

#include <algorithm>
#include <thread>

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// The manager outlives each test, so this fixture puts back the settings its tests change most
// often. Tests that change gravity, kit parameters or the default material restore those
// themselves.
class PhysicsManagerTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // One word for each of the 32 layers, with all bits set, lets every pair collide again.
        // Without this, a later test's bodies could fall through the ground.
        for (int layer = 0; layer < 32; ++layer)
            Manager().SetLayerCollisionMatrixWord(layer, 0xFFFFFFFFu);
        // The start-up test below also expects to find the count at 6.
        Manager().SetSolverIterationCount(6);
        PhysicsTest::TearDown();
    }
};
} // namespace

TEST_F(PhysicsManagerTest, HelloWorldABoxFallsOntoTheGroundAndComesToRest)
{
    Ground();
    GameObject* box = NewObject("Box", Vector3f(0.0f, 2.0f, 0.0f));
    Add<BoxCollider>(*box);
    Add<Rigidbody>(*box);
    // Long enough for the fall from 2 and for the contact to settle before the height is measured.
    Step(200);
    // Resting a skin width (the minimum penetration) deep in the ground.
    EXPECT_NEAR(0.5f - Manager().GetMinPenetrationForPenalty(), TransformOf(*box).GetPosition().y, 0.002f);
}

TEST_F(PhysicsManagerTest, SolverIterationsAreClampedToOneThroughAHundred)
{
    const struct
    {
        // Covers both ends and values beyond them: 0 and -5 become 1, 250 becomes 100, and the
        // ends themselves stay.
        int given, stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {6, 6}, {100, 100}, {250, 100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        Manager().SetSolverIterationCount(c.given);
        EXPECT_EQ(c.stored, Manager().GetSolverIterationCount());
    }
    // A new body takes the manager's count.
    Manager().SetSolverIterationCount(17);
    GameObject* body = NewObject("Body");
    EXPECT_EQ(17u, Add<Rigidbody>(*body)->GetActor()->getSolverIterationCount());
}

TEST_F(PhysicsManagerTest, TheKitHeldSettingsAreStoredInTheirParametersAndReadBack)
{
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    Manager().SetBounceThreshold(2.0f);
    // The kit holds the threshold as a negative speed, so the setter flips the sign and the getter
    // flips it back.
    EXPECT_FLOAT_EQ(-2.0f, sdk.getParameter(4));
    EXPECT_FLOAT_EQ(2.0f, Manager().GetBounceThreshold());
    Manager().SetSleepVelocity(0.5f);
    // Sleep speeds are held squared: 0.5 is stored as 0.25 and the angular 0.3 as 0.09. The
    // getters return the root, so code that reads the parameter directly must not take it for a
    // speed.
    EXPECT_FLOAT_EQ(0.25f, sdk.getParameter(2));
    EXPECT_FLOAT_EQ(0.5f, Manager().GetSleepVelocity());
    Manager().SetSleepAngularVelocity(0.3f);
    EXPECT_FLOAT_EQ(0.09f, sdk.getParameter(3));
    EXPECT_FLOAT_EQ(0.3f, Manager().GetSleepAngularVelocity());
    Manager().SetMaxAngularVelocity(9.0f);
    EXPECT_FLOAT_EQ(9.0f, sdk.getParameter(7));
    Manager().SetMinPenetrationForPenalty(0.02f);
    EXPECT_FLOAT_EQ(0.02f, sdk.getParameter(1));
    // Puts the penetration back, because other tests compute resting heights from it.
    Manager().SetMinPenetrationForPenalty(0.01f);
}

TEST_F(PhysicsManagerTest, OnlyTheBitsAtOrAboveTheDiagonalOfTheLayerMatrixCount)
{
    NxScene& scene = *GetPhysicsScene();
    // Layer 0 stops colliding with itself and still collides with every other layer.
    Manager().SetLayerCollisionMatrixWord(0, 0xFFFFFFFEu);
    EXPECT_FALSE(scene.getGroupCollisionFlag(0, 0));
    for (NxCollisionGroup j = 1; j < 32; ++j)
        EXPECT_TRUE(scene.getGroupCollisionFlag(0, j)) << j;
    // Word 5 clearing bit 0 says nothing: the pair (0, 5) takes bit 5 of word 0.
    Manager().SetLayerCollisionMatrixWord(5, 0xFFFFFFFEu);
    EXPECT_TRUE(scene.getGroupCollisionFlag(0, 5));
    EXPECT_TRUE(scene.getGroupCollisionFlag(5, 5));
    // Sets the whole word and not just one bit, so bit 0 is on again and layer 0 collides with
    // itself once more.
    Manager().SetLayerCollisionMatrixWord(0, ~(1u << 5));
    EXPECT_FALSE(scene.getGroupCollisionFlag(0, 5));
    // The kit's flag must read the same with the groups in either order, although only word 0
    // holds the pair.
    EXPECT_FALSE(scene.getGroupCollisionFlag(5, 0));
}

TEST_F(PhysicsManagerTest, BodiesOnLayersThatDoNotCollidePassThroughEachOther)
{
    Ground();
    GameObject* box = NewObject("Box", Vector3f(0.0f, 1.0f, 0.0f));
    box->SetLayer(9);
    Add<BoxCollider>(*box);
    Add<Rigidbody>(*box);
    // The pair (0, 9) is held by the lower layer's word, so bit 9 is cleared in word 0. Clearing
    // bit 0 of word 9 would change nothing.
    Manager().SetLayerCollisionMatrixWord(0, ~(1u << 9));
    Step(50);
    // Had the ground stopped the box, it would rest near 0.5. Below -1 it has passed right
    // through.
    EXPECT_LT(TransformOf(*box).GetPosition().y, -1.0f);
}

TEST_F(PhysicsManagerTest, WithoutADefaultMaterialTheSceneMaterialHasFriction06AndNoBounce)
{
    // Null is a valid setting: scene material 0 then takes the built-in values checked here.
    Manager().SetDefaultMaterial(nullptr);
    NxMaterial* material = GetPhysicsScene()->getMaterialFromIndex(0);
    ASSERT_NE(nullptr, material);
    EXPECT_FLOAT_EQ(0.6f, material->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.6f, material->getStaticFriction());
    EXPECT_FLOAT_EQ(0.0f, material->getRestitution());
}

TEST_F(PhysicsManagerTest, ADefaultMaterialIsCopiedIntoSceneMaterialZeroAndRecopiedWhenEdited)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::Produce(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->dynamicFriction = 0.2f;
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    Manager().SetDefaultMaterial(material);
    // This reference is used to the end of the test. Scene material 0 is overwritten in place and
    // not replaced, so every later change shows through it.
    NxMaterial& sceneDefault = *GetPhysicsScene()->getMaterialFromIndex(0);
    EXPECT_FLOAT_EQ(0.2f, sceneDefault.getDynamicFriction());
    material->dynamicFriction = 0.9f;
    // Waking the edited material is enough to copy it again; SetDefaultMaterial is not called a
    // second time.
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(0.9f, sceneDefault.getDynamicFriction());
    // Unset before the material is destroyed, so the manager is not left naming a dead object.
    Manager().SetDefaultMaterial(nullptr);
    DestroySingleObject(material);
    EXPECT_FLOAT_EQ(0.6f, sceneDefault.getDynamicFriction());
}

TEST(PhysicsModule, TheClothSceneListHasOneEntryBelowTwoProcessorsElseFourPerProcessorUpTo32)
{
    const struct
    {
        // Four per processor gives 8 for two and 32 for eight; sixteen would give 64 and is cut to
        // 32. A single processor gets 1 and not 4.
        int processors, entries;
    } cases[] = {{1, 1}, {2, 8}, {4, 16}, {8, 32}, {16, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(c.entries, ClothSceneCountForProcessors(c.processors)) << c.processors;
    // hardware_concurrency may return 0 when the number is unknown, so it is raised to 1 before
    // the comparison with the list really made.
    EXPECT_EQ(size_t(ClothSceneCountForProcessors(int(std::max(1u, std::thread::hardware_concurrency())))),
              GetClothScenes().size());
}

TEST(PhysicsModule, TheOutputStreamDropsCode206AndLogsEveryOtherError)
{
    LogCapture log;
    GetPhysicsErrorStream().reportError(206, "repeated note", "kit.cpp", 1);
    EXPECT_EQ(0u, log.Count());
    GetPhysicsErrorStream().reportError(1, "a real problem", "kit.cpp", 2);
    EXPECT_EQ(1u, log.CountMatching(LogModeToSeverity(kLogModeError), "a real problem"));
    GetPhysicsErrorStream().print("a note");
    // One error and one printed note make two. The repeated note with code 206 added nothing.
    EXPECT_EQ(2u, log.Count());
}

TEST_F(PhysicsManagerTest, TheSceneIsRebuiltOnlyWhenItHoldsNothingAndMaterialsComeBack)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::Produce(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->bounciness = 0.5f;
    // Gives the material its kit counterpart in the present scene. That one goes with the scene,
    // so the rebuild has to make another.
    material->AwakeFromLoad(kDefaultAwakeFromLoad);

    GameObject* box = NewObject("Box");
    Add<BoxCollider>(*box);
    NxScene* before = GetPhysicsScene();
    Manager().RecreateScene();
    EXPECT_EQ(before, GetPhysicsScene()) << "a scene with an actor stays";

    DestroyObjectHighLevel(box, true);
    // The box was destroyed by hand just above, so the fixture's list must not keep a pointer to
    // it.
    m_Created.clear();
    Manager().SetGravity(Vector3f(0.0f, -3.0f, 0.0f));
    Manager().RecreateScene();
    NxScene* after = GetPhysicsScene();
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(-3.0f, after->getGravity().y);
    // The material object is the same, but its kit material must now belong to the new scene and
    // still carry the bounce of 0.5.
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_EQ(after, &material->GetKitMaterial()->getScene());
    EXPECT_FLOAT_EQ(0.5f, material->GetKitMaterial()->getRestitution());
    // A contact report is set on a scene, so the rebuild has to install it again or collision
    // messages would stop.
    EXPECT_NE(nullptr, after->getUserContactReport());
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    DestroySingleObject(material);
}

TEST(PhysicsModule, WithoutAnSDKStartUpLogsCouldNotLoadPhysicsAndTheStepDoesNothing)
{
    PhysicsManager& manager = GetPhysicsManager();
    // The manager set its kit parameters when it was made; a new kit starts from the kit's own,
    // so the ones in force now are put back for the tests that run after this one.
    float parameters[NX_PARAMS_NUM_VALUES];
    // Read before CleanupPhysics, because the SDK and its parameters are gone afterwards.
    for (int i = 0; i < NX_PARAMS_NUM_VALUES; ++i)
        parameters[i] = GetPhysicsSDK()->getParameter(i);
    CleanupPhysics();
    {
        LogCapture log;
        // Start-up with this version yields no SDK. The failure is logged once as fatal, and both
        // the SDK and the scene stay null.
        InitializePhysicsWithVersion(0x01000000);
        EXPECT_EQ(nullptr, GetPhysicsSDK());
        EXPECT_EQ(nullptr, GetPhysicsScene());
        EXPECT_EQ(1u, log.CountMatching(LogModeToSeverity(kLogModeFatal), "Couldn't load physics"));
        // The settings read without an SDK are dropped; the step, sync and rebuild do nothing.
        manager.SetBounceThreshold(5.0f);
        manager.SetSolverIterationCount(50);
        // The 50 is dropped and the earlier 6 remains. The check relies on the tests before it
        // having left the count at 6.
        EXPECT_EQ(6, manager.GetSolverIterationCount());
        // These calls have no result to check; the test passes if they return without using the
        // missing scene.
        manager.Simulate(0.02f);
        manager.SyncScene();
        manager.RecreateScene();
        manager.InterpolateTransforms();
    }
    // The order matters: the SDK first, then its saved parameters, then the reports on the new
    // scene, and last the manager's own wake-up. Later tests share this SDK.
    InitializePhysics();
    ASSERT_NE(nullptr, GetPhysicsSDK());
    for (int i = 0; i < NX_PARAMS_NUM_VALUES; ++i)
        GetPhysicsSDK()->setParameter(i, parameters[i]);
    manager.InstallPhysicsReports();
    manager.AwakeFromLoad(kDefaultAwakeFromLoad);
}

namespace
{
// Drops a ball (radius 0.5, fully bouncy) from just above the ground at the speed; returns the
// fastest rise after the impact.
float ReboundSpeed(PhysicsManager& manager, GameObject& ball, float speed)
{
    Rigidbody* body = ball.QueryComponent<Rigidbody>();
    body->SetVelocity(Vector3f(0.0f, -speed, 0.0f));
    // Starts at 0, so a ball that never rises returns 0 and not its falling speed.
    float fastestRise = 0.0f;
    // Covers 40 * 0.01 = 0.4 seconds. A ball at height 0.6 with radius 0.5 has a gap of 0.1 to
    // close, which takes 0.1 seconds at speed 1, so the impact falls well inside the loop.
    for (int i = 0; i < 40; ++i)
    {
        manager.Simulate(0.01f);
        fastestRise = std::max(fastestRise, body->GetVelocity().y);
    }
    return fastestRise;
}
} // namespace

TEST_F(PhysicsManagerTest, ImpactsSlowerThanTheBounceThresholdDoNotBounce)
{
    PhysicMaterial* bouncy = static_cast<PhysicMaterial*>(
        Object::Produce(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    bouncy->Reset();
    bouncy->bounciness = 1.0f;
    bouncy->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Neither the balls nor the ground get a material of their own, so the bounce comes from the
    // default set here.
    Manager().SetDefaultMaterial(bouncy);
    // Without gravity the ball hits at exactly the speed it was given, which keeps the comparison
    // with the threshold sharp.
    Manager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Ground();
    const struct
    {
        float threshold, speed;
        bool bounces;
    } cases[] = {{2.0f, 1.0f, false}, {2.0f, 4.0f, true}, {3.0f, 4.0f, true}, {5.0f, 4.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << ", impact " << c.speed);
        Manager().SetBounceThreshold(c.threshold);
        GameObject* ball = NewObject("Ball", Vector3f(0.0f, 0.6f, 0.0f));
        Add<SphereCollider>(*ball)->SetRadius(0.5f);
        Add<Rigidbody>(*ball);
        const float rise = ReboundSpeed(Manager(), *ball, c.speed);
        if (c.bounces)
        {
            // The two limits leave a wide gap: a bounce must return over half the speed, more than
            // 2 for an impact at 4, and a dead impact under a tenth.
            EXPECT_GT(rise, 0.5f * c.speed) << "a bouncy ball above the threshold comes back up";
        }
        else
        {
            EXPECT_LT(rise, 0.1f * c.speed) << "below the threshold the impact is dead";
        }
        // Each ball goes before the next is made at the same place, or the two would collide.
        DestroyObjectHighLevel(ball, true);
    }
    Manager().SetBounceThreshold(2.0f);
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    Manager().SetDefaultMaterial(nullptr);
    DestroySingleObject(bouncy);
}

TEST_F(PhysicsManagerTest, TheContinuousCollisionSwitchDecidesWhetherAFastBodyTunnelsThroughAThinWall)
{
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    Manager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* wall = NewObject("Wall", Vector3f(5.0f, 0.0f, 0.0f));
    // The wall spans x = 4.98 to 5.02. A bullet moving 6 a step is at 0 and then at 6, so its
    // positions at the ends of the steps never touch it.
    Add<BoxCollider>(*wall)->SetSize(Vector3f(0.04f, 10.0f, 10.0f));
    const struct
    {
        const char* name;
        float continuous;
        int detection;
        bool stops;
    } cases[] = {
        {"continuous body, switch on", 1.0f, 1, true},
        {"continuous body, switch off", 0.0f, 1, false},
        {"discrete body, switch on", 1.0f, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sdk.setParameter(NX_CONTINUOUS_CD, c.continuous);
        GameObject* bullet = NewObject("Bullet");
        Add<SphereCollider>(*bullet)->SetRadius(0.05f);
        Rigidbody* body = Add<Rigidbody>(*bullet);
        body->SetCollisionDetectionMode(c.detection);
        body->SetVelocity(Vector3f(300.0f, 0.0f, 0.0f));
        Step(5);
        // Five steps would carry a free bullet to about 30, so the side of x = 5 it is on tells
        // clearly whether it was stopped.
        const float x = TransformOf(*bullet).GetPosition().x;
        if (c.stops)
        {
            EXPECT_LT(x, 5.0f);
        }
        else
        {
            EXPECT_GT(x, 5.0f) << "6 m a step jumps over a 4 cm wall";
        }
        DestroyObjectHighLevel(bullet, true);
    }
    // Leaves the switch on for the tests that follow.
    sdk.setParameter(NX_CONTINUOUS_CD, 1.0f);
    Manager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
}

TEST_F(PhysicsManagerTest, ABoxRestsAsDeepInTheGroundAsTheMinimumPenetration)
{
    Ground();
    const float penetrations[] = {0.0f, 0.05f, 0.1f};
    float depths[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(penetrations[i]);
        // Set before the box is made and kept while it settles, so the whole contact runs under
        // the value being tested.
        Manager().SetMinPenetrationForPenalty(penetrations[i]);
        GameObject* box = NewObject("Box", Vector3f(0.0f, 0.6f, 0.0f));
        Add<BoxCollider>(*box);
        Add<Rigidbody>(*box);
        Step(150);
        // The unit box's centre sits 0.5 above the ground's top (y = 0) when it only touches.
        depths[i] = 0.5f - TransformOf(*box).GetPosition().y;
        EXPECT_NEAR(penetrations[i], depths[i], 0.01f);
        // Clears the spot, because the next box starts at the same place.
        DestroyObjectHighLevel(box, true);
    }
    // Each depth may be off by 0.01, so the difference of 0.1 between the first and last setting
    // can shrink to 0.08 at worst. This makes sure the depth really follows the setting.
    EXPECT_GT(depths[2] - depths[0], 0.08f);
    Manager().SetMinPenetrationForPenalty(0.01f);
}

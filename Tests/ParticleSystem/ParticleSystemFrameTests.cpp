// The particle systems' frame: the global list, the raycast budget, the jobs on the job scheduler
// at 0, 1 and 7 workers against a single-threaded reference, and the player loop's and level
// load's calls with the shipped wiring on an empty list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Classes/EngineWiring.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/Camera/RenderingLevelHook.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"
#include "Tests/TestSupport/LabelAllocations.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
const double kFrame = 1.0 / 60.0;

class ParticleSystemFrameTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        m_Gravity = GetPhysicsManager().GetGravity();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    }
    void TearDown() override
    {
        ParticleSystem::CleanupManager();
        ParticleSystem::ResetJobSchedulerForTests();
        GetPhysicsManager().SetGravity(m_Gravity);
        m_Collision.clear();
        ParticleSystemTest::TearDown();
    }
    ParticleSystem& NewListedSystem(const char* name, int particles)
    {
        ParticleSystem& system = NewSystem(name);
        system.emissionModule.enabled = 0;
        system.initialModule.startLifetime.SetConstant(100.0f);
        system.EmitCount(system.particles, 0.0f, 0.0f, 0, particles, 0.0f);
        StartParticleSystem(system);
        return system;
    }
    CollisionModule& AddWorldCollision(ParticleSystem& system, int quality)
    {
        m_Collision.emplace_back(new CollisionModule);
        CollisionModule& module = *m_Collision.back();
        module.enabled = 1;
        module.type = CollisionModule::kWorld;
        module.quality = quality;
        system.collision = &module;
        return module;
    }
    // One frame of the particle systems as the player loop runs them.
    void RunFrame()
    {
        StepTime(kFrame);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    Vector3f m_Gravity;
    std::vector<std::unique_ptr<CollisionModule>> m_Collision;
};

void SetRaycastBudget(int budget)
{
    for (QualitySettings::QualitySetting& level : GetQualitySettings().GetQualitySettingsForEditing())
        level.particleRaycastBudget = budget;
}
} // namespace

TEST_F(ParticleSystemFrameTest, TheListSwapsTheLastEntryIntoARemovedPlace)
{
    ParticleSystem& a = NewListedSystem("A", 0);
    ParticleSystem& b = NewListedSystem("B", 0);
    ParticleSystem& c = NewListedSystem("C", 0);
    ASSERT_EQ(3u, ParticleSystem::GetListedCount());
    ParticleSystem::RemoveFromManager(a);
    EXPECT_EQ(-1, a.listIndex);
    EXPECT_EQ(&c, ParticleSystem::GetListed(0));
    EXPECT_EQ(0, c.listIndex);
    ParticleSystem::RemoveFromManager(b); // the last entry: the list only shrinks
    EXPECT_EQ(1u, ParticleSystem::GetListedCount());
    ParticleSystem::RemoveFromManager(b);
    EXPECT_EQ(1u, ParticleSystem::GetListedCount()) << "an unlisted system changes nothing";
    EXPECT_EQ(0, c.listIndex);
}

TEST_F(ParticleSystemFrameTest, InactiveSystemsLeaveAtTheUpdateStartInOnePass)
{
    ParticleSystem& first = NewListedSystem("First", 1);
    ParticleSystem& second = NewListedSystem("Second", 1);
    ParticleSystem& third = NewListedSystem("Third", 1);
    ParticleSystem& fourth = NewListedSystem("Fourth", 1);
    first.GetGameObject()->Deactivate(kDefaultDeactivate);
    second.GetGameObject()->Deactivate(kDefaultDeactivate);
    StepTime(kFrame);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::SyncJobs();
    EXPECT_EQ(-1, first.listIndex);
    EXPECT_EQ(-1, second.listIndex);
    ASSERT_EQ(2u, ParticleSystem::GetListedCount());
    // The entries moved into the freed places were still prepared and updated.
    for (ParticleSystem* system : {&third, &fourth})
    {
        EXPECT_NE(-1, system->listIndex);
        EXPECT_FLOAT_EQ(100.0f - float(kFrame), system->particles.lifetime[0]);
    }
    EXPECT_EQ(100.0f, first.particles.lifetime[0]) << "no job for an inactive system";
}

TEST_F(ParticleSystemFrameTest, ADoneSystemLeavesAtTheFrameEnd)
{
    ParticleSystem& system = NewListedSystem("Done", 0);
    system.state->emissionStopped = true;
    RunFrame();
    EXPECT_EQ(-1, system.listIndex);
    EXPECT_FALSE(system.state->playing);
}

TEST_F(ParticleSystemFrameTest, TheRaycastBudgetIsSharedAndToppedUp)
{
    SetRaycastBudget(100);
    ParticleSystem* systems[3] = {&NewListedSystem("Ten", 10), &NewListedSystem("Fifty", 50),
                                  &NewListedSystem("TwoHundred", 200)};
    for (ParticleSystem* system : systems)
        AddWorldCollision(*system, CollisionModule::kQualityMedium);
    ParticleSystem& high = NewListedSystem("High", 70);
    AddWorldCollision(high, CollisionModule::kQualityHigh);
    ParticleSystem& planes = NewListedSystem("Planes", 30);
    AddWorldCollision(planes, CollisionModule::kQualityMedium).type = CollisionModule::kPlanes;
    ParticleSystem::AssignRaycastBudgets();
    // Shares of 33 give 10, 33, 33 and leave 24; the top-up gives 10, 50, 40.
    EXPECT_EQ(10, systems[0]->raycastBudget);
    EXPECT_EQ(50, systems[1]->raycastBudget);
    EXPECT_EQ(40, systems[2]->raycastBudget);
    EXPECT_EQ(70, high.raycastBudget) << "high quality: one raycast per particle, outside the sharing";
    EXPECT_EQ(0, planes.raycastBudget);
}

TEST_F(ParticleSystemFrameTest, ALowQualitySystemCollidesOnEveryFifthFrame)
{
    SetRaycastBudget(100);
    ParticleSystem& system = NewListedSystem("Low", 5);
    AddWorldCollision(system, CollisionModule::kQualityLow);
    std::vector<int> colliding;
    for (int frame = 1; frame <= 16; ++frame)
    {
        ParticleSystem::AssignRaycastBudgets();
        if (system.raycastBudget > 0)
            colliding.push_back(frame);
    }
    EXPECT_EQ(std::vector<int>({5, 10, 15}), colliding);
}

// The collision module counts every type but planes as world collision; the budget does the same,
// so such a system raycasts from group A, before scripts' LateUpdate, and within its budget.
TEST_F(ParticleSystemFrameTest, EveryCollisionTypeButPlanesTakesPartInTheBudget)
{
    SetRaycastBudget(8);
    ParticleSystem& system = NewListedSystem("TypeTwo", 20);
    AddWorldCollision(system, CollisionModule::kQualityMedium).type = 2;
    ParticleSystem::AssignRaycastBudgets();
    EXPECT_EQ(8, system.raycastBudget);
}

TEST_F(ParticleSystemFrameTest, SyncJobsWorksOnceAFrameAndAPausedFrameDoesNothing)
{
    // Jobs run at BeginUpdateAll here, so the main thread may fill the pending buffer before the
    // finish; with workers it may only do so while no job of the system runs.
    ParticleSystem::SetJobSchedulerForTests(nullptr);
    ParticleSystem& system = NewListedSystem("System", 1);
    StepTime(kFrame);
    ParticleSystem::BeginUpdateAll();
    EXPECT_TRUE(ParticleSystem::AreJobsPending());
    system.EmitCount(system.pendingParticles, 0.0f, 0.0f, 0, 2, 0.0f);
    ParticleSystem::SyncJobs();
    EXPECT_FALSE(ParticleSystem::AreJobsPending());
    EXPECT_EQ(3u, system.particles.GetCount()) << "the finish merged the pending particles";
    system.EmitCount(system.pendingParticles, 0.0f, 0.0f, 0, 2, 0.0f);
    ParticleSystem::SyncJobs();
    EXPECT_EQ(3u, system.particles.GetCount()) << "the second call does nothing";

    // A frame under 0.0001 s prepares nothing and starts no job.
    const float lifetime = system.particles.lifetime[0];
    StepTime(0.00005);
    ParticleSystem::BeginUpdateAll();
    EXPECT_FALSE(ParticleSystem::AreJobsPending());
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(lifetime, system.particles.lifetime[0]);
    EXPECT_EQ(2u, system.pendingParticles.GetCount());
}

// The shipped steps on an empty list: nothing allocated under the particles' label, no job left
// pending, and the renderer refresh and the level load reach the particle calls.
TEST_F(ParticleSystemFrameTest, TheShippedStepsOnAnEmptyListCostNothing)
{
    MIREL_SKIP_WITHOUT_LABELLED_ALLOCATORS();
    LabelAllocations::InitializeAllocators();
    InstallEngineWiring(kEngineWiringCore);
    const PlayerLoopSteps& steps = GetPlayerLoopSteps();
    ASSERT_EQ(&ParticleSystem::BeginUpdateAll, steps.particleSystemBeginUpdateAll);
    ASSERT_EQ(&ParticleSystem::EndUpdateAll, steps.particleSystemEndUpdateAll);
    ASSERT_EQ(&ParticleSystem::SyncJobs, steps.particleSystemSyncJobs);
    ASSERT_EQ(&ParticleSystem::SyncJobs, GetRendererRefreshSyncFunction());
    EXPECT_TRUE(HasCleanupAfterLevelLoadFunction(&ParticleSystem::UpdateAllAfterLevelLoad));
    JobScheduler scheduler(3, 4);
    ParticleSystem::SetJobSchedulerForTests(&scheduler);
    // Warm-up: the groups size their job arrays once.
    StepTime(kFrame);
    steps.particleSystemBeginUpdateAll();
    steps.particleSystemEndUpdateAll();
    const int blocks = LabelAllocations::LiveBlocks(kMemParticles);
    ASSERT_GE(blocks, 0) << "an allocator counts the particles' label";
    const int arrayBlocks = LabelAllocations::LiveBlocks(kMemDynamicArray);
    for (int frame = 0; frame < 100; ++frame)
    {
        StepTime(kFrame);
        steps.particleSystemBeginUpdateAll();
        EXPECT_TRUE(ParticleSystem::AreJobsPending());
        UpdateAllRenderers(); // waits for the jobs first, through the sync hook
        EXPECT_FALSE(ParticleSystem::AreJobsPending());
        steps.particleSystemEndUpdateAll();
        steps.particleSystemSyncJobs();
    }
    EXPECT_EQ(blocks, LabelAllocations::LiveBlocks(kMemParticles));
    EXPECT_EQ(arrayBlocks, LabelAllocations::LiveBlocks(kMemDynamicArray)) << "the list and the job groups keep their storage";
    EXPECT_EQ(0u, ParticleSystem::GetListedCount());
    RemoveEngineWiring();
    ResetPlayerLoopSteps();
}

// A scheduler that refuses the frame's jobs (here: no group left for group B) logs it; the
// systems are then updated on the main thread instead of freezing.
TEST_F(ParticleSystemFrameTest, JobsTheSchedulerRefusesRunOnTheMainThread)
{
    JobScheduler scheduler(2, 1);
    ParticleSystem::SetJobSchedulerForTests(&scheduler);
    ParticleSystem& system = NewListedSystem("Refused", 1);
    LogCapture capture;
    RunFrame();
    EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "too many job groups"));
    EXPECT_FLOAT_EQ(100.0f - float(kFrame), system.particles.lifetime[0]);
}

TEST_F(ParticleSystemFrameTest, TheFirstFramesEmitterVelocityIsTheMovementSinceListing)
{
    ParticleSystem& still = NewSystem("Still", Vector3f(10.0f, 0.0f, 0.0f));
    StartParticleSystem(still);
    ParticleSystem& moving = NewSystem("Moving", Vector3f(0.0f, 0.0f, 0.0f));
    StartParticleSystem(moving);
    moving.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    const float dt = StepTime(kFrame);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(Vector3f(0, 0, 0), still.state->emitterVelocity);
    EXPECT_FLOAT_EQ(1.0f / dt, moving.state->emitterVelocity.y);
    EXPECT_EQ(Vector3f(10, 0, 0), still.state->localToWorld.GetPosition());
}

namespace
{
GameObject* gRendererObject = nullptr;
AABB gStoredBounds;
int gBoundsStores = 0;
bool FindRootRenderer(const GameObject& gameObject, ParticleSystemRendererInfo& info)
{
    info = ParticleSystemRendererInfo();
    return &gameObject == gRendererObject;
}
void StoreBounds(GameObject&, const AABB& bounds)
{
    gStoredBounds = bounds;
    ++gBoundsStores;
}
} // namespace

// The root renderer's bounds: its own world-space box turned into its space, with the box of a
// child system that it draws (no renderer of its own) merged in.
TEST_F(ParticleSystemFrameTest, TheRenderersBoundsJoinItsSystemAndTheChildrenItDraws)
{
    ParticleSystem& root = NewSystem("Root", Vector3f(10.0f, 0.0f, 0.0f));
    root.GetGameObject()->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), float(M_PI) / 2.0f));
    ParticleSystem& child = NewSystem("Child", Vector3f(10.0f, 0.0f, 0.0f));
    child.GetGameObject()->QueryComponent<Transform>()->SetParent(root.GetGameObject()->QueryComponent<Transform>());
    ParticleSystem& localChild = NewSystem("LocalChild", Vector3f(10.0f, 0.0f, 0.0f));
    localChild.GetGameObject()->QueryComponent<Transform>()->SetParent(root.GetGameObject()->QueryComponent<Transform>());
    localChild.settings->localSpace = true;
    // World boxes: the root's around (10, 2, 0), the child's around (10, 0, 5); the local child's
    // box is in its own space, which sits at the root's position but keeps the world's rotation.
    root.state->boundsMin = Vector3f(9, 1, -1);
    root.state->boundsMax = Vector3f(11, 3, 1);
    child.state->boundsMin = Vector3f(10, 0, 4);
    child.state->boundsMax = Vector3f(10, 0, 6);
    localChild.state->boundsMin = Vector3f(-7, 0, 0);
    localChild.state->boundsMax = Vector3f(-6, 0, 0);

    gRendererObject = root.GetGameObject();
    gBoundsStores = 0;
    ParticleSystemRendererHooks hooks;
    hooks.find = &FindRootRenderer;
    hooks.setBounds = &StoreBounds;
    SetParticleSystemRendererHooks(hooks);
    root.FinishUpdate();
    SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
    ASSERT_EQ(1, gBoundsStores);
    // Into the root's space: p' = R⁻¹(p − (10, 0, 0)) with R a quarter turn about z, so
    // (x, y, z) → (y, −x, z). Root: (1..3, −1..1, −1..1); child: (0, 0, 4..6); the local child's
    // box, at the root's origin and unrotated in the world, turns to (0, 6..7, 0).
    const Vector3f min = gStoredBounds.GetMin(), max = gStoredBounds.GetMax();
    const Vector3f expectedMin(0.0f, -1.0f, -1.0f), expectedMax(3.0f, 7.0f, 6.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(expectedMin[axis], min[axis], 1e-5f) << axis;
        EXPECT_NEAR(expectedMax[axis], max[axis], 1e-5f) << axis;
    }
}

namespace
{
struct ChildBoundsCase
{
    const char* name;
    Vector3f rootPosition;
    Vector3f rootAxis;
    float rootAngle;
    Vector3f rootScale;
    Vector3f childLocalPosition;
    Vector3f childAxis;
    float childAngle;
    Vector3f childLocalScale;
    bool childLocalSpace;
    bool oldBoxMisses; // a box merged without turning it into the root's space leaves particles out
};

glm::vec3 ToGlm(const Vector3f& v) { return glm::vec3(v.x, v.y, v.z); }
Quaternionf FromGlm(const glm::quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
} // namespace

// A child drawn by the root renderer is gathered into world space and then drawn by the root, so
// the root renderer's box (in the root's position and rotation) must hold every one of the child's
// particles wherever the child sits. The positions in the root's space come from GLM, composing
// the Transforms' local values on their own.
TEST_F(ParticleSystemFrameTest, TheRenderersBoundsHoldEveryParticleOfTheChildrenItDraws)
{
    const Vector3f one(1.0f, 1.0f, 1.0f), zAxis(0.0f, 0.0f, 1.0f);
    const ChildBoundsCase cases[] = {
        {"offset local child", Vector3f(10, 0, 0), zAxis, 0.0f, one, Vector3f(6, -5, 4), zAxis, 0.0f, one, true, true},
        {"rotated local child", Vector3f(10, 0, 0), zAxis, float(M_PI) / 2.0f, one, Vector3f(1, 2, 0),
         Vector3f(1, 0, 0), float(M_PI) / 3.0f, one, true, true},
        // Scale moves the child but never stretches the particles: they are placed by position and
        // rotation alone.
        {"scaled local child", Vector3f(-3, 2, 1), Vector3f(0, 1, 0), 0.7f, Vector3f(2, 1, 3), Vector3f(1, 1, 1),
         Vector3f(1, 1, 0), 0.5f, Vector3f(3, 0.5f, 2), true, true},
        {"world-space child", Vector3f(10, 0, 0), Vector3f(1, 2, 3), 1.1f, Vector3f(2, 2, 2), Vector3f(4, -1, 2),
         Vector3f(0, 1, 0), 2.0f, one, false, false},
        {"local child where the root is", Vector3f(5, 6, 7), Vector3f(1, 0, 1), 0.9f, Vector3f(2, 2, 2),
         Vector3f(0, 0, 0), zAxis, 0.0f, Vector3f(4, 4, 4), true, false},
    };
    const Vector3f localParticles[] = {Vector3f(2.0f, 0.5f, 1.0f), Vector3f(-1.5f, 3.0f, -1.0f),
                                       Vector3f(0.5f, -2.0f, 2.5f), Vector3f(0.0f, 0.0f, -3.0f)};
    const size_t count = sizeof(localParticles) / sizeof(localParticles[0]);
    for (const ChildBoundsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& root = NewSystem("Root");
        ParticleSystem& child = NewSystem("Child");
        Transform& rootTransform = *root.GetGameObject()->QueryComponent<Transform>();
        Transform& childTransform = *child.GetGameObject()->QueryComponent<Transform>();
        const glm::quat rootRotation = glm::angleAxis(c.rootAngle, glm::normalize(ToGlm(c.rootAxis)));
        const glm::quat childLocalRotation = glm::angleAxis(c.childAngle, glm::normalize(ToGlm(c.childAxis)));
        rootTransform.SetPosition(c.rootPosition);
        rootTransform.SetRotation(FromGlm(rootRotation));
        rootTransform.SetLocalScale(c.rootScale);
        childTransform.SetParent(&rootTransform);
        childTransform.SetLocalPosition(c.childLocalPosition);
        childTransform.SetLocalRotation(FromGlm(childLocalRotation));
        childTransform.SetLocalScale(c.childLocalScale);
        root.settings->localSpace = true;
        child.settings->localSpace = c.childLocalSpace;

        // The child's place in the world, and the root's space, from the local values.
        const glm::mat4 rootMatrix = glm::translate(glm::mat4(1.0f), ToGlm(c.rootPosition)) * glm::mat4_cast(rootRotation) *
                                     glm::scale(glm::mat4(1.0f), ToGlm(c.rootScale));
        const glm::vec3 childPosition = glm::vec3(rootMatrix * glm::vec4(ToGlm(c.childLocalPosition), 1.0f));
        const glm::quat childRotation = rootRotation * childLocalRotation;
        const glm::mat4 childToWorld = glm::translate(glm::mat4(1.0f), childPosition) * glm::mat4_cast(childRotation);
        const glm::mat4 worldToRoot = glm::inverse(glm::translate(glm::mat4(1.0f), ToGlm(c.rootPosition)) *
                                                   glm::mat4_cast(rootRotation));

        child.EmitCount(child.particles, 0.0f, 0.0f, 0, int(count), 0.0f);
        ASSERT_EQ(count, child.particles.GetCount());
        std::vector<glm::vec3> inRoot;
        for (size_t i = 0; i < count; ++i)
        {
            const glm::vec4 world = childToWorld * glm::vec4(ToGlm(localParticles[i]), 1.0f);
            const glm::vec4 stored = c.childLocalSpace ? glm::vec4(ToGlm(localParticles[i]), 1.0f) : world;
            child.particles.position[i] = Vector3f(stored.x, stored.y, stored.z);
            inRoot.push_back(glm::vec3(worldToRoot * world));
        }
        child.state->proceduralBoundsAllowed = false;
        child.state->minBoundsMargin = 0.0f;
        child.UpdateBounds(child.particles);
        root.state->boundsMin = root.state->boundsMax = Vector3f(0.0f, 0.0f, 0.0f);

        gRendererObject = root.GetGameObject();
        gBoundsStores = 0;
        ParticleSystemRendererHooks hooks;
        hooks.find = &FindRootRenderer;
        hooks.setBounds = &StoreBounds;
        SetParticleSystemRendererHooks(hooks);
        root.FinishUpdate();
        SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
        ASSERT_EQ(1, gBoundsStores);
        const Vector3f min = gStoredBounds.GetMin(), max = gStoredBounds.GetMax();

        const float tolerance = 1e-4f;
        for (size_t i = 0; i < count; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_LE(min[axis], inRoot[i][axis] + tolerance) << "particle " << i << " axis " << axis;
                EXPECT_GE(max[axis], inRoot[i][axis] - tolerance) << "particle " << i << " axis " << axis;
            }

        // Not merely large: the box is the root's (a point at its origin) joined with the eight
        // corners of the child's box carried into the root's space.
        const Vector3f lo = child.state->boundsMin, hi = child.state->boundsMax;
        const glm::mat4 childToRoot = c.childLocalSpace ? worldToRoot * childToWorld : worldToRoot;
        glm::vec3 expectedMin(0.0f), expectedMax(0.0f);
        for (int corner = 0; corner < 8; ++corner)
        {
            const glm::vec4 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z, 1.0f);
            const glm::vec3 q = glm::vec3(childToRoot * p);
            expectedMin = glm::min(expectedMin, q);
            expectedMax = glm::max(expectedMax, q);
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(expectedMin[axis], min[axis], tolerance) << axis;
            EXPECT_NEAR(expectedMax[axis], max[axis], tolerance) << axis;
        }

        // Merging the child's own box unchanged, as if its space were the root's.
        const Vector3f oldMin = Min(Vector3f(0.0f, 0.0f, 0.0f), lo), oldMax = Max(Vector3f(0.0f, 0.0f, 0.0f), hi);
        bool missed = false;
        for (size_t i = 0; i < count; ++i)
            for (int axis = 0; axis < 3; ++axis)
                missed = missed || inRoot[i][axis] < oldMin[axis] || inRoot[i][axis] > oldMax[axis];
        if (c.childLocalSpace)
        {
            EXPECT_EQ(c.oldBoxMisses, missed);
        }
        if (c.childLocalSpace && !c.oldBoxMisses)
        {
            // Where the child is placed exactly on the root, its box is taken as it is.
            EXPECT_EQ(oldMin, min);
            EXPECT_EQ(oldMax, max);
        }
    }
}

// ---- determinism --------------------------------------------------------------------------------

namespace
{
struct FrameRecord
{
    std::vector<size_t> counts;
    std::vector<Vector3f> boundsMin, boundsMax;
    uint64_t hash;
    bool operator==(const FrameRecord& o) const
    {
        return counts == o.counts && boundsMin == o.boundsMin && boundsMax == o.boundsMax && hash == o.hash;
    }
};
} // namespace

class ParticleSystemDeterminismTest : public ParticleSystemFrameTest
{
protected:
    // 16 systems: looping and one-shot, delayed, local and world space, some moving, with rates,
    // bursts, random start values, gravity and a particle cap.
    // `rateScale` multiplies every rate and the caps, for scenes whose jobs the frame cuts apart.
    std::vector<ParticleSystem*> BuildScene(float rateScale)
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 16; ++i)
        {
            ParticleSystem& system = NewSystem("Effect", Vector3f(float(i), 0.0f, float(i % 3)));
            system.GetGameObject()->QueryComponent<Transform>()->SetRotation(
                AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f * float(i)));
            ParticleSystemSettings& settings = *system.settings;
            settings.looping = i % 4 != 1;
            settings.duration = 0.5f + 0.25f * float(i % 5);
            settings.startDelay = i % 3 == 2 ? 0.3f : 0.0f;
            settings.localSpace = i % 2 == 0;
            settings.simulationSpeed = i == 7 ? 1.5f : 1.0f;
            InitialModule& initial = system.initialModule;
            initial.random.SetSeed(uint32_t(1000 + i));
            initial.startLifetime.SetRandomConstants(0.4f, 1.2f + 0.1f * float(i));
            initial.startSpeed.SetRandomConstants(1.0f, 4.0f);
            initial.startSize.SetRandomConstants(0.1f, 0.5f);
            initial.startRotation.SetRandomConstants(-3.0f, 3.0f);
            initial.startColor.state = kMinMaxRandomCurves;
            initial.startColor.minColor = ColorRGBA32(10, 20, 30, 40);
            initial.startColor.maxColor = ColorRGBA32(250, 200, 150, 255);
            initial.gravityModifier = 0.1f * float(i % 4);
            initial.inheritVelocity = 0.5f;
            initial.maxParticles = i == 6 ? 40u : uint32_t(1000.0f * rateScale);
            EmissionModule& emission = system.emissionModule;
            emission.rate.SetConstant((20.0f + 7.0f * float(i)) * rateScale);
            emission.burstCountUsed = i % 3 == 0 ? 2 : 0;
            emission.burstTime[0] = 0.0f;
            emission.burstCount[0] = uint16_t(5 + i);
            emission.burstTime[1] = settings.duration;
            emission.burstCount[1] = 3;
            if (i == 9)
            {
                emission.type = kEmissionDistance;
                emission.rate.SetConstant(30.0f * rateScale);
            }
            StartParticleSystem(system);
            systems.push_back(&system);
        }
        return systems;
    }

    std::vector<FrameRecord> Run(JobScheduler* scheduler, bool reference, float rateScale = 1.0f, int frameCount = 300)
    {
        // Each run sees the same clock readings, so the same frame times to the bit.
        ManualClock clock(500.0);
        m_Time->ResetTime();
        for (int frame = 0; frame < 3; ++frame)
        {
            clock.Advance(1.0 / 64.0);
            m_Time->Update();
        }
        // The player loop of this host runs the particle steps and the engine's own.
        PlayerLoopSteps& steps = GetPlayerLoopSteps();
        steps.particleSystemBeginUpdateAll = &ParticleSystem::BeginUpdateAll;
        steps.particleSystemEndUpdateAll = &ParticleSystem::EndUpdateAll;
        steps.particleSystemSyncJobs = &ParticleSystem::SyncJobs;
        if (reference)
            ParticleSystem::SetJobSchedulerForTests(nullptr);
        else
            ParticleSystem::SetJobSchedulerForTests(scheduler);
        std::vector<ParticleSystem*> systems = BuildScene(rateScale);
        std::vector<FrameRecord> frames;
        for (int frame = 0; frame < frameCount; ++frame)
        {
            // Two of them move, so emitter velocity and distance emission take part.
            systems[9]->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.05f * float(frame), 1.0f, 0.0f));
            systems[4]->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.02f * float(frame), 2.0f));
            clock.Advance(frame % 7 == 3 ? 0.05 : kFrame);
            PlayerLoop();
            FrameRecord record;
            ParticleStateHash hash;
            for (ParticleSystem* system : systems)
            {
                record.counts.push_back(system->particles.GetCount());
                record.boundsMin.push_back(system->state->boundsMin);
                record.boundsMax.push_back(system->state->boundsMax);
                hash.AddSystem(*system);
            }
            record.hash = hash.value;
            frames.push_back(record);
        }
        ParticleSystem::CleanupManager();
        ResetPlayerLoopSteps();
        return frames;
    }
};

TEST_F(ParticleSystemDeterminismTest, SixteenSystemsGiveTheSameFramesAtZeroOneAndSevenWorkers)
{
    const std::vector<FrameRecord> reference = Run(nullptr, true);
    // The scene really does something: particles, one-shots that finish, a capped system.
    size_t most = 0;
    for (const FrameRecord& frame : reference)
        most = std::max(most, *std::max_element(frame.counts.begin(), frame.counts.end()));
    EXPECT_GT(most, 50u);
    size_t capped = 0, oneShotLast = 1;
    for (const FrameRecord& frame : reference)
        capped = std::max(capped, frame.counts[6]);
    oneShotLast = reference.back().counts[1];
    EXPECT_EQ(40u, capped) << "the capped system reaches its maximum and stays within it";
    EXPECT_EQ(0u, oneShotLast) << "a one-shot system's particles die after its cycle";
    EXPECT_NE(reference[10].hash, reference[11].hash);

    for (int workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        JobScheduler scheduler(workers, 4);
        const std::vector<FrameRecord> frames = Run(&scheduler, false);
        ASSERT_EQ(reference.size(), frames.size());
        for (size_t f = 0; f < frames.size(); ++f)
            ASSERT_TRUE(reference[f] == frames[f]) << "frame " << f;
    }
}

// With thousands of particles a frame the systems are cut into runs, one job each, whose
// number follows the workers: the frames still match the single-threaded ones.
TEST_F(ParticleSystemDeterminismTest, SystemsCutIntoRunsGiveTheSameFramesAtOneThreeAndSevenWorkers)
{
    const float rateScale = 40.0f;
    const int frameCount = 90;
    const std::vector<FrameRecord> reference = Run(nullptr, true, rateScale, frameCount);
    size_t busiest = 0;
    for (const FrameRecord& frame : reference)
    {
        size_t total = 0;
        for (size_t count : frame.counts)
            total += count;
        busiest = std::max(busiest, total);
    }
    EXPECT_GT(busiest, 8u * 4096u) << "enough particles for a run per thread";
    for (int workers : {1, 3, 7})
    {
        SCOPED_TRACE(workers);
        JobScheduler scheduler(workers, 4);
        const std::vector<FrameRecord> frames = Run(&scheduler, false, rateScale, frameCount);
        ASSERT_EQ(reference.size(), frames.size());
        for (size_t f = 0; f < frames.size(); ++f)
            ASSERT_TRUE(reference[f] == frames[f]) << "frame " << f;
    }
}

// The collision module and the sub-emitters: plane bounces against the reflection formulas, the
// raycast window and its cache against a counting stand-in for the physics query, and the
// sub-emitter records, queue and delivery into child systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/IRaycast.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Compares axis by axis with an absolute tolerance, so 0.0f demands equal components. The checks
// are EXPECT, not ASSERT: a mismatch is reported for each axis and the calling test goes on.
// Failures point at these lines, which is why table-driven callers add a SCOPED_TRACE.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A world that is the floor y = 0 seen from above: every segment from above it to on or below it
// hits it. Counts what it is asked, from any thread.
class FloorRaycast : public IRaycast
{
public:
    // Appends to hits without clearing it and adds nothing for a miss, so hits can be shorter than
    // segments and segmentIndex is the one link back to the ray. The return value counts what this
    // call appended, not the size of hits.
    size_t IntersectSegments(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits,
                             uint32_t, bool, bool* truncated) override
    {
        // Systems stepped by scheduler jobs can query at the same time, so the counters change
        // under the lock. Tests read them without it, which holds because they do so after the
        // step or the wait for the jobs has returned.
        std::lock_guard<std::mutex> guard(m_Mutex);
        ++calls;
        rays += segments.size();
        lastBatch = segments.size();
        if (truncated)
            *truncated = false;
        size_t written = 0;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const RaycastSegment& s = segments[i];
            // The start must be strictly above the floor, so a ray that begins at y = 0 or below
            // gets no hit. The same condition keeps the divisor of t greater than zero.
            if (!(s.start.y > 0.0f && s.end.y <= 0.0f))
                continue;
            // Fraction of the segment at which y reaches 0: from 0.01 down to -0.01 it is 0.01 /
            // 0.02 = 0.5, halfway.
            const float t = s.start.y / (s.start.y - s.end.y);
            RaycastSegmentHit hit;
            hit.segmentIndex = int(i);
            hit.point = s.start + (s.end - s.start) * t;
            // The interpolated height can be off by a rounding error; setting it puts the hit
            // exactly on the plane.
            hit.point.y = 0.0f;
            hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
            hits.push_back(hit);
            ++written;
        }
        return written;
    }
    std::mutex m_Mutex;
    size_t calls = 0, rays = 0, lastBatch = 0;
};

// A world that answers every segment with a hit on the plane y = 0, even one running beside it.
class EverywhereRaycast : public IRaycast
{
public:
    // Returns one hit per segment, in order, whatever its direction. That lets a test hand the
    // collision code a plane which the step does not cross, something FloorRaycast cannot produce.
    size_t IntersectSegments(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits,
                             uint32_t, bool, bool*) override
    {
        for (size_t i = 0; i < segments.size(); ++i)
        {
            RaycastSegmentHit hit;
            hit.segmentIndex = int(i);
            // The start is projected straight onto the plane, so the point need not lie on the
            // segment at all.
            hit.point = Vector3f(segments[i].start.x, 0.0f, segments[i].start.z);
            hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
            hits.push_back(hit);
        }
        return segments.size();
    }
};

// Fixture that makes collision results computable by hand: no gravity, a fixed step of 0.02 and
// systems that create no particles by themselves. Tests either drive PrepareUpdate, Step and
// FinishUpdate directly on one system, or start systems and run whole frames through the manager.
class ParticleCollisionTest : public ParticleSystemTest
{
protected:
    // Gravity, the raycast interface and the fixed step are shared by the whole process, so their
    // old values are saved before being replaced. With zero gravity a velocity changes through
    // bounces alone, and the 0.02 step matches the one tests pass to Step.
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        m_Gravity = GetPhysicsManager().GetGravity();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        m_Raycast = GetRaycastInterface();
        m_FixedDeltaTime = m_Time->GetFixedDeltaTime();
        m_Time->SetFixedDeltaTime(0.02f);
    }
    void TearDown() override
    {
        SetRaycastInterface(m_Raycast);
        m_Time->SetFixedDeltaTime(m_FixedDeltaTime);
        GetPhysicsManager().SetGravity(m_Gravity);
        ParticleSystemTest::TearDown();
    }
    // The defaults keep side effects out of the tests: a life of 100 s outlasts the short runs,
    // zero start speed leaves motion to Place or inherited velocity, and with the emission module
    // disabled particles come from Emit or from a parent.
    ParticleSystem& MakeSystem(const char* name = "System", const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        ParticleSystem& system = NewSystem(name, position);
        system.settings->duration = 10.0f;
        system.initialModule.startLifetime.SetConstant(100.0f);
        system.initialModule.startSpeed.SetConstant(0.0f);
        system.initialModule.maxParticles = 100000;
        system.emissionModule.enabled = 0;
        return system;
    }
    // A child that takes its parents' velocity and emits one burst of `burst` at time 0.
    ParticleSystem& MakeChild(const char* name, int burst)
    {
        ParticleSystem& child = MakeSystem(name);
        child.initialModule.inheritVelocity = 1.0f;
        // The emission module itself stays disabled, as MakeSystem left it. The burst set here
        // still reaches the parent, whose sub-emitter records carry a copy of the emission data.
        child.emissionModule.burstCountUsed = 1;
        child.emissionModule.burstTime[0] = 0.0f;
        child.emissionModule.burstCount[0] = uint16_t(burst);
        child.emissionModule.rate.SetConstant(0.0f);
        return child;
    }
    // The slot is a plain pointer that owns nothing; m_Modules keeps the module alive until the
    // fixture is destroyed, which gtest does after TearDown. Whatever the slot pointed to before
    // is overwritten, not freed.
    template<class T>
    T& Module(T*& slot)
    {
        std::shared_ptr<T> module = std::make_shared<T>();
        module->enabled = 1;
        m_Modules.push_back(module);
        slot = module.get();
        return *module;
    }
    // Calls EmitCount directly, so it works with the emission module disabled, and puts the
    // particles straight into system.particles, where Place can reach them at once.
    void Emit(ParticleSystem& system, int count) { system.EmitCount(system.particles, 0.0f, 0.0f, 0, count, 0.0f); }
    // One particle at the position with the velocity.
    void Place(ParticleSystem& system, size_t i, const Vector3f& position, const Vector3f& velocity)
    {
        system.particles.position[i] = position;
        system.particles.velocity[i] = velocity;
    }
    // Advances the clock, then runs both halves of the frame back to back. A test that has to look
    // at the state between the halves calls them itself.
    void RunFrame(double seconds = 1.0 / 60.0)
    {
        StepTime(seconds);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    // A shared_ptr<void> made from a shared_ptr<T> keeps the deleter of T, so modules of different
    // types can share one list and still be destroyed properly.
    std::vector<std::shared_ptr<void>> m_Modules;
    Vector3f m_Gravity;
    IRaycast* m_Raycast = nullptr;
    float m_FixedDeltaTime = 0.02f;
};
} // namespace

// ---- planes -------------------------------------------------------------------------------------

TEST_F(ParticleCollisionTest, APlaneReflectsTheNormalSpeedByTheBounceAndDampening)
{
    struct Case
    {
        float bounce, dampen;
        Vector3f velocity, expected;
    } cases[] = {
        {1.0f, 0.0f, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},  // reversed, same size
        {0.0f, 0.0f, {1.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // slides along the plane
        {1.0f, 0.5f, {0.0f, -2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},  // half the speed lost
        {0.5f, 0.0f, {2.0f, -2.0f, 0.0f}, {2.0f, 1.0f, 0.0f}},  // half the normal speed back
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "bounce " << c.bounce << " dampen " << c.dampen);
        GameObject& floor = NewObject("Floor");
        ParticleSystem& system = MakeSystem();
        CollisionModule& collision = Module(system.collision);
        collision.planes[0] = PPtr<Object>(&floor);
        collision.bounce = c.bounce;
        collision.dampen = c.dampen;
        // Must come before Step: it turns the plane references into the world-space planes in
        // collisionScratch that the step tests against. The count check makes sure the bounce
        // below has a plane to meet.
        system.PrepareUpdate(0.0f, false);
        ASSERT_EQ(1, system.state->collisionScratchCount);
        Emit(system, 1);
        Place(system, 0, Vector3f(0.0f, 0.03f, 0.0f), c.velocity);
        system.Step(system.particles, 0, 0.02f);
        ASSERT_EQ(1u, system.particles.GetCount());
        ExpectNear(c.expected, system.particles.velocity[0], 1e-5f);
        EXPECT_GE(system.particles.position[0].y, 0.0f);
        // These cases never reach FinishUpdate, which would otherwise drop the prepared planes, so
        // each system's planes are cleared by hand.
        CollisionModule::ClearPlanes(*system.state);
    }
}

// Bounce and dampen keep their defaults, which return the full speed; the kill speed is therefore
// compared with the speed the particle came in at, 1.9 or 2.1 against 2.0.
TEST_F(ParticleCollisionTest, CollisionsShortenLivesAndKillSlowParticles)
{
    struct Case
    {
        float lifetimeLoss, minKillSpeed, speed;
        bool survives;
    } cases[] = {
        {0.0f, 2.0f, 1.9f, false}, // leaves at 1.9, below the kill speed
        {0.0f, 2.0f, 2.1f, true},
        {0.5f, 0.0f, 1.0f, true},  // half its life gone
        {1.0f, 0.0f, 1.0f, false}, // all of it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.lifetimeLoss << " " << c.minKillSpeed << " " << c.speed);
        GameObject& floor = NewObject("Floor");
        ParticleSystem& system = MakeSystem();
        system.initialModule.startLifetime.SetConstant(10.0f);
        CollisionModule& collision = Module(system.collision);
        collision.planes[0] = PPtr<Object>(&floor);
        collision.lifetimeLoss = c.lifetimeLoss;
        collision.minKillSpeed = c.minKillSpeed;
        system.PrepareUpdate(0.0f, false);
        Emit(system, 1);
        // Starts at half the distance covered in one step, so every speed crosses the floor
        // mid-step: at 1.9 the particle starts 0.019 up and would travel 0.038.
        Place(system, 0, Vector3f(0.0f, c.speed * 0.02f * 0.5f, 0.0f), Vector3f(0.0f, -c.speed, 0.0f));
        system.Step(system.particles, 0, 0.02f);
        ASSERT_EQ(c.survives ? 1u : 0u, system.particles.GetCount());
        if (c.survives)
        {
            // The loss is a share of the start lifetime, not of what remains. For 0.5 the result
            // is 10 - 0.02 - 5 = 4.98; half of the remaining 9.98 would leave 4.99 and miss the
            // tolerance.
            EXPECT_NEAR(10.0f - 0.02f - 10.0f * c.lifetimeLoss, system.particles.lifetime[0], 1e-5f);
        }
        CollisionModule::ClearPlanes(*system.state);
    }
}

// Fills slots 0, 2 and 5 and destroys the object in slot 2, so the prepared list has to close both
// the empty slots and the dead reference while keeping slot order.
TEST_F(ParticleCollisionTest, PlanesOfDestroyedObjectsAreSkippedAndTheRestKeepTheirOrder)
{
    GameObject& low = NewObject("Low", Vector3f(0.0f, 1.0f, 0.0f));
    GameObject& gone = NewObject("Gone", Vector3f(0.0f, 5.0f, 0.0f));
    GameObject& wall = NewObject("Wall", Vector3f(3.0f, 0.0f, 0.0f));
    // Its up axis turned onto −x: the wall faces the origin.
    wall.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.1415927f / 2.0f));
    ParticleSystem& system = MakeSystem();
    CollisionModule& collision = Module(system.collision);
    collision.planes[0] = PPtr<Object>(&low);
    collision.planes[2] = PPtr<Object>(&gone);
    collision.planes[5] = PPtr<Object>(wall.QueryComponent<Transform>()); // a component names its GameObject
    // Destroyed after being assigned but before PrepareUpdate, so the slot still holds a reference
    // and it is the lookup that comes back empty.
    DestroyObjectHighLevel(&gone, true);
    system.PrepareUpdate(0.0f, false);
    ASSERT_EQ(2, system.state->collisionScratchCount);
    const CollisionPlane* planes = static_cast<const CollisionPlane*>(system.state->collisionScratch);
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), planes[0].normal, 1e-6f);
    // The distance is minus the dot product of the normal and a point on the plane: -(1 · 1) = -1
    // here, and -(-1 · 3) = 3 for the wall. A point in front of a plane then gives dot(normal,
    // point) + distance > 0.
    EXPECT_NEAR(-1.0f, planes[0].distance, 1e-6f);
    ExpectNear(Vector3f(-1.0f, 0.0f, 0.0f), planes[1].normal, 1e-6f);
    EXPECT_NEAR(3.0f, planes[1].distance, 1e-5f);
    // The scratch block has to start on a 16-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(system.state->collisionScratch) % 16);
    // The prepared planes last for one update; finishing it resets the pointer, so the planes
    // pointer above must not be used after this call.
    system.FinishUpdate();
    EXPECT_EQ(nullptr, system.state->collisionScratch);
}

// ---- world collision ----------------------------------------------------------------------------

TEST_F(ParticleCollisionTest, TheCacheKeepsUpAndDownRaysOfOneCellApart)
{
    CollisionCache cache;
    const Vector3f start(0.2f, 0.3f, 0.1f);
    // The names give the direction of the ray, not of the plane's normal: a rising ray meets the
    // ceiling y = 1, whose normal points down, and a falling ray meets the floor y = 0.
    CollisionPlane up{Vector3f(0.0f, -1.0f, 0.0f), 1.0f}, down{Vector3f(0.0f, 1.0f, 0.0f), 0.0f}, found{};
    cache.Store(start, Vector3f(0.0f, 1.0f, 0.0f), 0.5f, up);
    EXPECT_FALSE(cache.Lookup(start, Vector3f(0.0f, -1.0f, 0.0f), 0.5f, found));
    // Stored with a slight tilt but found below with (0, -2, 0), so neither the length nor a small
    // sideways part of the direction changes the entry. With voxel size 0.5 a cell is 0.5 wide and
    // 2 tall, so heights 0.3 and 1.9 share one and 2.1 falls in the next.
    cache.Store(start, Vector3f(0.1f, -1.0f, 0.0f), 0.5f, down);
    EXPECT_EQ(2u, cache.GetSize());
    // Another start in the same cell (cells are four times as tall) finds the same planes.
    ASSERT_TRUE(cache.Lookup(Vector3f(0.4f, 1.9f, 0.4f), Vector3f(0.0f, 3.0f, 0.0f), 0.5f, found));
    EXPECT_EQ(-1.0f, found.normal.y);
    ASSERT_TRUE(cache.Lookup(start, Vector3f(0.0f, -2.0f, 0.0f), 0.5f, found));
    EXPECT_EQ(1.0f, found.normal.y);
    // The next cell up does not.
    EXPECT_FALSE(cache.Lookup(Vector3f(0.2f, 2.1f, 0.1f), Vector3f(0.0f, 1.0f, 0.0f), 0.5f, found));
    // Its key is the cell table's, from the start and the direction.
    EXPECT_EQ(CellTable::CellKey(start, Vector3f(0.0f, 1.0f, 0.0f), 0.5f), CellTable::CellKey(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0.5f));
}

// Calls Step directly with ten rays for a hundred particles. The window moves on by ten each step,
// so ten steps give each particle one ray, well before the fall from 0.3 at speed 1 reaches the
// floor at about step 15.
TEST_F(ParticleCollisionTest, ABudgetOfTenRaysRollsOverAHundredParticlesAndTheCacheServesTheRest)
{
    FloorRaycast floor;
    SetRaycastInterface(&floor);
    ParticleSystem& system = MakeSystem();
    CollisionModule& collision = Module(system.collision);
    collision.type = CollisionModule::kWorld;
    collision.quality = CollisionModule::kQualityMedium;
    collision.voxelSize = 0.5f;
    collision.bounce = 1.0f;
    Emit(system, 100);
    // Spacing 0.1 over cells 0.5 wide puts five particles in each cell. The last one, at x = 9.9,
    // lies in cell 19, which gives the 20 cache entries expected at the end.
    for (size_t i = 0; i < 100; ++i)
        Place(system, i, Vector3f(float(i) * 0.1f, 0.3f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    std::vector<int> windowStarts;
    for (int step = 0; step < 30; ++step)
    {
        // No frame start runs here to hand out a budget, and each step uses it up, so it is
        // refilled by hand.
        system.state->raycastBudget = 10;
        // Read before Step, because the step moves the window on. The check below takes it modulo
        // 100, so it holds whether the stored start wraps at the particle count or keeps growing.
        windowStarts.push_back(system.state->collisionWindowStart);
        const size_t raysBefore = floor.rays;
        system.Step(system.particles, 0, 0.02f);
        ASSERT_EQ(10u, floor.rays - raysBefore) << "step " << step;
        EXPECT_EQ(0, system.state->raycastBudget);
    }
    // Windows 0, 10, ..., 90, then from the start again.
    for (int step = 0; step < 12; ++step)
        EXPECT_EQ((step % 10) * 10, windowStarts[size_t(step)] % 100) << step;
    // Every particle crossed the floor around step 15 and bounced, although only 10 rays a step
    // were cast: the others found the floor in the cache.
    ASSERT_EQ(100u, system.particles.GetCount());
    for (size_t i = 0; i < 100; ++i)
    {
        ASSERT_GT(system.particles.velocity[i].y, 0.0f) << i;
        ASSERT_GE(system.particles.position[i].y, 0.0f) << i;
    }
    EXPECT_EQ(20u, collision.cache.GetSize()) << "one entry per cell the particles fell through";
}

// Leaves the quality at its default, which casts for each particle and stores nothing in the
// cache. Local-space simulation is on as well, so the rays must go out in world space and the
// results come back in the system's frame.
TEST_F(ParticleCollisionTest, ExactWorldCollisionCastsEveryParticleEveryStep)
{
    FloorRaycast floor;
    SetRaycastInterface(&floor);
    ParticleSystem& system = MakeSystem();
    system.settings->localSpace = true;
    system.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    CollisionModule& collision = Module(system.collision);
    collision.type = 2; // anything but planes collides with the world
    // Runs after the system has been moved to y = 1. Local height -0.99 is then 0.01 in the world,
    // and a fall of 0.02 crosses the floor halfway through the step.
    system.PrepareUpdate(0.0f, false);
    Emit(system, 5);
    for (size_t i = 0; i < 5; ++i)
        Place(system, i, Vector3f(float(i), -0.99f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)); // world y 0.01
    // Room for one ray per particle, so that the five go out as a single batch and none is left
    // without a cast.
    system.state->raycastBudget = 5;
    system.Step(system.particles, 0, 0.02f);
    EXPECT_EQ(5u, floor.lastBatch);
    EXPECT_EQ(0u, collision.cache.GetSize());
    for (size_t i = 0; i < 5; ++i)
    {
        ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), system.particles.velocity[i], 1e-5f);
        EXPECT_GE(system.particles.position[i].y, -1.0f) << "back above the floor, in the system's frame";
    }
}

// The velocity is at right angles to the hit's normal, so solving for the time of contact would
// divide by zero. The hit has to be discarded and the particle has to move its plain 2 · 0.02 =
// 0.04.
TEST_F(ParticleCollisionTest, AnExactHitAlongAStepParallelToItsPlaneLeavesTheParticleAlone)
{
    EverywhereRaycast world;
    SetRaycastInterface(&world);
    ParticleSystem& system = MakeSystem();
    CollisionModule& collision = Module(system.collision);
    collision.type = CollisionModule::kWorld;
    Emit(system, 1);
    Place(system, 0, Vector3f(0.0f, 0.5f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f));
    // Without a budget no ray might be cast, and the test would pass without the hit ever being
    // considered.
    system.state->raycastBudget = 1;
    system.Step(system.particles, 0, 0.02f);
    ASSERT_EQ(1u, system.particles.GetCount());
    // The step never meets the plane: no contact at an infinite distance.
    ExpectNear(Vector3f(0.04f, 0.5f, 0.0f), system.particles.position[0], 1e-6f);
    ExpectNear(Vector3f(2.0f, 0.0f, 0.0f), system.particles.velocity[0], 0.0f);
}

// Runs three systems through real jobs and looks at the counters between the two halves of the
// frame. One batch of ten rays per system gives 3 calls and 30 rays. The budget still reads 10
// after these exact casts, whereas the cached quality in the test above counts it down to 0.
TEST_F(ParticleCollisionTest, AnyNonPlaneTypeIsBudgetedAndCastsBeforeTheFrameStartReturns)
{
    FloorRaycast floor;
    SetRaycastInterface(&floor);
    JobScheduler scheduler(7, 4);
    ParticleSystem::SetJobSchedulerForTests(&scheduler);
    std::vector<ParticleSystem*> systems;
    for (int type : {1, 2, -1})
    {
        // At height 5 and with zero speed the particles never reach the floor, so the rays are
        // counted but no collision follows.
        ParticleSystem& system = MakeSystem("Colliding", Vector3f(0.0f, 5.0f, 0.0f));
        CollisionModule& collision = Module(system.collision);
        collision.type = type;
        Emit(system, 10);
        StartParticleSystem(system);
        systems.push_back(&system);
    }
    StepTime(1.0 / 60.0);
    ParticleSystem::BeginUpdateAll();
    // Group A has been waited for: its rays are cast before script LateUpdate could move anything.
    for (ParticleSystem* system : systems)
        EXPECT_EQ(10, system->raycastBudget);
    EXPECT_EQ(3u, floor.calls);
    EXPECT_EQ(30u, floor.rays);
    ParticleSystem::EndUpdateAll();
}

// ---- sub-emitters -------------------------------------------------------------------------------

TEST_F(ParticleCollisionTest, RecordsCopyEachResolvingChildInSlotOrder)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& looping = MakeChild("Looping", 1);
    looping.settings->startDelay = 0.25f;
    ParticleSystem& once = MakeChild("Once", 2);
    once.settings->looping = false;
    once.settings->duration = 1.5f;
    ParticleSystem& dying = MakeChild("Dying", 3);
    SubEmittersModule& sub = Module(parent.subEmitters);
    sub.emitters[1] = &looping; // birth slot 0 empty
    sub.emitters[3] = &once;    // collision slot 1
    sub.emitters[4] = &dying;
    sub.emitters[5] = PPtr<ParticleSystem>(123456); // resolves to nothing
    // PrepareUpdate is called directly, so the flag that queues sub-emissions instead of emitting
    // them at once is set by hand.
    parent.state->deferSubEmissions = true;
    parent.PrepareUpdate(1.0f / 60.0f, false);
    // A reference, not a copy: the checks after FinishUpdate and after the second PrepareUpdate
    // read the live state through it.
    const ParticleRuntimeState& s = *parent.state;
    ASSERT_EQ(1, s.birthRecordCount);
    ASSERT_EQ(1, s.collisionRecordCount);
    ASSERT_EQ(1, s.deathRecordCount);
    EXPECT_EQ(1, parent.particles.extraCount) << "the one birth child uses extra array 0";
    EXPECT_EQ(&looping, s.birthRecords[0].child);
    EXPECT_EQ(0.25f, s.birthRecords[0].startDelay);
    // A looping child never runs out, so its birth record gets the largest float as its duration.
    EXPECT_EQ(3.4028235e38f, s.birthRecords[0].duration);
    EXPECT_EQ(1, s.birthRecords[0].emission.burstCount[0]);
    EXPECT_EQ(&once, s.collisionRecords[0].child);
    // The child's own duration is 1.5 and it does not loop, yet its collision record carries 0:
    // the duration is filled in for the birth record, not for this one.
    EXPECT_EQ(0.0f, s.collisionRecords[0].duration);
    EXPECT_EQ(3, s.deathRecords[0].emission.burstCount[0]);
    // Children named in a parent's slots are marked and stop emitting by themselves, so their
    // particles come from the parent's events alone.
    for (ParticleSystem* child : {&looping, &once, &dying})
    {
        EXPECT_TRUE(child->state->emissionStopped);
        EXPECT_TRUE(child->state->isSubEmitterChild);
    }
    // min(1024, 3 children × (0 + 0 + 5)) with no particles and no emission.
    EXPECT_EQ(15, s.pendingCapacity);
    parent.FinishUpdate();
    EXPECT_EQ(nullptr, s.birthRecords);
    EXPECT_EQ(0, s.pendingCapacity);

    // Switched off: no records, no room in the queue.
    sub.enabled = 0;
    // Prepares again with the module off to show that nothing from the first update lingers in the
    // records or the queue size.
    parent.PrepareUpdate(1.0f / 60.0f, false);
    EXPECT_EQ(0, s.birthRecordCount + s.collisionRecordCount + s.deathRecordCount);
    EXPECT_EQ(0, s.pendingCapacity);
    parent.FinishUpdate();
}

// One contact causes two events: the floor is hit, and losing the whole lifetime kills the
// particle in the same step. The queue keeps them in that order, and FinishUpdate delivers them.
TEST_F(ParticleCollisionTest, ACollisionThatKillsServesTheCollisionChildrenThenTheDeathChildren)
{
    GameObject& floor = NewObject("Floor");
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& onHit = MakeChild("OnHit", 1);
    ParticleSystem& onDeath = MakeChild("OnDeath", 1);
    CollisionModule& collision = Module(parent.collision);
    collision.planes[0] = PPtr<Object>(&floor);
    collision.lifetimeLoss = 1.0f;
    SubEmittersModule& sub = Module(parent.subEmitters);
    sub.emitters[2] = &onHit;
    sub.emitters[4] = &onDeath;
    parent.state->deferSubEmissions = true;
    parent.PrepareUpdate(1.0f / 60.0f, false);
    Emit(parent, 1);
    // Falls 0.02 from a height of 0.01, so the contact happens in the single step taken.
    Place(parent, 0, Vector3f(0.0f, 0.01f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    parent.Step(parent.particles, 0, 0.02f);
    EXPECT_EQ(0u, parent.particles.GetCount());
    ASSERT_EQ(2, parent.state->pendingCount);
    EXPECT_EQ(SubEmittersModule::kCollision, parent.state->pendingSubEmissions[0].kind);
    EXPECT_EQ(SubEmittersModule::kDeath, parent.state->pendingSubEmissions[1].kind);
    EXPECT_EQ(0u, onHit.particles.GetCount()) << "children are touched only after the jobs";
    parent.FinishUpdate();
    EXPECT_EQ(1u, onHit.particles.GetCount());
    EXPECT_EQ(1u, onDeath.particles.GetCount());
    // With the parent's last velocity, after the bounce.
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), onDeath.particles.velocity[0], 1e-5f);
}

// Each parent gets its own height, which serves as its label: rounding a child's y gives the index
// of the parent that spawned it.
TEST_F(ParticleCollisionTest, ADeathBurstOfTenSpawnsTenWhereEachParentDies)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeChild("Sparks", 10);
    SubEmittersModule& sub = Module(parent.subEmitters);
    sub.emitters[4] = &child;
    Emit(parent, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        Place(parent, i, Vector3f(0.0f, float(i), 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
        // Overrides the 100 s set by MakeSystem with 0.05, 0.10 and 0.15 s, so the parents die in
        // different frames. Twenty frames of 1/60 s, about 0.33 s, outlast the longest.
        parent.particles.lifetime[i] = 0.05f * float(i + 1);
    }
    StartParticleSystem(parent);
    for (int frame = 0; frame < 20; ++frame)
        RunFrame();
    EXPECT_EQ(0u, parent.particles.GetCount());
    ASSERT_EQ(30u, child.particles.GetCount());
    EXPECT_NE(-1, child.listIndex) << "the child started when its first particles arrived";
    int perParent[3] = {0, 0, 0};
    for (size_t i = 0; i < 30; ++i)
    {
        const Vector3f p = child.particles.position[i];
        const int which = int(std::lround(p.y));
        ASSERT_GE(which, 0);
        ASSERT_LT(which, 3);
        EXPECT_NEAR(float(which), p.y, 1e-5f);
        // It started where its parent died (x = the parent's life) and moves on at its velocity.
        EXPECT_GE(p.x, 0.05f * float(which + 1) - 1e-4f);
        ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), child.particles.velocity[i], 1e-5f);
        ++perParent[which];
    }
    EXPECT_EQ(10, perParent[0]);
    EXPECT_EQ(10, perParent[1]);
    EXPECT_EQ(10, perParent[2]);
}

// Counts what a child with rate 10 emits over a parent's life of one second: about 10 without a
// delay, and about 5 when the first half second is skipped. The ranges leave one particle of slack
// for where the frames fall.
TEST_F(ParticleCollisionTest, BirthChildrenEmitAtTheirRateFromTheirStartDelayOn)
{
    struct Case
    {
        float startDelay;
        int atHalfSecondMax, atOneSecondMin, atOneSecondMax;
    } cases[] = {{0.0f, 6, 9, 11}, {0.5f, 0, 4, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.startDelay);
        ParticleSystem& parent = MakeSystem("Parent");
        parent.initialModule.startLifetime.SetConstant(1.0f);
        ParticleSystem& child = MakeSystem("Trail");
        child.emissionModule.rate.SetConstant(10.0f);
        child.settings->startDelay = c.startDelay;
        child.settings->duration = 5.0f;
        SubEmittersModule& sub = Module(parent.subEmitters);
        sub.emitters[0] = &child;
        Emit(parent, 1);
        StartParticleSystem(parent);
        size_t atHalf = 0;
        // Seventy frames of 1/64 s make about 1.09 s, so the parent is dead by the end and its
        // child can gain no more. After frame 28 there have been 29 frames, or 0.45 s, still short
        // of the 0.5 s delay.
        for (int frame = 0; frame < 70; ++frame)
        {
            RunFrame(1.0 / 64.0);
            if (frame == 28) // about 0.45 s into the parent's life
                atHalf = child.particles.GetCount();
        }
        EXPECT_EQ(0u, parent.particles.GetCount());
        EXPECT_LE(atHalf, size_t(c.atHalfSecondMax));
        EXPECT_GE(child.particles.GetCount(), size_t(c.atOneSecondMin));
        EXPECT_LE(child.particles.GetCount(), size_t(c.atOneSecondMax));
        // Called between cases so that the systems of one case are not updated along with those of
        // the next.
        ParticleSystem::CleanupManager();
    }
}

// Writes the queue by hand with two entries that must be ignored, followed by a good one. Exactly
// 3 particles show that delivery carries on after a skipped entry; accepting either of the first
// two would add 5.
TEST_F(ParticleCollisionTest, DeliverySkipsUnknownKindsAndIndicesPastTheList)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeChild("Only", 1);
    SubEmittersModule& sub = Module(parent.subEmitters);
    sub.emitters[4] = &child;
    parent.state->deferSubEmissions = true;
    parent.PrepareUpdate(1.0f / 60.0f, false);
    // Three entries are written directly into the array, so it must have that much room. One child
    // and no particles give min(1024, 1 × 5) = 5.
    ASSERT_GE(parent.state->pendingCapacity, 3);
    PendingSubEmission pending{};
    pending.velocity = Vector3f(0.0f, 0.0f, 1.0f);
    pending.count = 5;
    pending.kind = SubEmittersModule::kDeath;
    pending.index = 1; // the list holds one child
    parent.state->pendingSubEmissions[0] = pending;
    // The index is valid again here, so the unknown kind is the sole reason to skip this entry.
    pending.kind = 7;
    pending.index = 0;
    parent.state->pendingSubEmissions[1] = pending;
    pending.kind = SubEmittersModule::kDeath;
    pending.count = 3;
    parent.state->pendingSubEmissions[2] = pending;
    parent.state->pendingCount = 3;
    parent.FinishUpdate();
    EXPECT_EQ(3u, child.particles.GetCount());
    EXPECT_EQ(0, parent.state->pendingCount);
}

// With room for two entries, the third death is counted as dropped rather than written past the
// end. The two that fit deliver a burst of 2 each, hence 4 particles.
TEST_F(ParticleCollisionTest, AFullQueueDropsTheRestSilentlyAndCountsThem)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeChild("Sparks", 2);
    SubEmittersModule& sub = Module(parent.subEmitters);
    sub.emitters[4] = &child;
    parent.state->deferSubEmissions = true;
    parent.PrepareUpdate(1.0f / 60.0f, false);
    parent.state->pendingCapacity = 2; // the room the frame's estimate gave, used up by three deaths
    Emit(parent, 3);
    // Shorter than the 0.02 step, so the three die together in one call to Step.
    for (size_t i = 0; i < 3; ++i)
        parent.particles.lifetime[i] = 0.01f;
    // Created after the setup and before the overflow, so it covers both the drop and the
    // delivery.
    LogCapture capture;
    parent.Step(parent.particles, 0, 0.02f);
    EXPECT_EQ(2, parent.state->pendingCount);
    EXPECT_EQ(1, parent.state->droppedSubEmissions);
    parent.FinishUpdate();
    EXPECT_EQ(4u, child.particles.GetCount());
    EXPECT_EQ(0u, capture.Count());
}

// 8 + 5 would make 13 particles; the request is cut to the 2 free places, not refused as a whole.
TEST_F(ParticleCollisionTest, ASubEmissionFillsTheChildUpToItsMaximum)
{
    ParticleSystem& child = MakeSystem("Child");
    child.initialModule.maxParticles = 10;
    Emit(child, 8);
    PendingSubEmission pending{};
    pending.count = 5;
    ParticleSystem::EmitSubEmission(child, pending, false);
    EXPECT_EQ(10u, child.particles.GetCount());
}

// A sub-emission that has waited is caught up in steps of the fixed 0.02, and the remainder is
// left out: 0.05 holds two whole steps and gives 0.04, 0.01 holds none, and 0.04 must count as
// two, not one.
TEST_F(ParticleCollisionTest, WaitingSubEmissionsAreSteppedForwardByWholeFixedSteps)
{
    struct Case
    {
        float age;
        float expectedX;
    } cases[] = {{0.05f, 0.04f}, {0.01f, 0.0f}, {0.04f, 0.04f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.age);
        ParticleSystem& child = MakeSystem("Child");
        child.initialModule.inheritVelocity = 1.0f;
        PendingSubEmission pending{};
        pending.count = 1;
        pending.velocity = Vector3f(1.0f, 0.0f, 0.0f);
        pending.age = c.age;
        ParticleSystem::EmitSubEmission(child, pending, false);
        ASSERT_EQ(1u, child.particles.GetCount());
        EXPECT_NEAR(c.expectedX, child.particles.position[0].x, 1e-6f);
        // At speed 1 the distance moved equals the time simulated, so expectedX also tells how
        // much life the catch-up has used.
        EXPECT_NEAR(100.0f - c.expectedX, child.particles.lifetime[0], 1e-5f);
    }
}

// Start speed 1 along the child's forward axis turns the emission's rotation into a velocity that
// can be checked. The results have length 1 although the parents move at 3, 2 and 4, so the
// parent's speed itself is not inherited here.
TEST_F(ParticleCollisionTest, SubEmissionsAreOrientedAlongTheParentsVelocity)
{
    struct Case
    {
        Vector3f velocity, direction;
    } cases[] = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},  // no velocity: identity
                 {{3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                 {{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},  // along z, with up (0, 1, 0)
                 {{0.0f, -4.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z);
        ParticleSystem& child = MakeSystem("Child");
        child.initialModule.startSpeed.SetConstant(1.0f);
        PendingSubEmission pending{};
        pending.count = 1;
        pending.position = Vector3f(1.0f, 2.0f, 3.0f);
        pending.velocity = c.velocity;
        ParticleSystem::EmitSubEmission(child, pending, false);
        ASSERT_EQ(1u, child.particles.GetCount());
        ExpectNear(c.direction, child.particles.velocity[0], 1e-5f);
        ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), child.particles.position[0], 1e-5f);
    }
}

// Delivers the same four particles to an inactive and an active child. Both keep them, but the
// active one alone joins the update list, where a listIndex of -1 means not in it.
TEST_F(ParticleCollisionTest, AnInactiveChildGetsTheParticlesButDoesNotStart)
{
    for (bool active : {false, true})
    {
        SCOPED_TRACE(active);
        ParticleSystem& child = MakeSystem("Child");
        // Cleared first so that a true value afterwards can come from the delivery alone.
        child.state->playing = false;
        if (!active)
            child.GetGameObject()->Deactivate(kDefaultDeactivate);
        PendingSubEmission pending{};
        pending.count = 4;
        ParticleSystem::EmitSubEmission(child, pending, true);
        EXPECT_EQ(4u, child.pendingParticles.GetCount()) << "into the pending buffer when asked";
        EXPECT_EQ(active, child.listIndex != -1);
        EXPECT_EQ(active, child.state->playing);
        // The child that was started plays with its own emission stopped, so it simulates what it
        // was given without adding particles of its own.
        EXPECT_EQ(active, child.state->emissionStopped);
        ParticleSystem::CleanupManager();
    }
}

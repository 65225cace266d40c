// World collision over the physics module's batch query: what a batch past the query's shape cap
// misses, and a fountain scene (cone, gravity, force, speed limit, spin) bouncing on a box and
// spawning death sub-emissions, run by the player loop on the job scheduler at 0, 1 and 7 workers
// against the single-threaded reference. Eight fountains collide at once, so their queries run on
// several workers together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"

namespace
{
class ParticleWorldCollisionTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Gravity belongs to the shared physics manager, so the old value is kept for TearDown to
        // put back; otherwise later tests would inherit this one.
        m_Gravity = GetPhysicsManager().GetGravity();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    }
    void TearDown() override
    {
        ParticleSystem::CleanupManager();
        ParticleSystem::ResetJobSchedulerForTests();
        ResetPlayerLoopSteps();
        GetPhysicsManager().SetGravity(m_Gravity);
        ParticleSystemTest::TearDown();
    }
    // Adds a collider and no rigid body, so nothing moves the box. The position given to the
    // object serves as the box's centre.
    GameObject& StaticBox(const char* name, const Vector3f& center, const Vector3f& size)
    {
        GameObject& gameObject = NewObject(name, center);
        BoxCollider* box = static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::GetClassIDStatic()));
        box->SetSize(size);
        return gameObject;
    }
    // Creates a module, switches it on and points the system's slot at it. The slot does not own
    // the module; m_Modules keeps it alive until the fixture is destroyed, which is after TearDown
    // has destroyed the systems.
    template<class T>
    T& Module(T*& slot)
    {
        std::shared_ptr<T> module = std::make_shared<T>();
        module->enabled = 1;
        m_Modules.push_back(module);
        slot = module.get();
        return *module;
    }
    // A shared_ptr<void> made from a shared_ptr<T> keeps T's deleter, so one vector can hold
    // modules of different types and still destroy each correctly.
    std::vector<std::shared_ptr<void>> m_Modules;
    Vector3f m_Gravity;
};

// What one frame left behind, for comparison between runs. The counts and bounds also go into the
// hash, but kept apart they can be read on their own, as the test does with counts[0]. The hash
// works on raw bytes, so a last-bit difference in one position is enough to make two frames
// unequal.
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

// The ground box: top face y = 0.
const Vector3f kGroundCenter(0.0f, -0.5f, 0.0f);
const Vector3f kGroundSize(60.0f, 1.0f, 20.0f);

bool InsideGround(const Vector3f& p)
{
    const Vector3f d = Abs(p - kGroundCenter);
    return d.x < kGroundSize.x * 0.5f && d.y < kGroundSize.y * 0.5f - 1e-3f && d.z < kGroundSize.z * 0.5f;
}
} // namespace

TEST_F(ParticleWorldCollisionTest, ABatchPastTheQueryShapeCapMissesTheShapesBeyondIt)
{
    ASSERT_NE(nullptr, GetRaycastInterface());
    // 300 small boxes in a row; one falling particle above each, all in one batch.
    const int boxes = 300;
    // The boxes stand 2 apart and are 0.5 wide, so each particle has just its own box beneath it.
    // Their top faces are at y = 0.25.
    for (int i = 0; i < boxes; ++i)
        StaticBox("Row", Vector3f(float(i) * 2.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    ParticleSystem& system = NewSystem("Rain");
    system.initialModule.startLifetime.SetConstant(100.0f);
    // With emission off, Step adds nothing, and the batch is exactly the 300 particles placed by
    // EmitCount. The long lifetime keeps them from expiring during the step.
    system.emissionModule.enabled = 0;
    CollisionModule& collision = Module(system.collision);
    collision.type = CollisionModule::kWorld;
    system.EmitCount(system.particles, 0.0f, 0.0f, 0, boxes, 0.0f);
    for (int i = 0; i < boxes; ++i)
    {
        // At speed 5 for 0.02 seconds a particle falls 0.1, from 0.3 to 0.2, and so crosses the
        // top face at 0.25 within the one step.
        system.particles.position[size_t(i)] = Vector3f(float(i) * 2.0f, 0.3f, 0.0f);
        system.particles.velocity[size_t(i)] = Vector3f(0.0f, -5.0f, 0.0f);
    }
    // Leaves one ray for each particle, so the shape cap and not the ray budget decides which
    // particles miss.
    system.state->raycastBudget = boxes;
    system.Step(system.particles, 0, 0.02f);
    // Index i stands for the particle over box i only while all 300 are still there.
    ASSERT_EQ(size_t(boxes), system.particles.GetCount());
    int bounced = 0, beyondCapBounced = 0;
    for (int i = 0; i < boxes; ++i)
    {
        // All particles start downward and no gravity modifier is set, so an upward velocity means
        // the collision turned the particle round.
        const bool up = system.particles.velocity[size_t(i)].y > 0.0f;
        bounced += up;
        // Counting by index expects the gathered shapes to be the first 256 boxes made. The right
        // total spread over other boxes would pass the check on bounced and fail the one on this
        // count.
        if (i >= PhysXRaycast::kMaxShapes)
            beyondCapBounced += up;
    }
    // The query gathers the first 256 shapes of the batch's box; the particles over the other 44
    // fall into their boxes this step. A system whose particles spread over more shapes than
    // that loses collisions until its particles come closer together.
    EXPECT_EQ(PhysXRaycast::kMaxShapes, bounced);
    EXPECT_EQ(0, beyondCapBounced);
}

class ParticleFountainTest : public ParticleWorldCollisionTest
{
protected:
    // Returns the systems in pairs, fountain then its sparks, so even indices are fountains and
    // odd ones sparks. Run and the test index by that order, and the hash depends on it too. Seeds
    // are fixed and differ by fountain, which lets each run rebuild the same scene.
    std::vector<ParticleSystem*> BuildScene(std::vector<ParticleSystem*>& fountains)
    {
        StaticBox("Ground", kGroundCenter, kGroundSize);
        std::vector<ParticleSystem*> systems;
        for (int f = 0; f < 8; ++f)
        {
            ParticleSystem& sparks = NewSystem("Sparks");
            sparks.emissionModule.burstCountUsed = 1;
            sparks.emissionModule.burstTime[0] = 0.0f;
            sparks.emissionModule.burstCount[0] = 3;
            // With no rate, and no StartParticleSystem call for this system, the sparks seen later
            // come from the fountain's sub-emitter.
            sparks.emissionModule.rate.SetConstant(0.0f);
            sparks.initialModule.startLifetime.SetConstant(0.3f);
            sparks.initialModule.startSpeed.SetConstant(1.0f);
            sparks.initialModule.random.SetSeed(uint32_t(77 + f));
            sparks.shapeModule.enabled = 1;
            sparks.shapeModule.type = kShapeSphere;
            sparks.shapeModule.radius = 0.05f;
            sparks.shapeModule.random.SetSeed(uint32_t(91 + f));

            // Places the fountains at x from -21 to 21, well within the ground's -30 to 30.
            ParticleSystem& fountain = NewSystem("Fountain", Vector3f(-21.0f + 6.0f * float(f), 0.5f, 0.0f));
            // Its z axis points up.
            fountain.GetGameObject()->QueryComponent<Transform>()->SetRotation(
                AxisAngleToQuaternion(Vector3f(1, 0, 0), -3.1415927f / 2.0f));
            // Odd fountains simulate in local space and even ones in world space, so both paths
            // are compared.
            fountain.settings->localSpace = f % 2 == 1;
            InitialModule& initial = fountain.initialModule;
            initial.random.SetSeed(uint32_t(1000 + f));
            initial.startLifetime.SetRandomConstants(2.0f, 3.0f);
            initial.startSpeed.SetRandomConstants(5.0f, 7.0f);
            initial.startSize.SetConstant(0.1f);
            initial.gravityModifier = 1.0f;
            // At 60 particles a second living at most 3 seconds, about 180 are alive at once, so
            // this limit does not cut emission off.
            initial.maxParticles = 400;
            fountain.emissionModule.rate.SetConstant(60.0f);
            fountain.shapeModule.enabled = 1;
            fountain.shapeModule.type = kShapeCone;
            fountain.shapeModule.angle = 15.0f;
            fountain.shapeModule.radius = 0.2f;
            fountain.shapeModule.random.SetSeed(uint32_t(2000 + f));
            Module(fountain.forceOverLifetime).x.SetConstant(0.5f);
            // Keeps the push along world x even for the local-space fountains, whose own axes are
            // rotated.
            fountain.forceOverLifetime->worldSpace = 1;
            LimitVelocityOverLifetimeModule& limit = Module(fountain.limitVelocity);
            limit.magnitude.SetConstant(10.0f);
            limit.dampen = 0.2f;
            Module(fountain.rotationOverLifetime).angularVelocity.SetRandomConstants(-2.0f, 2.0f);
            CollisionModule& collision = Module(fountain.collision);
            collision.type = CollisionModule::kWorld;
            collision.quality = CollisionModule::kQualityHigh;
            collision.bounce = 0.6f;
            collision.dampen = 0.1f;
            collision.lifetimeLoss = 0.2f;
            collision.minKillSpeed = 0.5f;
            Module(fountain.subEmitters).emitters[4] = &sparks;
            // Comes after the settings because it copies startDelay into the state at the moment
            // of the call.
            StartParticleSystem(fountain);
            fountains.push_back(&fountain);
            systems.push_back(&fountain);
            systems.push_back(&sparks);
        }
        return systems;
    }

    // Builds the scene, plays 300 frames and removes the scene again, returning one record per
    // frame. The three counters are reset on entry, so they describe the latest run only. When
    // reference is true the scheduler argument is ignored and null is set instead.
    std::vector<FrameRecord> Run(JobScheduler* scheduler, bool reference, int& insideGround, size_t& mostSparks,
                                 size_t& bounces)
    {
        // Each run starts its own clock at 700 instead of carrying on from the last run, so all
        // runs see the same times and the same rounding.
        ManualClock clock(700.0);
        m_Time->ResetTime();
        for (int frame = 0; frame < 3; ++frame)
        {
            clock.Advance(1.0 / 64.0);
            m_Time->Update();
        }
        PlayerLoopSteps& steps = GetPlayerLoopSteps();
        steps.particleSystemBeginUpdateAll = &ParticleSystem::BeginUpdateAll;
        steps.particleSystemEndUpdateAll = &ParticleSystem::EndUpdateAll;
        steps.particleSystemSyncJobs = &ParticleSystem::SyncJobs;
        ParticleSystem::SetJobSchedulerForTests(reference ? nullptr : scheduler);
        std::vector<ParticleSystem*> fountains;
        std::vector<ParticleSystem*> systems = BuildScene(fountains);
        std::vector<FrameRecord> frames;
        insideGround = 0;
        mostSparks = 0;
        // Counts particles per frame, not separate hits: one that stays below 0.2 while rising for
        // two frames adds two. Fountains emit at y = 0.5, so a newly emitted particle is not
        // mistaken for a bounce.
        bounces = 0;
        for (int frame = 0; frame < 300; ++frame)
        {
            // Frames 5, 16, 27 and so on last 0.05 seconds, three times the usual 1/60, so uneven
            // steps are covered. The 300 frames add up to about 5.9 seconds, longer than the
            // 3-second maximum lifetime.
            clock.Advance(frame % 11 == 5 ? 0.05 : 1.0 / 60.0);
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
            for (ParticleSystem* fountain : fountains)
            {
                const ParticleBuffer& b = fountain->particles;
                for (size_t i = 0; i < b.GetCount(); ++i)
                {
                    Vector3f p = b.position[i], v = b.velocity[i];
                    // The ground test and the bounce test are in world space, so local particles
                    // are converted first: positions as points, velocities as vectors, which
                    // leaves out the translation.
                    if (fountain->settings->localSpace)
                    {
                        p = fountain->state->localToWorld.MultiplyPoint3(p);
                        v = fountain->state->localToWorld.MultiplyVector3(v);
                    }
                    insideGround += InsideGround(p);
                    // Rising just above the ground: it bounced.
                    bounces += p.y < 0.2f && v.y > 0.0f;
                }
            }
            // Starts at 1 and steps by 2 to visit the sparks systems only.
            for (size_t s = 1; s < systems.size(); s += 2)
                mostSparks = std::max(mostSparks, systems[s]->particles.GetCount());
            record.hash = hash.value;
            frames.push_back(record);
        }
        ParticleSystem::CleanupManager();
        ResetPlayerLoopSteps();
        // The scene goes now, not in TearDown, because the next run builds its own ground and
        // fountains in the same places. Clearing the list afterwards leaves TearDown nothing to
        // look up.
        for (int id : m_Objects)
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindObjectInIDMap(id)))
                DestroyObjectHighLevel(gameObject, true);
        m_Objects.clear();
        return frames;
    }
};

TEST_F(ParticleFountainTest, EightFountainsBounceAndSparkAlikeAtZeroOneAndSevenWorkers)
{
    ASSERT_NE(nullptr, GetRaycastInterface());
    int inside = 0;
    size_t sparks = 0, bounces = 0;
    const std::vector<FrameRecord> reference = Run(nullptr, true, inside, sparks, bounces);
    // These checks on the reference keep the comparison meaningful: runs in which nothing collided
    // or died could also match one another.
    EXPECT_EQ(0, inside) << "a particle inside the ground box";
    EXPECT_GT(bounces, 100u) << "the fountains reach the ground and bounce";
    EXPECT_GT(sparks, 0u) << "dying particles spawn their sparks";
    size_t most = 0;
    // Index 0 is the first fountain, following the order BuildScene returns.
    for (const FrameRecord& frame : reference)
        most = std::max(most, frame.counts[0]);
    EXPECT_GT(most, 100u);

    for (int workers : {0, 1, 7})
    {
        SCOPED_TRACE(workers);
        JobScheduler scheduler(workers, 4);
        const std::vector<FrameRecord> frames = Run(&scheduler, false, inside, sparks, bounces);
        EXPECT_EQ(0, inside);
        ASSERT_EQ(reference.size(), frames.size());
        // Stops at the first frame that differs, since each later frame is computed from it and
        // would most likely differ too.
        for (size_t f = 0; f < frames.size(); ++f)
            ASSERT_TRUE(reference[f] == frames[f]) << "frame " << f;
    }
}

// The world particle collider over the real physics scene: each moving particle's step is cast
// against a ground box whose top is y = 0; a hit reflects the velocity (scaled by the bounce),
// puts the particle 0.51 × its size above the ground, takes energy, may kill it, and is reported
// to both GameObjects after the pass. Expected values come from the geometry of the step.
#include "Tests/Particles/ParticleTestSupport.h"

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Raycast.h"
#include "Runtime/Utilities/Ray.h"
#include "Runtime/Particles/WorldParticleCollider.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const float kStep = 0.02f;

class WorldParticleColliderTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        ASSERT_NE(nullptr, GetPhysicsManagerIfExists());
        ParticleCollisionRecorder::Messages().clear();
        m_Ground = &NewObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
        AddParticleComponent<BoxCollider>(*m_Ground).SetSize(Vector3f(100.0f, 1.0f, 100.0f));
        AddParticleComponent<ParticleCollisionRecorder>(*m_Ground);
        ASSERT_NE(nullptr, GetPhysicsSDK());
        RaycastHit hit;
        ASSERT_TRUE(GetPhysicsManager().Raycast(Ray(Vector3f(0, 1, 0), Vector3f(0, -1, 0)), 2.0f, hit, -1))
            << "the ground is in the physics scene";
    }

    // A quiet emitter with a collider of the given response.
    WorldParticleCollider& NewSystem(float bounce, float minKillSpeed, float energyLoss, bool worldSpace = true)
    {
        m_System = &NewObject("Sparks", Vector3f(3.0f, 0.0f, 0.0f));
        m_Emitter = &AddParticleComponent<EllipsoidParticleEmitter>(*m_System);
        m_Emitter->SetEmit(false);
        m_Emitter->useWorldSpace = worldSpace;
        WorldParticleCollider& collider = AddParticleComponent<WorldParticleCollider>(*m_System);
        collider.bounceFactor = bounce;
        collider.minKillSpeed = minKillSpeed;
        collider.energyLossOnHit = energyLoss;
        return collider;
    }
    static Particle Falling(const Vector3f& position, const Vector3f& velocity, float energy = 5.0f)
    {
        Particle p{};
        p.position = position;
        p.velocity = velocity;
        p.size = 0.2f;
        p.energy = p.startEnergy = energy;
        return p;
    }
    void Run(const std::vector<Particle>& particles)
    {
        m_Emitter->GetParticles().assign(particles.begin(), particles.end());
        m_Emitter->GetUpdateInfo().bounds = MinMaxAABB();
        m_Emitter->UpdateEmitter(kStep);
    }
    const ParticleArray& Particles() const { return m_Emitter->GetParticles(); }

    GameObject* m_Ground = nullptr;
    GameObject* m_System = nullptr;
    ParticleEmitter* m_Emitter = nullptr;
};

// Bullet's ray test against a box converges to a few millimetres and a few thousandths of the
// normal on slanted rays.
const float kPhysicsTolerance = 5e-3f;

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = kPhysicsTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A particle at (x, 0.05, 0) falling at (1, -10, 0): its step of 0.02 s started at
// (x - 0.02, 0.25); the ray reaches half the size (0.1) past the particle, below the ground, and
// crosses y = 0 after a drop of 0.25, moving 0.1 along per unit dropped: at x + 0.005.
const Vector3f kFallVelocity(1.0f, -10.0f, 0.0f);
const float kFallHeight = 0.05f;
Vector3f HitPoint(float x) { return Vector3f(x + 0.005f, 0.0f, 0.0f); }
} // namespace

TEST_F(WorldParticleColliderTest, TheBounceReflectsTheNormalPartAndTheKillSpeedDecides)
{
    struct Case
    {
        const char* name;
        float bounce, minKill;
        bool survives;
        Vector3f velocity;
    } const cases[] = {
        {"full bounce", 1.0f, 0.0f, true, Vector3f(1.0f, 10.0f, 0.0f)},
        {"half bounce", 0.5f, 0.0f, true, Vector3f(0.5f, 5.0f, 0.0f)},
        {"no bounce and no kill speed", 0.0f, 0.0f, true, Vector3f(0.0f, 0.0f, 0.0f)},
        {"no bounce with a kill speed", 0.0f, 0.1f, false, Vector3f(0.0f, 0.0f, 0.0f)},
        {"bounced below the kill speed", 0.5f, 6.0f, false, Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewSystem(c.bounce, c.minKill, 0.0f);
        Run({Falling(Vector3f(0.0f, kFallHeight, 0.0f), kFallVelocity)});
        ASSERT_EQ(c.survives ? 1u : 0u, Particles().size());
        if (!c.survives)
            continue;
        ExpectNear(c.velocity, Particles()[0].velocity);
        // Placed 0.51 × size in front of the ground, and the bounds grew by the new position.
        const Vector3f placed = HitPoint(0.0f) + Vector3f(0.0f, 0.51f * 0.2f, 0.0f);
        ExpectNear(placed, Particles()[0].position);
        const MinMaxAABB& bounds = m_Emitter->GetUpdateInfo().bounds;
        ExpectNear(placed, bounds.m_Min);
        ExpectNear(placed, bounds.m_Max);
    }
}

TEST_F(WorldParticleColliderTest, OnlyMovingParticlesWhoseStepReachesTheGroundAreTouched)
{
    NewSystem(1.0f, 0.0f, 0.0f);
    const Particle resting = Falling(Vector3f(0.0f, -0.2f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)); // inside, at rest
    const Particle creeping = Falling(Vector3f(1.0f, -0.2f, 0.0f), Vector3f(0.0f, -0.0004f, 0.0f)); // step 8e-6
    const Particle high = Falling(Vector3f(2.0f, 5.0f, 0.0f), kFallVelocity);
    // Its step ends 0.05 above the ground, within half its size (0.1): reflected and lifted.
    const Particle grazing = Falling(Vector3f(4.0f, 0.05f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    Run({resting, creeping, high, grazing});
    ASSERT_EQ(4u, Particles().size());
    ExpectNear(resting.position, Particles()[0].position, 0.0f);
    ExpectNear(creeping.position, Particles()[1].position, 0.0f);
    ExpectNear(high.position, Particles()[2].position, 0.0f);
    ExpectNear(high.velocity, Particles()[2].velocity, 0.0f);
    ExpectNear(Vector3f(4.0f, 0.102f, 0.0f), Particles()[3].position);
    ExpectNear(Vector3f(0.0f, 10.0f, 0.0f), Particles()[3].velocity);
    EXPECT_TRUE(ParticleCollisionRecorder::Messages().empty()) << "no messages unless asked for";
}

TEST_F(WorldParticleColliderTest, EnergyUsedUpByAHitKillsInThePassAndStaysOutOfTheBounds)
{
    NewSystem(1.0f, 0.0f, 2.0f);
    // The first loses its last 2 seconds and dies; the last particle takes its slot and is
    // checked in the same pass.
    Run({Falling(Vector3f(0.0f, kFallHeight, 0.0f), kFallVelocity, 2.0f), Falling(Vector3f(6.0f, kFallHeight, 0.0f), kFallVelocity, 3.0f)});
    ASSERT_EQ(1u, Particles().size());
    EXPECT_FLOAT_EQ(1.0f, Particles()[0].energy);
    const Vector3f placed = HitPoint(6.0f) + Vector3f(0.0f, 0.102f, 0.0f);
    ExpectNear(placed, Particles()[0].position);
    ExpectNear(placed, m_Emitter->GetUpdateInfo().bounds.m_Min);
}

TEST_F(WorldParticleColliderTest, EachHitIsReportedTwiceSystemFirstAfterThePassInHitOrder)
{
    WorldParticleCollider& collider = NewSystem(1.0f, 0.0f, 1.0f);
    collider.sendCollisionMessage = true;
    ParticleCollisionRecorder& recorder = AddParticleComponent<ParticleCollisionRecorder>(*m_System);
    // The handler emits into the array being collided: it grows only after the pass.
    recorder.emitInto = m_Emitter;
    recorder.emitCount = 40;
    m_Emitter->GetParticles().reserve(2);
    Run({Falling(Vector3f(0.0f, kFallHeight, 0.0f), kFallVelocity), Falling(Vector3f(6.0f, kFallHeight, 0.0f), kFallVelocity)});

    const std::vector<std::string> expected = {"Sparks <- Ground", "Ground <- Sparks", "Sparks <- Ground",
                                               "Ground <- Sparks"};
    EXPECT_EQ(expected, ParticleCollisionRecorder::Messages());
    ASSERT_EQ(2u + 2u * 40u, Particles().size());
    // The two hit particles kept what the pass did to them, though the array moved meanwhile.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(4.0f, Particles()[i].energy) << i;
        ExpectNear(Vector3f(1.0f, 10.0f, 0.0f), Particles()[i].velocity);
    }
}

TEST_F(WorldParticleColliderTest, LocalSpaceParticlesAreCastInTheWorldAndTakenBack)
{
    NewSystem(1.0f, 0.0f, 0.0f, false);
    // The system stands at (3, 0, 0) turned a quarter about y: local +x is world -z.
    m_System->QueryComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 3.14159265f / 2.0f));
    m_System->QueryComponent<Transform>()->SetLocalScale(Vector3f(5.0f, 5.0f, 5.0f)); // ignored
    Run({Falling(Vector3f(0.0f, kFallHeight, 0.0f), kFallVelocity)});
    ASSERT_EQ(1u, Particles().size());
    ExpectNear(Vector3f(1.0f, 10.0f, 0.0f), Particles()[0].velocity);
    ExpectNear(HitPoint(0.0f) + Vector3f(0.0f, 0.102f, 0.0f), Particles()[0].position);
}

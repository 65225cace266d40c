// The animator: ageing and removal, the colour keys and their blend, damping, forces and their
// draws, size growth, freezing and destroying the GameObject when the particles are gone.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// Apart from the autodestruct test, these tests hand m_Particles and m_Info straight to Update, so
// no emitter adds particles in between and the outcome rests on what the test put in and the dt it
// passes.
class ParticleAnimatorTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        GameObject& gameObject = NewObject("animated");
        m_Animator = &AddParticleComponent<ParticleAnimator>(gameObject);
        m_Info.useWorldSpace = true;
    }
    // Equal energy and startEnergy put the particle at the start of its life, and a size of 1 lets
    // a test read the growth factor straight from the size. The position stays as Particle()
    // leaves it; the tests count on the origin when they compare it with velocity times time.
    Particle Moving(const Vector3f& velocity, float energy = 1.0f)
    {
        Particle particle = Particle();
        particle.velocity = velocity;
        particle.energy = particle.startEnergy = energy;
        particle.size = 1.0f;
        return particle;
    }
    ParticleAnimator* m_Animator = nullptr;
    ParticleArray m_Particles;
    ParticleUpdateInfo m_Info;
};

// Autodestruct puts the destruction off to the delayed calls, so the object can still be found
// until this has run. The manager must exist, as the pointer is used without a check.
void RunDelayedCalls()
{
    static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists())->Update(DelayedCallManager::kRunDynamicFrameRate);
}
} // namespace

TEST(LerpColor8, BlendsEachChannelByAFractionOf256)
{
    struct Case
    {
        uint32_t c0, c1, s, expected;
    } cases[] = {
        {0x00000000u, 0xFFFFFFFFu, 0, 0x00000000u},
        {0x00000000u, 0xFFFFFFFFu, 128, 0x7F7F7F7Fu},
        {0x00000000u, 0xFFFFFFFFu, 255, 0xFEFEFEFEu}, // one short of c1
        {0xFFFFFFFFu, 0x00000000u, 255, 0x00000000u}, // each pair borrows one unit going down
        {0x0A141E28u, 0x0A141E28u, 200, 0x0A141E28u},  // equal keys stay
        {0x000000FFu, 0x0000FF00u, 64, 0x00003FBFu},   // r falls to 191.25, g rises to 63.75
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(c.expected, LerpColor8(c.c0, c.c1, c.s));
        // Per channel: c0 + (c1 − c0) · s / 256, rounded down.
        for (int shift = 0; shift < 32; shift += 8)
        {
            // Signed ints are needed because a channel may fall. For r in the last case, 255 +
            // floor(−255 · 64 / 256) = 255 − 64 = 191, the table's 0xBF; truncating towards zero
            // would give 192.
            const int a = int((c.c0 >> shift) & 0xFF), b = int((c.c1 >> shift) & 0xFF);
            const int expected = a + int(std::floor(double(b - a) * double(c.s) / 256.0));
            // This holds the table against the formula, while the exact comparison before the loop
            // holds LerpColor8 against the table. The tolerance of 1 leaves room for a borrow
            // between channels blended in one word.
            EXPECT_NEAR(expected, int((c.expected >> shift) & 0xFF), 1);
        }
    }
}

// The old velocity is scaled by damping to the power of dt, and the force adds force · dt on top:
// with a damping of 0, a force of 8 over 0.25 s still leaves 2.
TEST_F(ParticleAnimatorTest, DampingKeepsOrDropsThePreviousVelocity)
{
    struct Case
    {
        float damping;
        Vector3f force;
        Vector3f expected; // after one 0.25 s step from (4, 0, 0)
    } cases[] = {
        {1.0f, Vector3f(0, 0, 0), Vector3f(4, 0, 0)},
        {0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {0.0f, Vector3f(0, 8, 0), Vector3f(0, 2, 0)},            // only forceStep is left
        {0.0625f, Vector3f(0, 0, 0), Vector3f(2, 0, 0)},         // 0.0625^0.25 = 0.5
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damping);
        // The animator is shared by the cases, so both damping and force are written each time;
        // otherwise a case would inherit the force of the one before.
        m_Animator->SetDamping(c.damping);
        m_Animator->force = c.force;
        m_Particles.clear();
        m_Particles.push_back(Moving(Vector3f(4, 0, 0)));
        m_Animator->Update(m_Particles, m_Info, 0.25f);
        EXPECT_NEAR(c.expected.x, m_Particles[0].velocity.x, 1e-6f);
        EXPECT_NEAR(c.expected.y, m_Particles[0].velocity.y, 1e-6f);
        EXPECT_NEAR(c.expected.x * 0.25f, m_Particles[0].position.x, 1e-6f); // moved with the new velocity
    }
}

TEST_F(ParticleAnimatorTest, ParticlesDieWhenTheirEnergyIsNoLongerAboveZeroAndTheLastTakesTheirPlace)
{
    // An eighth is exact in binary, so the first particle's energy lands on exactly 0 and tests
    // the boundary itself, and the results below can be compared without a tolerance.
    const float dt = 0.125f;
    m_Particles.push_back(Moving(Vector3f(1, 0, 0), dt));       // exactly dt: dies
    m_Particles.push_back(Moving(Vector3f(2, 0, 0), 1.0f));
    m_Particles.push_back(Moving(Vector3f(3, 0, 0), dt * 0.5f)); // dies, after taking slot 0
    m_Particles.push_back(Moving(Vector3f(4, 0, 0), 1.0f));      // moves into slot 0, processed once
    m_Animator->Update(m_Particles, m_Info, dt);
    ASSERT_EQ(2u, m_Particles.size());
    // The survivors come out as 4, then 2: removal does not keep the order, so an index into the
    // array does not stay valid across Update.
    EXPECT_EQ(4.0f, m_Particles[0].velocity.x);
    // One step's distance shows that the moved particle was neither skipped (0) nor stepped twice
    // (8 · dt).
    EXPECT_EQ(4.0f * dt, m_Particles[0].position.x);
    EXPECT_EQ(2.0f * dt, m_Particles[1].position.x);
    EXPECT_EQ(1.0f - dt, m_Particles[0].energy);
}

// The keys run against the energy: the remaining share of life times 4 picks a segment, and its
// fraction blends towards the younger key. A share of 0.75 gives 3.0, segment 3 with fraction 0,
// which is key 1; a share of 1 is held just under 4, so it blends from key 1 to key 0 with weight
// 255.
TEST_F(ParticleAnimatorTest, ColourFollowsTheKeysOverTheLife)
{
    for (int key = 0; key < 5; ++key)
        m_Animator->colorAnimation[key] = ColorRGBA32(uint8_t(key * 50), uint8_t(250 - key * 50), 7, uint8_t(key * 60));
    struct Case
    {
        const char* name;
        float energyAfter; // of a start energy of 1
        uint32_t expected;
    } cases[] = {
        {"half the life: key 2 exactly", 0.5f, m_Animator->colorAnimation[2].GetUInt32()},
        {"at birth: one short of key 0",
         1.0f, LerpColor8(m_Animator->colorAnimation[1].GetUInt32(), m_Animator->colorAnimation[0].GetUInt32(), 255)},
        {"three quarters: key 1", 0.75f, m_Animator->colorAnimation[1].GetUInt32()},
    };
    const float dt = 0.0625f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Particles.clear();
        Particle particle = Moving(Vector3f(0, 0, 0));
        // Update takes dt off before it picks the colour, so dt is added here to make the share
        // come out at energyAfter.
        particle.energy = c.energyAfter + dt;
        m_Particles.push_back(particle);
        m_Animator->Update(m_Particles, m_Info, dt);
        EXPECT_EQ(c.expected, m_Particles[0].color.GetUInt32());
    }
    // A start energy of 0 gives the last segment instead of dividing into nothing.
    m_Particles.clear();
    Particle particle = Moving(Vector3f(0, 0, 0), 1.0f);
    particle.startEnergy = 0.0f;
    m_Particles.push_back(particle);
    m_Animator->Update(m_Particles, m_Info, dt);
    // The fraction 0.99999 · 255 + 0.5 is about 255.5 and truncates to 255, so this is the same
    // colour as at birth.
    EXPECT_EQ(LerpColor8(m_Animator->colorAnimation[1].GetUInt32(), m_Animator->colorAnimation[0].GetUInt32(),
                         TruncateToUnsigned((3.99999f - 3.0f) * 255.0f + 0.5f)),
              m_Particles[0].color.GetUInt32());
}

// Size is multiplied by (1 + sizeGrow) to the power of dt, so eight steps of 0.125 s at −0.5 leave
// 0.5. The maximum is worked out anew from the emitter's maximum and maxEnergy at each update;
// shrinking particles cannot exceed their start size, so it stays at 2.
TEST_F(ParticleAnimatorTest, NegativeGrowthHalvesTheSizeEachSecondAndKeepsTheEmittersMaximum)
{
    m_Animator->sizeGrow = -0.5f;
    m_Info.maxEmitterParticleSize = 2.0f;
    m_Info.maxEnergy = 3.0f;
    m_Particles.push_back(Moving(Vector3f(0, 0, 0), 10.0f));
    for (int frame = 0; frame < 8; ++frame)
        m_Animator->Update(m_Particles, m_Info, 0.125f);
    EXPECT_NEAR(0.5f, m_Particles[0].size, 1e-6f);
    EXPECT_EQ(2.0f, m_Info.maxParticleSize);
    m_Animator->sizeGrow = 1.0f;
    m_Animator->Update(m_Particles, m_Info, 0.125f);
    EXPECT_FLOAT_EQ(2.0f * 8.0f, m_Info.maxParticleSize); // 2 × (1 + 1)^3
}

// The number of draws depends on the particle count alone, 4 × 3 = 12 here, so switching the
// random force on or off does not shift the sequence for what is drawn later.
TEST_F(ParticleAnimatorTest, ThreeForceDrawsPerParticleEvenWithoutRandomForce)
{
    // This has to be a copy taken before Update: a reference would move along with the engine's
    // generator and the comparison would prove nothing.
    Rand expected = GetEngineRandom(kLegacyParticleAnimatorRandom);
    for (int i = 0; i < 4; ++i)
        m_Particles.push_back(Moving(Vector3f(0, 0, 0), 5.0f));
    m_Animator->Update(m_Particles, m_Info, 0.125f);
    for (int draw = 0; draw < 12; ++draw)
        expected.Get();
    const Rand& actual = GetEngineRandom(kLegacyParticleAnimatorRandom);
    EXPECT_EQ(expected.w, actual.w);
    EXPECT_EQ(expected.x, actual.x);
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesEverything)
{
    m_Animator->stopSimulation = true;
    // An energy of 0.01 is far below one step of 0.125 s, so any ageing would remove the particle
    // at the first update, and any movement would show in its position.
    m_Particles.push_back(Moving(Vector3f(1, 2, 3), 0.01f));
    const ParticleRow before(m_Particles[0]);
    m_Info.bounds = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    for (int frame = 0; frame < 3; ++frame)
        m_Animator->Update(m_Particles, m_Info, 0.125f);
    ASSERT_EQ(1u, m_Particles.size());
    EXPECT_TRUE(before == ParticleRow(m_Particles[0]));
    EXPECT_EQ(Vector3f(1, 1, 1), m_Info.bounds.GetMax());
}

TEST_F(ParticleAnimatorTest, AutodestructDestroysTheGameObjectOnlyAfterParticlesWereSeen)
{
    struct Case
    {
        const char* name;
        bool autodestruct;
        bool emits;           // the emitter's emit flag
        bool destroyed;
    } cases[] = {
        {"off: a one shot refills", false, true, false},
        {"armed, never emitting: stays", true, false, false},
        {"armed, seen and emptied: goes", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = NewObject(c.name);
        // The ID is kept because the reference dangles once the object is destroyed; looking the
        // ID up is the way to ask whether it still exists.
        const int id = gameObject.GetInstanceID();
        EllipsoidParticleEmitter& emitter = AddParticleComponent<EllipsoidParticleEmitter>(gameObject);
        ParticleAnimator& animator = AddParticleComponent<ParticleAnimator>(gameObject);
        animator.SetAutodestruct(c.autodestruct);
        emitter.SetOneShot(true);
        emitter.minEmission = emitter.maxEmission = 3.0f;
        // A life of 0.05 s is shorter than the 0.0625 s step, so a burst is gone at the update
        // after its birth and 20 frames are ample for the destruction to follow.
        emitter.minEnergy = emitter.maxEnergy = 0.05f;
        emitter.SetEmit(c.emits);
        bool gone = false;
        // The loop must stop as soon as the object is gone, since emitter goes with it and another
        // UpdateEmitter would run on a destroyed component.
        for (int frame = 0; frame < 20 && !gone; ++frame)
        {
            emitter.UpdateEmitter(0.0625f);
            RunDelayedCalls();
            gone = FindObjectInIDMap(id) == nullptr;
        }
        EXPECT_EQ(c.destroyed, gone);
        if (!gone)
        {
            // The state is 0 when off, 1 when armed with no particles seen yet and 2 once some
            // were seen. The 2 is compared only if the third case has failed to destroy its
            // object.
            EXPECT_EQ(c.autodestruct ? (c.emits ? 2 : 1) : 0, animator.GetAutodestructState());
        }
    }
}

// The legacy emitter: the random draws, the per-frame update and its limits, one-shot and rate
// emission, enabling, emitting and script emission.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Player/Rand.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
class ParticleEmitterTest : public ParticleTest
{
protected:
    // An ellipsoid emitter of a point (zero ellipsoid) with sizes, energies and rates as given.
    EllipsoidParticleEmitter& NewPointEmitter(GameObject& gameObject, float emission, float energy, bool withAnimator)
    {
        // The zero ellipsoid puts new particles exactly at the emitter, so tests can compare
        // positions without a tolerance. Equal bounds fix rate and life whatever is drawn, apart
        // from rounding. Without an animator nothing ages or removes the particles, so the count
        // can only grow.
        EllipsoidParticleEmitter& emitter = AddParticleComponent<EllipsoidParticleEmitter>(gameObject);
        emitter.m_Ellipsoid = Vector3f(0.0f, 0.0f, 0.0f);
        emitter.minEmission = emitter.maxEmission = emission;
        emitter.minEnergy = emitter.maxEnergy = energy;
        if (withAnimator)
            AddParticleComponent<ParticleAnimator>(gameObject);
        return emitter;
    }
};
} // namespace

TEST(LegacyParticleRandom, DrawsFollowTheGeneratorWithTheFixedScaleAndArgumentOrder)
{
    // The scale is the float just above 2^-23 (bit pattern 0x34000001), so that all 23 bits set give 1.
    const float scale = 1.0f / 8388607.0f;
    uint32_t bits;
    std::memcpy(&bits, &scale, sizeof(bits));
    EXPECT_EQ(0x34000001u, bits);

    // Both generators start from the same seed and must stay in step: each of the three functions
    // takes exactly one draw, matched by one reference.Get(). An extra draw in any of them would
    // break the checks after it.
    Rand reference(5), drawn(5);
    const uint32_t first = reference.Get();
    EXPECT_EQ(float(first & 0x7FFFFF) * scale, RandomFloat01(drawn));
    const float f = float(reference.Get() & 0x7FFFFF) * scale;
    EXPECT_EQ(f * 2.0f + (1.0f - f) * 7.0f, RandomBetween(drawn, 2.0f, 7.0f)); // f weighs the first bound
    // The index is the remainder of the whole 32-bit draw, not of the 23 bits that the float
    // functions keep.
    EXPECT_EQ(reference.Get() % 7u, RandomIndex(drawn, 7));
}

TEST_F(ParticleEmitterTest, AFrameShorterThanATenthOfAMillisecondChangesNothing)
{
    GameObject& gameObject = NewObject("emitter");
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 64.0f, 5.0f, true);
    emitter.localVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    ParticleEmitter::UpdateAllEmitters();
    // Without a particle the comparison below would hold for two empty lists and show nothing.
    ASSERT_GT(emitter.GetParticles().size(), 0u);
    const std::vector<ParticleRow> before = RowsOf(emitter.GetParticles());
    // The remainder is compared too, because a skipped frame must not save up emission: 64 a
    // second for 0.00005 s would add 0.0032.
    const float remainder = emitter.GetEmissionRemainder();

    // The StepTime call inside the check is what advances the clock, so removing the check would
    // leave the next update at the normal frame time.
    EXPECT_LT(StepTime(0.00005), 0.0001f);
    ParticleEmitter::UpdateAllEmitters();
    EXPECT_TRUE(before == RowsOf(emitter.GetParticles()));
    EXPECT_EQ(remainder, emitter.GetEmissionRemainder());
}

// A one-shot waits for an empty array before it emits again, so the counts go 10 for seven frames,
// then 0, then 10. With dt = 1/64 s, (0.1 + 0.015625 + 0.001) / 0.015625 is about 7.46, rounded
// down to 7.
TEST_F(ParticleEmitterTest, AOneShotWithAnAnimatorRefillsOnlyOnceAllHaveDied)
{
    GameObject& gameObject = NewObject("one shot");
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 10.0f, 0.1f, true);
    emitter.SetOneShot(true);
    const float dt = m_Time->GetDeltaTime();
    // 0.1 s of life plus the birth frame and a millisecond: alive for frames 0..6, gone at 7.
    const int lifetimeFrames = int(std::floor((0.1f + dt + 0.001f) / dt));
    std::vector<size_t> counts;
    for (int frame = 0; frame < lifetimeFrames + 3; ++frame)
    {
        emitter.UpdateEmitter(dt);
        counts.push_back(emitter.GetParticles().size());
    }
    for (int frame = 0; frame < lifetimeFrames; ++frame)
        EXPECT_EQ(10u, counts[size_t(frame)]) << "frame " << frame;
    EXPECT_EQ(0u, counts[size_t(lifetimeFrames)]) << "all died";
    EXPECT_EQ(10u, counts[size_t(lifetimeFrames) + 1]) << "refilled at the next frame";
    EXPECT_EQ(10u, emitter.GetParticles().capacity()); // one shot reserves one shot
}

// The cap bounds both the reserve and the particles alive, whether they come from a script or from
// the rate. In the second case 20000 × 10 is capped at 16250, and 16250 / 64 = 253.9 gives 253
// whole particles in the frame.
TEST_F(ParticleEmitterTest, ParticleCountAndReserveStopAtTheCap)
{
    struct Case
    {
        const char* name;
        float maxEmission, maxEnergy;
        uint32_t scriptCount; // 0: one frame of rate emission
        size_t count, capacity;
    } cases[] = {
        {"20000 at once from a script", 50.0f, 3.0f, 20000, 16250, 16250},
        // 16250 a second (the rate is cut to the reserve) for 1/64 s.
        {"reserve of maxEmission x maxEnergy capped", 20000.0f, 10.0f, 0, 253, 16250},
        {"a count near 2^32 does not wrap", 50.0f, 3.0f, 0xFFFFFFFFu, 16250, 16250},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = NewObject(c.name);
        EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, c.maxEmission, c.maxEnergy, false);
        if (c.scriptCount)
        {
            // These 100 make the next sum overflow in the last case: 100 + 0xFFFFFFFF wraps to 99
            // in 32 bits, which would look like a small count that fits.
            emitter.EmitFromScript(100);
            emitter.EmitFromScript(c.scriptCount);
        }
        else
            emitter.UpdateEmitter(m_Time->GetDeltaTime());
        EXPECT_EQ(c.count, emitter.GetParticles().size());
        EXPECT_EQ(c.capacity, emitter.GetParticles().capacity());
    }
}

TEST_F(ParticleEmitterTest, CountsBeyondTheFreeCapacityAreDroppedNotCarriedAndTheCapacityOnlyGrows)
{
    GameObject& gameObject = NewObject("no animator");
    // 5 a second for 2 s: the float sum 10 + 0.99999994 rounds up, so 11 are reserved.
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 5.0f, 2.0f, false);
    emitter.EmitFromScript(9);
    struct Step
    {
        float maxEmission;
        size_t size, capacity;
    } steps[] = {
        {5.0f, 11, 11}, // 5 due, 2 free: 2 emitted, 3 dropped
        {5.0f, 11, 11}, // full: nothing
        {1.0f, 11, 11}, // a smaller reserve leaves the capacity as it is
    };
    // The steps share one emitter and build on each other: the first fills the array, and the
    // other two need it full.
    for (const Step& step : steps)
    {
        emitter.minEmission = emitter.maxEmission = step.maxEmission;
        emitter.UpdateEmitter(1.0f);
        EXPECT_EQ(step.size, emitter.GetParticles().size());
        EXPECT_EQ(step.capacity, emitter.GetParticles().capacity());
        // The three dropped in the first step would show up here as a remainder of about 3 if they
        // were carried over.
        EXPECT_LT(emitter.GetEmissionRemainder(), 1e-5f); // only the fraction of the rate, never the dropped ones
    }
}

// At most 21 / 64 = 0.33 of a particle falls due in a frame, and added to a remainder below 1 that
// cannot reach 2, so a frame emits at most one. The reserve of about 21 × 30 = 630 is far above
// the 188 emitted, so nothing is dropped and the sums can be compared.
TEST_F(ParticleEmitterTest, AFractionalRateEmitsZeroOrOneAFrameAndTheRemaindersAddUp)
{
    GameObject& gameObject = NewObject("drizzle");
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 20.0f, 30.0f, false);
    emitter.minEmission = 19.0f;
    emitter.maxEmission = 21.0f;
    // The rates drawn, replayed on a copy of the emitter generator.
    Rand replay = GetEngineRandom(kParticleEmitterRandom);
    const float dt = m_Time->GetDeltaTime();
    double expected = 0.0;
    size_t previous = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        expected += double(RandomBetween(replay, 19.0f, 21.0f)) * double(dt);
        emitter.UpdateEmitter(dt);
        const size_t emitted = emitter.GetParticles().size() - previous;
        EXPECT_LE(emitted, 1u) << "frame " << frame;
        previous = emitter.GetParticles().size();
    }
    // rate × time over 600 frames: about 187.5 particles, all accounted for.
    EXPECT_NEAR(expected, double(emitter.GetParticles().size()) + emitter.GetEmissionRemainder(), 1e-3);
    EXPECT_NEAR(187.5, expected, 2.0);
}

// A new particle gets the frame time and a millisecond on top of its energy, so the first pass
// cannot kill it. Without the millisecond, (0 + dt) − dt would be 0 and it would vanish before it
// was seen; with it, 0.001 is left and the second pass ends it.
TEST_F(ParticleEmitterTest, AParticleWithoutEnergyLivesThroughItsBirthFrameOnly)
{
    GameObject& gameObject = NewObject("flash");
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 64.0f, 0.0f, true);
    // With the rate emission off, the one particle from the script is the only one, so the counts
    // below speak for it alone.
    emitter.SetEmit(false);
    const float dt = m_Time->GetDeltaTime();
    emitter.EmitFromScript(1);
    ASSERT_EQ(1u, emitter.GetParticles().size());
    EXPECT_EQ(0.0f, emitter.GetParticles()[0].startEnergy);
    emitter.UpdateEmitter(dt);
    ASSERT_EQ(1u, emitter.GetParticles().size());
    EXPECT_FLOAT_EQ(0.001f, emitter.GetParticles()[0].energy); // (0 + dt) + 0.001 − dt
    emitter.UpdateEmitter(dt);
    EXPECT_EQ(0u, emitter.GetParticles().size());
}

TEST_F(ParticleEmitterTest, ADisabledEmitterIsFrozenAndContinuesWhenEnabledAgain)
{
    GameObject& gameObject = NewObject("frozen");
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 64.0f, 5.0f, true);
    emitter.localVelocity = Vector3f(0.0f, 2.0f, 0.0f);
    ParticleEmitter::UpdateAllEmitters();
    const std::vector<ParticleRow> before = RowsOf(emitter.GetParticles());
    emitter.SetEnabled(false);
    for (int frame = 0; frame < 5; ++frame)
    {
        // The clock keeps running while the emitter is disabled, so the unchanged particles are
        // due to the flag and not to a frame time of zero.
        StepTime(0.015625);
        ParticleEmitter::UpdateAllEmitters();
    }
    EXPECT_TRUE(before == RowsOf(emitter.GetParticles()));
    // Disabling does not take the emitter off the update list; UpdateAllEmitters passes over it,
    // and enabling it again is enough to go on.
    EXPECT_TRUE(emitter.IsListed());
    emitter.SetEnabled(true);
    ParticleEmitter::UpdateAllEmitters();
    EXPECT_GT(emitter.GetParticles().size(), before.size());
    EXPECT_GT(emitter.GetParticles()[0].position.y, before[0].values[1]);
}

// Switching emission back on must make the emitter forget its old position. Otherwise the jump of
// 10 units in 1/64 s would count as a speed of 640, and with a scale of 1 the new particles would
// inherit it all.
TEST_F(ParticleEmitterTest, EmittingAgainAfterAPauseInheritsNothingOfTheMovementBetween)
{
    GameObject& gameObject = NewObject("mover");
    Transform& transform = *gameObject.QueryComponent<Transform>();
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 64.0f, 5.0f, false);
    emitter.emitterVelocityScale = 1.0f;
    const float dt = m_Time->GetDeltaTime();
    emitter.UpdateEmitter(dt);
    emitter.SetEmit(false);
    transform.SetPosition(Vector3f(10.0f, 0.0f, 0.0f)); // moved while not emitting
    emitter.SetEmit(true);
    // Particles from before the pause lie at the origin, so only those from this index on are
    // checked. The index stays good because there is no animator to remove or reorder particles.
    const size_t first = emitter.GetParticles().size();
    emitter.UpdateEmitter(dt);
    ASSERT_GT(emitter.GetParticles().size(), first);
    for (size_t i = first; i < emitter.GetParticles().size(); ++i)
    {
        const Particle& particle = emitter.GetParticles()[i];
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), particle.velocity);
        EXPECT_EQ(Vector3f(10.0f, 0.0f, 0.0f), particle.position);
    }
}

// The three moves happen without an update between them, so the emitter's last updated position is
// 3 units behind when the script emits. The particles must neither be spread along that way nor
// take a speed from it, although emitterVelocityScale is 1.
TEST_F(ParticleEmitterTest, AScriptsEmitStartsAtTheCurrentPositionWithNoInheritedVelocity)
{
    GameObject& gameObject = NewObject("moving emitter");
    Transform& transform = *gameObject.QueryComponent<Transform>();
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 64.0f, 5.0f, false);
    emitter.emitterVelocityScale = 1.0f;
    emitter.SetEmit(false);
    const float dt = m_Time->GetDeltaTime();
    emitter.UpdateEmitter(dt);
    for (int frame = 1; frame <= 3; ++frame)
        transform.SetPosition(Vector3f(float(frame), 0.0f, 0.0f));
    emitter.EmitFromScript(5);
    ASSERT_EQ(5u, emitter.GetParticles().size());
    for (const Particle& particle : emitter.GetParticles())
    {
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), particle.velocity);
        EXPECT_EQ(Vector3f(3.0f, 0.0f, 0.0f), particle.position);
    }
}

// Switching emission off leaves the emitter listed, while deactivating the GameObject takes it off
// the list and clears hadEmitted as well. Activating puts it back without a further call on the
// emitter.
TEST_F(ParticleEmitterTest, ListMembershipFollowsTheGameObjectsActivityNotTheEmitFlag)
{
    GameObject& gameObject = NewObject("listed");
    EllipsoidParticleEmitter& emitter = NewPointEmitter(gameObject, 64.0f, 5.0f, false);
    EXPECT_TRUE(emitter.IsListed());
    emitter.SetEmit(false);
    EXPECT_TRUE(emitter.IsListed());
    // An update with emission off comes first, so that hadEmitted is checked after a real switch
    // from off to on.
    ParticleEmitter::UpdateAllEmitters();
    emitter.SetEmit(true);
    ParticleEmitter::UpdateAllEmitters();
    EXPECT_TRUE(emitter.GetUpdateInfo().hadEmitted);
    gameObject.Deactivate(kDefaultDeactivate);
    EXPECT_FALSE(emitter.IsListed());
    EXPECT_FALSE(emitter.GetUpdateInfo().hadEmitted);
    gameObject.Activate();
    EXPECT_TRUE(emitter.IsListed());
}

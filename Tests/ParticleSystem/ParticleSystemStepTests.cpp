// The particle buffer, the initial and emission modules, one system's simulation step and its
// bounds, checked against closed forms (free fall, rates, boxes) rather than recorded runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"

namespace
{
// Fills particle i of a buffer with values derived from i, so that moves are visible.
void FillParticle(ParticleBuffer& buffer, size_t i, float tag)
{
    // The tag lands in every array in a different form, so a check on one array shows which
    // particle now sits in a slot: tag 2 gives position.x 2, rotation 4, size 3, lifetime 12 and
    // startLifetime 22.
    buffer.position[i] = Vector3f(tag, tag + 0.5f, tag + 0.25f);
    buffer.velocity[i] = Vector3f(-tag, 0.0f, 1.0f);
    buffer.animatedVelocity[i] = Vector3f(0.0f, tag, 0.0f);
    buffer.rotation[i] = tag * 2.0f;
    // The optional arrays are empty until they are enabled, so writing to them without this test
    // would index past their end.
    if (buffer.hasAngularVelocity)
        buffer.angularVelocity[i] = tag * 3.0f;
    if (buffer.hasAxis)
        buffer.axis[i] = Vector3f(tag, tag, tag);
    buffer.size[i] = tag + 1.0f;
    // The conversions here and for the seed need a tag that is not negative, and the colour byte
    // needs it below 256. Tag 2 gives red 2 and seed 154.
    buffer.color[i] = ColorRGBA32(uint8_t(tag), 1, 2, 3);
    buffer.randomSeed[i] = uint32_t(tag) * 77u;
    buffer.lifetime[i] = tag + 10.0f;
    buffer.startLifetime[i] = tag + 20.0f;
    // Adding e keeps the extra arrays apart: tag 2 writes 10 into extra[0] and 11 into extra[1].
    for (int e = 0; e < buffer.extraCount; ++e)
        buffer.extra[e][i] = tag * 5.0f + float(e);
}

// Fixture for the tests that run a whole system. Gravity belongs to the shared physics manager, so
// it is pinned to 9.81 downwards for the closed forms and put back afterwards.
class ParticleSystemStepTest : public ParticleSystemTest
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
        // Restoring undoes SetUp in reverse order: the fixture's own changes first, the base class
        // last.
        GetPhysicsManager().SetGravity(m_Gravity);
        ParticleSystem::CleanupManager();
        ParticleSystemTest::TearDown();
    }
    // Gives a system in which nothing happens by itself. The life of 100 s outlasts the simulated
    // time of the tests, the zero speed keeps particles in place, and with the emission module off
    // the particles come from Emit alone until a test turns the module on.
    ParticleSystem& MakeSystem()
    {
        ParticleSystem& system = NewSystem("System");
        system.settings->duration = 10.0f;
        system.initialModule.startLifetime.SetConstant(100.0f);
        system.initialModule.startSpeed.SetConstant(0.0f);
        system.emissionModule.enabled = 0;
        return system;
    }
    // n particles born at the origin at rest (no emission spread, no emitter movement).
    void Emit(ParticleSystem& system, int count)
    {
        // The count is handed over directly, so this makes particles even while the emission
        // module is disabled.
        system.EmitCount(system.particles, 0.0f, 0.0f, 0, count, 0.0f);
    }
    // Gravity as it was before the test, written in SetUp and read in TearDown.
    Vector3f m_Gravity;
};
} // namespace

// ---- buffer -------------------------------------------------------------------------------------

TEST(ParticleBuffer, SwapAndCopyTouchOnlyTheArraysInUse)
{
    // Both passes run the same moves; the first leaves the optional arrays off, to show that Swap
    // and Copy cope with arrays that have no elements.
    for (bool optional : {false, true})
    {
        SCOPED_TRACE(optional ? "axis, angular velocity, one extra" : "plain");
        ParticleBuffer buffer;
        buffer.Resize(3);
        if (optional)
        {
            buffer.EnableAxis();
            buffer.EnableAngularVelocity();
            buffer.SetExtraArrayCount(1);
        }
        // Filling comes after the enabling above, because FillParticle skips arrays that are not
        // in use at that moment.
        for (size_t i = 0; i < 3; ++i)
            FillParticle(buffer, i, float(i));
        // Tags start as 0, 1, 2 and become 2, 1, 0. Slot 0 must then show the values of tag 2 in
        // each array: startLifetime 2 + 20 = 22 and seed 2 · 77 = 154.
        buffer.Swap(0, 2);
        EXPECT_EQ(2.0f, buffer.position[0].x);
        EXPECT_EQ(0.0f, buffer.position[2].x);
        EXPECT_EQ(22.0f, buffer.startLifetime[0]);
        EXPECT_EQ(154u, buffer.randomSeed[0]);
        if (optional)
        {
            // Tag 2 again: angular velocity 2 · 3 = 6 and extra value 2 · 5 + 0 = 10.
            EXPECT_EQ(6.0f, buffer.angularVelocity[0]);
            EXPECT_EQ(Vector3f(2, 2, 2), buffer.axis[0]);
            EXPECT_EQ(10.0f, buffer.extra[0][0]);
            EXPECT_TRUE(buffer.extra[1].empty()) << "an extra array beyond extraCount stays untouched";
        }
        else
        {
            EXPECT_TRUE(buffer.axis.empty());
            EXPECT_TRUE(buffer.angularVelocity.empty());
        }
        // The destination comes first and the source second. Slot 0 holds tag 2 since the swap, so
        // slot 1 changes from 1 to 2.
        buffer.Copy(1, 0);
        EXPECT_EQ(2.0f, buffer.position[1].x);
        EXPECT_EQ(buffer.color[0], buffer.color[1]);
        if (optional)
        {
            EXPECT_EQ(10.0f, buffer.extra[0][1]);
        }
    }
}

TEST(ParticleBuffer, OptionalArraysStartAsTheirDefinedFills)
{
    ParticleBuffer buffer;
    buffer.Resize(2);
    // Enabling after the resize must size the new arrays to the two existing particles and fill
    // them: the axis with the y direction, the others with zero.
    buffer.EnableAxis();
    buffer.EnableAngularVelocity();
    buffer.SetExtraArrayCount(2);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), buffer.axis[1]);
    EXPECT_EQ(0.0f, buffer.angularVelocity[1]);
    EXPECT_EQ(0.0f, buffer.extra[1][1]);
    buffer.Resize(5);
    EXPECT_EQ(5u, buffer.axis.size());
    EXPECT_EQ(5u, buffer.extra[1].size());
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), buffer.axis[1]) << "survivors keep their values";
}

TEST(ParticleBuffer, CopyFromAppendsAndAnEmptySourceChangesNothing)
{
    ParticleBuffer target, source, empty;
    target.Resize(2);
    for (size_t i = 0; i < 2; ++i)
        FillParticle(target, i, float(i));
    target.Resize(2);
    // The target offset 1 points at a live particle. With no source particles nothing is written
    // there, so slot 1 still holds tag 1.
    target.CopyFrom(empty, 1, false, false);
    EXPECT_EQ(1.0f, target.position[1].x);

    source.Resize(2);
    for (size_t i = 0; i < 2; ++i)
        FillParticle(source, i, float(i + 7));
    // Room is made before the copy, which then writes from offset 2 on. Slots 0 and 1 keep tags 0
    // and 1, while slots 2 and 3 take tags 7 and 8; tag 8 gives rotation 16 and startLifetime 28.
    target.Resize(4);
    target.CopyFrom(source, 2, false, false);
    EXPECT_EQ(1.0f, target.position[1].x);
    EXPECT_EQ(7.0f, target.position[2].x);
    EXPECT_EQ(8.0f, target.rotation[3] / 2.0f);
    EXPECT_EQ(28.0f, target.startLifetime[3]);
}

TEST(ParticleBuffer, BindToBlockLaysTheArraysOutInOrderWithinTheLargestParticlesBytes)
{
    // The sum has five three-float or four-byte groups: three vectors make 36, seven four-byte
    // values bring it to 64, the axis to 76 and two extra floats to 84.
    static_assert(kParticleBlockBytesMax == 84, "the largest particle");
    ParticleBuffer buffer;
    buffer.EnableAxis();
    buffer.EnableAngularVelocity();
    buffer.SetExtraArrayCount(2);
    const size_t count = 10;
    EXPECT_EQ(kParticleBlockBytesMax * count, buffer.BlockBytesFor(count));
    // Floats are used as storage so that the block is aligned for four-byte elements. Ten
    // particles need 840 bytes, which is 210 floats.
    std::vector<float> block(kParticleBlockBytesMax * count / sizeof(float));
    buffer.BindToBlock(block.data(), count);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(block.data());
    // Distance in bytes from the start of the block. Each array holds one property of all ten
    // particles, so its offset is the summed size of the properties before it times the count;
    // velocity follows ten 12-byte positions at 120.
    auto offset = [base](const void* p) { return size_t(static_cast<const uint8_t*>(p) - base); };
    EXPECT_EQ(0u, offset(buffer.position.data()));
    EXPECT_EQ(12 * count, offset(buffer.velocity.data()));
    EXPECT_EQ(24 * count, offset(buffer.animatedVelocity.data()));
    EXPECT_EQ(36 * count, offset(buffer.rotation.data()));
    EXPECT_EQ(40 * count, offset(buffer.angularVelocity.data()));
    EXPECT_EQ(44 * count, offset(buffer.size.data()));
    EXPECT_EQ(48 * count, offset(buffer.color.data()));
    EXPECT_EQ(52 * count, offset(buffer.randomSeed.data()));
    EXPECT_EQ(56 * count, offset(buffer.lifetime.data()));
    EXPECT_EQ(60 * count, offset(buffer.startLifetime.data()));
    EXPECT_EQ(64 * count, offset(buffer.axis.data()));
    EXPECT_EQ(76 * count, offset(buffer.extra[0].data()));
    EXPECT_EQ(80 * count, offset(buffer.extra[1].data()));
    // Bound arrays borrow the caller's memory instead of owning it, so the block has to stay alive
    // while they are used. Binding also sets the particle count, without a Resize.
    EXPECT_FALSE(buffer.position.owns_data());
    EXPECT_EQ(count, buffer.GetCount());
    ParticleBuffer plain;
    // With the axis (12), angular velocity (4) and two extras (8) not in use, a particle takes 60
    // bytes, so ten take 600. The size follows what is enabled, not the maximum.
    EXPECT_EQ((84u - 12u - 4u - 8u) * count, plain.BlockBytesFor(count));
}

// ---- the step ------------------------------------------------------------------------------------

TEST_F(ParticleSystemStepTest, StepLengthsNeverExceedThirtyMilliseconds)
{
    // A frame longer than 0.03 s is split into the fewest equal steps that fit the limit. 0.1 /
    // 0.03 is 3.33, so four steps of 0.025 run; a frame of exactly 0.03 stays whole.
    const struct { float frame, step; int steps; } kCases[] = {
        {0.05f, 0.025f, 2}, {0.1f, 0.025f, 4}, {0.03f, 0.03f, 1}, {0.01f, 0.01f, 1}, {0.075f, 0.025f, 3},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.frame);
        EXPECT_FLOAT_EQ(c.step, ParticleSystem::GetStepDeltaTime(false, c.frame));
        // Free fall from rest over n steps of h: y = g·h²·n(n + 1)/2 (velocity first, then position).
        ParticleSystem& system = MakeSystem();
        // For the 0.05 s frame h is 0.025 and n is 2, so y is −9.81 · 0.000625 · 3, about −0.0184.
        // The continuous ½·g·t² would give −0.0123; the expected value includes the error of the
        // stepping scheme on purpose.
        system.initialModule.gravityModifier = 1.0f;
        Emit(system, 1);
        system.Update(system.particles, c.frame, 0);
        const float h = c.step;
        EXPECT_NEAR(-9.81f * h * h * float(c.steps * (c.steps + 1)) / 2.0f, system.particles.position[0].y, 1e-6f);
        EXPECT_NEAR(c.frame, system.state->time, 1e-6f);
        // The steps use up the whole frame, so no time is carried into the next one.
        EXPECT_NEAR(0.0f, system.state->accumulatedTime, 1e-6f);
    }
}

TEST_F(ParticleSystemStepTest, AStartDelayOfOneThirtySecondRunsTheFirstStepOnTheThirdFrame)
{
    ParticleSystem& system = MakeSystem();
    // The delay equals two frames of 1/64 s. Frames 0 and 1 consume it and the third advances time
    // by one full frame. These are binary fractions, which is why exact comparison works here.
    system.state->delayLeft = 1.0f / 32.0f;
    Emit(system, 1);
    const float frame = 1.0f / 64.0f;
    const float expectedTimes[] = {0.0f, 0.0f, frame, 2.0f * frame};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        system.Update(system.particles, frame, 0);
        EXPECT_EQ(expectedTimes[i], system.state->time);
        // The particle exists during the delay but does not age, because its life shrinks only in
        // steps that run.
        EXPECT_EQ(100.0f - expectedTimes[i], system.particles.lifetime[0]);
    }
}

TEST_F(ParticleSystemStepTest, ANegativeSimulationSpeedStepsNothingAndLeavesTheBounds)
{
    ParticleSystem& system = MakeSystem();
    system.settings->simulationSpeed = -1.0f;
    system.emissionModule.enabled = 1;
    // At this rate a normal 0.05 s update would add about 50 particles, so a count that stays at 1
    // shows that no step ran.
    system.emissionModule.rate.SetConstant(1000.0f);
    Emit(system, 1);
    // A marker that cannot result from a particle at the origin; if the update recomputed the
    // bounds, it would be overwritten.
    system.state->boundsMin = Vector3f(7, 7, 7);
    system.Update(system.particles, 0.05f, 0);
    EXPECT_EQ(1u, system.particles.GetCount());
    EXPECT_EQ(0.0f, system.state->time);
    EXPECT_EQ(Vector3f(7, 7, 7), system.state->boundsMin);
}

TEST_F(ParticleSystemStepTest, EmissionIsCutToTheMaximumParticleCount)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.maxParticles = 20;
    Emit(system, 17);
    Emit(system, 10);
    EXPECT_EQ(20u, system.particles.GetCount()) << "10 into max − 3 adds 3";

    // A merge may leave more than the maximum; the next emission cuts to it and adds none.
    system.particles.Resize(25);
    // Each seed records the particle's index, so the check after the cut can tell old particles
    // from new ones.
    for (size_t i = 0; i < 25; ++i)
        system.particles.randomSeed[i] = uint32_t(i);
    Emit(system, 10);
    ASSERT_EQ(20u, system.particles.GetCount());
    EXPECT_EQ(19u, system.particles.randomSeed[19]) << "the survivors are the old particles";
}

TEST_F(ParticleSystemStepTest, KillingKeepsTheArraysPacked)
{
    ParticleBuffer buffer;
    buffer.Resize(5);
    for (size_t i = 0; i < 5; ++i)
        FillParticle(buffer, i, float(i));
    // Removal moves the last particle into the gap instead of shifting the rest. It costs one copy
    // but changes the order, so indices held across a kill may point to another particle.
    ParticleSystem::KillParticle(buffer, 2);
    ASSERT_EQ(4u, buffer.GetCount());
    EXPECT_EQ(4.0f, buffer.position[2].x) << "particle 4 took place 2";
    EXPECT_EQ(3.0f, buffer.position[3].x);

    // Integrate kills those whose life runs out and moves the rest by velocity + animated velocity.
    ParticleSystem& system = MakeSystem();
    Emit(system, 4);
    // Particles 1 and 3 expire within the 0.025 s step. In a forward pass, killing 1 brings 3 into
    // its slot, and that one has expired too, so the slot must be examined again before moving on.
    // Particles 0 and 2 remain.
    const float lifetimes[] = {1.0f, 0.01f, 2.0f, 0.02f};
    for (size_t i = 0; i < 4; ++i)
    {
        system.particles.lifetime[i] = lifetimes[i];
        system.particles.velocity[i] = Vector3f(float(i), 0.0f, 0.0f);
        system.particles.animatedVelocity[i] = Vector3f(0.0f, 1.0f, 0.0f);
    }
    system.Integrate(system.particles, 0, 0.025f);
    ASSERT_EQ(2u, system.particles.GetCount());
    EXPECT_FLOAT_EQ(0.975f, system.particles.lifetime[0]);
    EXPECT_FLOAT_EQ(1.975f, system.particles.lifetime[1]);
    // Slot 1 now holds former particle 2, which moved by ((2, 0, 0) + (0, 1, 0)) · 0.025.
    EXPECT_EQ(Vector3f(2.0f * 0.025f, 0.025f, 0.0f), system.particles.position[1]);
}

TEST_F(ParticleSystemStepTest, ANonLoopingSystemStopsEmittingAtTheEndOfItsDuration)
{
    ParticleSystem& system = MakeSystem();
    system.settings->looping = false;
    system.settings->duration = 1.0f;
    system.emissionModule.enabled = 1;
    // One particle per step of 1/64 s, all times exact in binary.
    system.emissionModule.rate.SetConstant(64.0f);
    // Frame 64 reaches the duration of 1 s exactly. The 16 frames after it check that the time
    // stays at 1 and that emission does not resume.
    for (int frame = 1; frame <= 80; ++frame)
    {
        SCOPED_TRACE(frame);
        system.Update(system.particles, 1.0f / 64.0f, 0);
        EXPECT_EQ(frame >= 64, system.state->finished);
        EXPECT_EQ(frame >= 64, system.state->emissionStopped);
        EXPECT_EQ(std::min(float(frame) / 64.0f, 1.0f), system.state->time);
        // The step that reaches the end emits nothing, nor does any after it.
        EXPECT_EQ(size_t(std::min(frame, 63)), system.particles.GetCount());
    }
}

TEST_F(ParticleSystemStepTest, RateParticlesArePlacedWhereTheyWereBornWithinTheStep)
{
    ParticleSystem& system = MakeSystem();
    system.emissionModule.enabled = 1;
    system.emissionModule.rate.SetConstant(80.0f); // 2 per 0.025 s step: interval 1/2
    system.initialModule.startSpeed.SetConstant(4.0f);
    // The emitter moves along x while it emits, so a particle born earlier in the step must start
    // further back.
    system.state->emitterVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    system.Update(system.particles, 0.025f, 0);
    ASSERT_EQ(2u, system.particles.GetCount());
    // Particle k lived (k + accumulator) × interval of the step: 0 and 1/2.
    const float lived[] = {0.0f, 0.0125f};
    for (size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(100.0f - lived[k], system.particles.lifetime[k]);
        // It moved along +z at speed 4 for its lived time from where the emitter was at its birth.
        EXPECT_FLOAT_EQ(4.0f * lived[k], system.particles.position[k].z);
        // Particle 1 was born 0.0125 s before the end of the step, when an emitter moving at 1
        // unit per second was still 0.0125 behind, so x is −0.0125 and z is 4 · 0.0125 = 0.05.
        EXPECT_FLOAT_EQ(-lived[k], system.particles.position[k].x);
    }
}

TEST_F(ParticleSystemStepTest, ANewParticleWhoseLivedTimeExceedsItsLifetimeDiesAtBirth)
{
    ParticleSystem& system = MakeSystem();
    system.emissionModule.enabled = 1;
    system.emissionModule.rate.SetConstant(80.0f);
    system.initialModule.startLifetime.SetConstant(0.01f);
    system.Update(system.particles, 0.025f, 0);
    // The second lived 0.0125 s of the step, longer than its 0.01 s life.
    ASSERT_EQ(1u, system.particles.GetCount());
    // The survivor was born at the very end of the step with a lived time of 0, so its life is
    // still complete.
    EXPECT_FLOAT_EQ(0.01f, system.particles.lifetime[0]);
}

TEST_F(ParticleSystemStepTest, PendingParticlesJoinAtTheMerge)
{
    ParticleSystem& system = MakeSystem();
    Emit(system, 2);
    // These three go to a separate buffer and do not join the simulated particles until the merge,
    // which must also empty that buffer or a second merge would add them again.
    system.EmitCount(system.pendingParticles, 0.0f, 0.0f, 0, 3, 0.0f);
    system.MergePendingParticles();
    EXPECT_EQ(5u, system.particles.GetCount());
    EXPECT_EQ(0u, system.pendingParticles.GetCount());
}

// ---- initial module -------------------------------------------------------------------------------

TEST_F(ParticleSystemStepTest, GravityIsSeenInTheSystemsOwnFrameInLocalSpace)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.gravityModifier = 1.0f;
    system.settings->localSpace = true;
    // Turned by 90° about z, the system's local x axis points along world y. World down is
    // therefore local −x. The translation has no influence, because gravity is a direction.
    system.state->localToWorld.SetTR(Vector3f(3, 4, 5), AxisAngleToQuaternion(Vector3f(0, 0, 1), float(M_PI) / 2.0f));
    const Vector3f local = system.initialModule.GetGravity(*system.settings, *system.state);
    EXPECT_NEAR(-9.81f, local.x, 1e-5f);
    EXPECT_NEAR(0.0f, local.y, 1e-5f);
    EXPECT_NEAR(0.0f, local.z, 1e-5f);
    // In world space the particles are not stored relative to the system, so the same rotation
    // must now have no effect.
    system.settings->localSpace = false;
    EXPECT_EQ(Vector3f(0.0f, -9.81f, 0.0f), system.initialModule.GetGravity(*system.settings, *system.state));
    system.initialModule.gravityModifier = 0.5f;
    EXPECT_EQ(Vector3f(0.0f, -9.81f * 0.5f, 0.0f), system.initialModule.GetGravity(*system.settings, *system.state));
}

TEST_F(ParticleSystemStepTest, AZeroGravityModifierLeavesVelocityAloneButClearsTheAccumulators)
{
    ParticleSystem& system = MakeSystem();
    Emit(system, 1);
    // The angular velocity array has to exist before the test writes to its first element below.
    system.EnableAngularVelocity();
    system.particles.velocity[0] = Vector3f(1.0f / 3.0f, 2.0f, 0.1f);
    system.particles.animatedVelocity[0] = Vector3f(5, 5, 5);
    system.particles.angularVelocity[0] = 3.0f;
    system.initialModule.UpdatePreSimulation(*system.settings, *system.state, system.particles, 0, 1, 0.025f);
    EXPECT_EQ(Vector3f(1.0f / 3.0f, 2.0f, 0.1f), system.particles.velocity[0]);
    // Integrate adds the animated velocity to the movement, so it has to start each step from
    // zero; otherwise contributions from earlier steps would pile up. This must hold even when
    // there is no gravity to apply.
    EXPECT_EQ(Vector3f(0, 0, 0), system.particles.animatedVelocity[0]);
    EXPECT_EQ(0.0f, system.particles.angularVelocity[0]);
}

TEST_F(ParticleSystemStepTest, OneRandomFactorDrivesSizeLifetimeAndRotation)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSize.SetRandomConstants(1.0f, 3.0f);
    system.initialModule.startLifetime.SetRandomConstants(2.0f, 4.0f);
    system.initialModule.startRotation.SetRandomConstants(-1.0f, 1.0f);
    system.initialModule.startColor.state = kMinMaxRandomCurves;
    system.initialModule.startColor.minColor = ColorRGBA32(0, 0, 0, 0);
    system.initialModule.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    system.initialModule.random.SetSeed(99);
    // A second generator with the same seed replays the module's draws. Each particle takes two,
    // first the shared factor and then its own seed, so one more or one fewer draw in the module
    // would shift all later particles.
    Rand mirror(99);
    Emit(system, 20);
    for (size_t i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        const uint32_t w = mirror.Get();
        const float r = RandomOutputToFloat(w);
        // With a factor of 0.25, for example, size is 1.5, lifetime 2.5 and rotation −0.5: the
        // three values are correlated by design of the expected results.
        EXPECT_FLOAT_EQ(1.0f + 2.0f * r, system.particles.size[i]);
        EXPECT_FLOAT_EQ(2.0f + 2.0f * r, system.particles.lifetime[i]);
        EXPECT_FLOAT_EQ(-1.0f + 2.0f * r, system.particles.rotation[i]);
        // The same draw's byte picks the colour; the next draw is the seed.
        EXPECT_EQ(ColorRGBA32(LerpPackedColor(0u, 0xFFFFFFFFu, RandomOutputToByte(w))), system.particles.color[i]);
        EXPECT_EQ(mirror.Get(), system.particles.randomSeed[i]);
    }
}

TEST_F(ParticleSystemStepTest, NegativeStartLifetimesAndSizesCountAsZero)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startLifetime.SetConstant(-2.0f);
    system.initialModule.startSize.SetConstant(-1.0f);
    Emit(system, 3);
    // A life of zero does not kill at birth, because the lived time of 0 is not greater than it.
    // The particles exist until the next step takes their life below zero.
    ASSERT_EQ(3u, system.particles.GetCount());
    EXPECT_EQ(0.0f, system.particles.lifetime[0]);
    EXPECT_EQ(0.0f, system.particles.size[0]);
    system.Update(system.particles, 0.02f, 0);
    EXPECT_EQ(0u, system.particles.GetCount()) << "the next step removes them";
}

// ---- emission module -----------------------------------------------------------------------------

TEST(EmissionModule, ARateOfTenOverStepsOfFiftyMillisecondsEmitsZeroThenOne)
{
    EmissionModule emission;
    emission.rate.SetConstant(10.0f);
    EmissionState state;
    // Starting at −1 shows that Emit writes the count even when the result is zero.
    int rateCount = -1;
    EXPECT_EQ(0, emission.Emit(state, rateCount, Vector3f(), 0.0f, 0.05f, 0.05f, 1.0f));
    EXPECT_EQ(0, rateCount);
    // The rate gives 10 · 0.05 = 0.5 particles, too few for one, so the fraction is kept. The
    // interval is 1 / 0.5 = 2 steps per particle. The next call adds 0.5 and emits one, which
    // works only if the caller passes the same state again.
    EXPECT_EQ(0.5f, state.accumulator);
    EXPECT_EQ(2.0f, state.interval);
    EXPECT_EQ(1, emission.Emit(state, rateCount, Vector3f(), 0.05f, 0.1f, 0.05f, 1.0f));
    EXPECT_EQ(1, rateCount);
    EXPECT_EQ(0.0f, state.accumulator);
}

TEST(EmissionModule, BurstsFireInTheirStepAndAtTheCyclesEndInTheWrappingStep)
{
    EmissionModule emission;
    emission.rate.SetConstant(0.0f);
    emission.burstCountUsed = 2;
    emission.burstTime[0] = 0.0f;
    emission.burstCount[0] = 5;
    emission.burstTime[1] = 1.0f; // exactly the duration
    emission.burstCount[1] = 7;
    const struct { float from, to; int expected; } kCases[] = {
        {0.0f, 0.05f, 5},   // the first step
        {0.05f, 0.1f, 0},
        {0.98f, 1.0f, 0},   // [from, to) excludes the end without a wrap
        {0.98f, 0.01f, 12}, // wrapped: [0, to) and [from, duration + 1e-4)
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " → " << c.to);
        // A fresh state per case keeps a remainder from one case out of the next.
        EmissionState state;
        int rateCount = -1;
        // The return value includes the bursts, while rateCount reports the rate's share alone,
        // here zero. The wrapped case fires both bursts, 5 + 7 = 12.
        EXPECT_EQ(c.expected, emission.Emit(state, rateCount, Vector3f(), c.from, c.to, 0.02f, 1.0f));
        EXPECT_EQ(0, rateCount);
        EXPECT_EQ(1.0f, state.interval) << "an amount below 1e-4";
    }
    emission.burstCountUsed = 1;
    // The second burst at 1.0 lies inside this range and its data is still in the arrays, but the
    // reduced count hides it.
    EXPECT_EQ(0, emission.CountBursts(0.5f, 1.1f)) << "bursts beyond the count in use do not exist";
}

TEST(EmissionModule, AWrappedStepSamplesTheRateAtBothEndsOfTheCycle)
{
    EmissionModule emission;
    emission.rate.SetCurve(1.0f, [] {
        AnimationCurve curve;
        // Both tangents equal the slope between the keys, so the curve is a straight line from 10
        // to 20 over normalized time.
        const Keyframe keys[2] = {Keyframe(0.0f, 10.0f, 10.0f, 10.0f), Keyframe(1.0f, 20.0f, 10.0f, 10.0f)};
        curve.Assign(keys, keys + 2);
        return curve;
    }());
    EmissionState state;
    int rateCount = 0;
    // to = 0.5 of a 2 s cycle at rate 15, plus 0.5 s before the wrap at the end's rate 20.
    emission.Emit(state, rateCount, Vector3f(), 1.5f, 0.5f, 1.0f, 2.0f);
    // Time 0.5 is a quarter of the 2 s cycle, so the curve gives 12.5 there. That makes 6.25
    // particles after the wrap plus 10 before it, 16.25 in total, of which 16 are emitted.
    EXPECT_EQ(int(0.5f * 12.5f + 20.0f * 0.5f), rateCount);
    // The interval is taken from the full amount of 16.25, before the fraction is cut off.
    EXPECT_NEAR(1.0f / (0.5f * 12.5f + 10.0f), state.interval, 1e-6f);
}

TEST(EmissionModule, DistanceModeEmitsByMovementAndNothingAtRest)
{
    EmissionModule emission;
    emission.type = kEmissionDistance;
    emission.rate.SetConstant(4.0f);
    emission.burstCountUsed = 1;
    emission.burstCount[0] = 9;
    EmissionState state;
    int rateCount = 0;
    // Without movement the rate amounts to nothing, however long the step is, and no remainder may
    // build up.
    EXPECT_EQ(0, emission.Emit(state, rateCount, Vector3f(0, 0, 0), 0.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(0.0f, state.accumulator);
    // 4 per unit over 0.5 s at 3 units per second: 6 particles, no bursts.
    EXPECT_EQ(6, emission.Emit(state, rateCount, Vector3f(0, 3, 0), 0.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(6, rateCount);
}

// ---- bounds ---------------------------------------------------------------------------------------

namespace
{
// The renderer lookup is a plain function pointer and cannot capture test data, so the settings it
// reports pass through this global.
ParticleSystemRendererInfo gStretched;
bool FindStretchedRenderer(const GameObject&, ParticleSystemRendererInfo& info)
{
    info = gStretched;
    return true;
}
} // namespace

TEST_F(ParticleSystemStepTest, BoundsEncloseTheParticlesWithASizeMargin)
{
    ParticleSystem& system = MakeSystem();
    system.UpdateBounds(system.particles);
    EXPECT_EQ(Vector3f(0, 0, 0), system.state->boundsMin) << "empty: the zero box, no margin";
    EXPECT_EQ(Vector3f(0, 0, 0), system.state->boundsMax);

    Emit(system, 1);
    system.particles.position[0] = Vector3f(1, 2, 3);
    system.UpdateBounds(system.particles);
    // The margin is 0.71 on both sides of each axis around (1, 2, 3).
    const Vector3f expectedMin(0.29f, 1.29f, 2.29f), expectedMax(1.71f, 2.71f, 3.71f);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(expectedMin[axis], system.state->boundsMin[axis], 1e-6f);
        EXPECT_NEAR(expectedMax[axis], system.state->boundsMax[axis], 1e-6f);
    }
    // The limit replaces the smaller margin and is not added to it: 1 − 2 gives −1, where a sum
    // would give −1.71.
    system.state->minBoundsMargin = 2.0f;
    system.UpdateBounds(system.particles);
    EXPECT_EQ(Vector3f(-1, 0, 1), system.state->boundsMin) << "the margin's lower limit";
}

TEST_F(ParticleSystemStepTest, SettingsBoundsCoverTheFlightOfTheLongestLife)
{
    ParticleSystem& system = MakeSystem();
    system.state->proceduralBoundsAllowed = true;
    system.initialModule.startSpeed.SetConstant(5.0f);
    system.initialModule.startLifetime.SetConstant(2.0f);
    // A start size of zero removes the margin, leaving the pure flight path: speed 5 for 2 s along
    // +z ends at 10.
    system.initialModule.startSize.SetConstant(0.0f);
    Emit(system, 1);
    system.particles.position[0] = Vector3f(50, 50, 50); // ignored: the box comes from the settings
    system.UpdateBounds(system.particles);
    EXPECT_EQ(Vector3f(0, 0, 0), system.state->boundsMin);
    EXPECT_EQ(Vector3f(0, 0, 10), system.state->boundsMax);

    // Gravity widens it by ½·g·L² downwards.
    system.initialModule.gravityModifier = 1.0f;
    system.UpdateBounds(system.particles);
    // ½ · 9.81 · 2² is 19.62. The upper side stays at 0, since gravity pulls downwards from the
    // emitter.
    EXPECT_NEAR(-9.81f * 2.0f, system.state->boundsMin.y, 1e-5f);
    EXPECT_EQ(0.0f, system.state->boundsMax.y);

    // Being a sub-emitter's child overrides the flag that allows bounds from the settings.
    system.state->isSubEmitterChild = true;
    EXPECT_FALSE(system.UseProceduralBounds());
}

TEST_F(ParticleSystemStepTest, StretchedParticlesAddTheirTails)
{
    ParticleSystem& system = MakeSystem();
    system.state->proceduralBoundsAllowed = true;
    gStretched.renderMode = 1;
    gStretched.velocityScale = 0.5f;
    gStretched.lengthScale = 2.0f;
    ParticleSystemRendererHooks hooks;
    hooks.find = &FindStretchedRenderer;
    SetParticleSystemRendererHooks(hooks);
    // This keeps the box free of a margin, so the tail can be compared exactly even though
    // particle 0 is given a size of 1 below.
    system.initialModule.startSize.SetConstant(0.0f);
    Emit(system, 2);
    // Particle 0 has |v| = 2, so the factor is 0.5 + 2 · 1 / 2 = 1.5 and the tail ends at −2 · 1.5
    // = −3.
    system.particles.size[0] = 1.0f;
    system.particles.velocity[0] = Vector3f(2, 0, 0);
    system.particles.position[1] = Vector3f(0, 1, 0);
    // The tail length divides by |v|, so very slow particles are left out of it. The squared speed
    // here is 0.000009, and the particle adds just its position, which sets the upper y to 1.
    system.particles.velocity[1] = Vector3f(0.003f, 0, 0); // slower than √0.00001: no tail
    EXPECT_FALSE(system.UseProceduralBounds()) << "stretched billboards need the particles";
    system.UpdateBounds(system.particles);
    // The hooks are shared by all systems, so they are reset for later tests, but not before both
    // bounds calls above have looked up the renderer.
    SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
    // Tail: p − v·(velocityScale + lengthScale·size/|v|) = −(2, 0, 0)·(0.5 + 1).
    EXPECT_EQ(Vector3f(-3, 0, 0), system.state->boundsMin);
    EXPECT_EQ(Vector3f(0, 1, 0), system.state->boundsMax);
}

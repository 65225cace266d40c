// The stored form of a particle system: its settings, its three embedded modules and the optional
// modules it owns once streamed read back as they were written; a bad stored form is refused with
// its error; a loaded system playing on awake starts only in an active GameObject.
#include "Tests/ParticleSystem/ParticleSystemTestBuilder.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Takes the system by non-const reference because writing also changes it: a module slot that was
// null comes back pointing at a switched-off module the system owns, as the first test checks
// after its call.
std::vector<uint8_t> WriteSystem(ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes;
    {
        // The inner scope destroys the transfer and then the cacher before the array is copied
        // out, so no writer still refers to the bytes when they are returned.
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        system.Transfer(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Makes the same Transfer call as WriteSystem, but with a reading transfer, so the values stored
// in the bytes replace those the given system already holds.
void ReadSystem(ParticleSystem& system, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    system.Transfer(transfer);
    transfer.End();
}

class ParticleSystemStreamingTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        ParticleSystem::CleanupManager();
        ParticleSystemTest::TearDown();
    }
};
} // namespace

TEST_F(ParticleSystemStreamingTest, EverySettingAndModuleReadsBackAsWritten)
{
    ParticleSystem& source = NewSystem("Source");
    ParticleSystemSettings& s = *source.settings;
    s.duration = 3.0f;
    s.startDelay = 0.5f;
    s.simulationSpeed = 2.0f;
    s.looping = false;
    s.localSpace = true;
    s.playOnAwake = true;
    s.randomSeed = 9;
    source.initialModule.startSize.SetRandomConstants(0.2f, 0.8f);
    source.initialModule.maxParticles = 77;
    source.initialModule.gravityModifier = 0.25f;
    source.shapeModule.enabled = 1;
    source.shapeModule.type = kShapeBox;
    source.shapeModule.boxSize = Vector3f(1.0f, 2.0f, 3.0f);
    source.emissionModule.rate.SetConstant(7.0f);
    source.emissionModule.burstCountUsed = 2;
    source.emissionModule.burstTime[1] = 1.5f;
    source.emissionModule.burstCount[1] = 12;
    VelocityOverLifetimeModule velocity;
    velocity.enabled = 1;
    velocity.y.SetConstant(4.0f);
    velocity.worldSpace = 1;
    // The slot is a raw pointer that borrows the stack object here. It has to be set before
    // WriteSystem runs, or the module's values would not be in the bytes.
    source.velocityOverLifetime = &velocity;
    ColorOverLifetimeModule color;
    color.enabled = 1;
    color.color.state = kMinMaxRandomCurves;
    color.color.maxColor = ColorRGBA32(10, 20, 30, 40);
    source.colorOverLifetime = &color;
    const std::vector<uint8_t> bytes = WriteSystem(source);
    // The slots the source left empty now point at modules it owns, switched off.
    ASSERT_NE(nullptr, source.limitVelocity);
    EXPECT_FALSE(source.limitVelocity->IsEnabled());
    // Both modules live on this test's stack, while source lives until TearDown destroys its
    // GameObject. Leaving the slots set would have the system outlast what they point at.
    source.velocityOverLifetime = nullptr;
    source.colorOverLifetime = nullptr;

    ParticleSystem& copy = NewSystem("Copy");
    ReadSystem(copy, bytes);
    const ParticleSystemSettings& c = *copy.settings;
    EXPECT_EQ(3.0f, c.duration);
    EXPECT_EQ(0.5f, c.startDelay);
    EXPECT_EQ(2.0f, c.simulationSpeed);
    EXPECT_FALSE(c.looping);
    EXPECT_TRUE(c.localSpace);
    EXPECT_TRUE(c.playOnAwake);
    EXPECT_EQ(9u, c.randomSeed);
    EXPECT_EQ(kMinMaxRandomConstants, copy.initialModule.startSize.state);
    // Random constants: the minimum at random 0, the maximum at random 1, rebuilt from the curves.
    EXPECT_FLOAT_EQ(0.2f, copy.initialModule.startSize.Evaluate(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(0.8f, copy.initialModule.startSize.Evaluate(0.5f, 1.0f));
    EXPECT_EQ(77u, copy.initialModule.maxParticles);
    EXPECT_EQ(0.25f, copy.initialModule.gravityModifier);
    EXPECT_TRUE(copy.shapeModule.IsEnabled());
    EXPECT_EQ(kShapeBox, copy.shapeModule.type);
    EXPECT_EQ(3.0f, copy.shapeModule.boxSize.z);
    EXPECT_FLOAT_EQ(7.0f, copy.emissionModule.rate.Evaluate(0.3f, 1.0f));
    EXPECT_EQ(2, copy.emissionModule.burstCountUsed);
    // The 12 comes from the second burst alone: its time, 1.5, lies between 1 and 2. The first
    // burst was left as built and must add nothing in that window.
    EXPECT_EQ(12, copy.emissionModule.CountBursts(1.0f, 2.0f));
    ASSERT_NE(nullptr, copy.velocityOverLifetime);
    EXPECT_TRUE(copy.velocityOverLifetime->IsEnabled());
    EXPECT_FLOAT_EQ(4.0f, copy.velocityOverLifetime->y.Evaluate(0.5f, 1.0f));
    EXPECT_EQ(1, copy.velocityOverLifetime->worldSpace);
    ASSERT_NE(nullptr, copy.colorOverLifetime);
    EXPECT_TRUE(copy.colorOverLifetime->IsEnabled());
    EXPECT_EQ(kMinMaxRandomCurves, copy.colorOverLifetime->color.state);
    // Comparing the packed 32-bit values checks all four channels in one expectation.
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40).GetUInt32(), copy.colorOverLifetime->color.maxColor.GetUInt32());
    // Modules that were off stay off, owned by the copy.
    for (const ParticleSystemModule* module :
         {static_cast<const ParticleSystemModule*>(copy.collision), static_cast<const ParticleSystemModule*>(copy.subEmitters),
          static_cast<const ParticleSystemModule*>(copy.forceOverLifetime)})
    {
        // A non-null slot does not mean an active module: these three were never set on source,
        // yet they hold objects after the read. Code that uses a slot has to ask IsEnabled as well
        // as test the pointer.
        ASSERT_NE(nullptr, module);
        EXPECT_FALSE(module->IsEnabled());
    }
}

TEST_F(ParticleSystemStreamingTest, AStoredFormOutsideTheFourIsRefusedAndReadAsAConstant)
{
    struct Case
    {
        // Names the case in the trace and also starts the expected message, so "curve" makes the
        // test look for "curve form". Renaming a case changes what is matched.
        const char* what;
        void (*spoil)(ParticleSystem&);
        MinMaxState (*read)(const ParticleSystem&);
    };
    // The casts put 7 and 9 into the enum, values outside the four forms, since no setter would
    // produce them. The lambdas capture nothing, which lets them convert to the plain function
    // pointers in Case.
    const Case cases[] = {
        {"curve", [](ParticleSystem& s) { s.initialModule.startSpeed.state = MinMaxState(7); },
         [](const ParticleSystem& s) { return s.initialModule.startSpeed.state; }},
        {"gradient", [](ParticleSystem& s) { s.initialModule.startColor.state = MinMaxState(9); },
         [](const ParticleSystem& s) { return s.initialModule.startColor.state; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        ParticleSystem& source = NewSystem("Source");
        test.spoil(source);
        const std::vector<uint8_t> bytes = WriteSystem(source);
        ParticleSystem& copy = NewSystem("Copy");
        // Capture starts after the bad value is written and the copy is made, so the single error
        // counted below has to come from reading.
        LogCapture log;
        ReadSystem(copy, bytes);
        EXPECT_EQ(kMinMaxConstant, test.read(copy));
        EXPECT_TRUE(log.ExactlyOneError(std::string(test.what) + " form"));
        EXPECT_EQ(1u, log.CountMatching(log.Entries()[0].severity, "read as a constant"));
    }
}

TEST_F(ParticleSystemStreamingTest, ALoadedSystemPlayingOnAwakeStartsOnlyInAnActiveGameObject)
{
    struct Case
    {
        // The first two are inputs and listed is the expected outcome: only play on awake together
        // with an active GameObject should put the system in the manager's list.
        bool playOnAwake, active, listed;
    };
    for (const Case& test : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}})
    {
        SCOPED_TRACE(testing::Message() << "play on awake " << test.playOnAwake << ", active " << test.active);
        ParticleSystem& system = NewSystem("Loaded");
        // The check on listIndex further down proves something only if the system starts out
        // unlisted, which -1 stands for.
        ASSERT_EQ(-1, system.listIndex) << "a system made in code is not listed";
        system.settings->playOnAwake = test.playOnAwake;
        system.settings->startDelay = 0.25f;
        // Starting must visibly change the state: this flag has to be cleared, and delayLeft has
        // to take the 0.25 from startDelay.
        system.state->emissionStopped = true;
        if (!test.active)
            system.GetGameObject()->Deactivate(kDefaultDeactivate);
        system.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(test.listed, system.listIndex != -1);
        if (test.listed)
        {
            EXPECT_TRUE(system.state->playing);
            EXPECT_FALSE(system.state->emissionStopped);
            EXPECT_EQ(0.25f, system.state->delayLeft);
        }
        // Runs after each case and not just in TearDown, so a system listed by one case is cleaned
        // up before the next one is made.
        ParticleSystem::CleanupManager();
    }
}

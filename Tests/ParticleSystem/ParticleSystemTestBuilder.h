// Test-only construction of particle systems. The engine registers no particle system class and
// builds none, so this host registers the class itself, puts systems on GameObjects of its own and
// sets their modules in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tests/TestSupport/ManualClock.h"

// Objects made per test and destroyed after it, a frame clock, and systems on GameObjects of
// their own: unlisted, emission over time, no shape, start values constant 1, no gravity.
class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the time manager's frame after the clock moved by seconds; the frame's delta time.
    float StepTime(double seconds);
    GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f));
    ParticleSystem& NewSystem(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f));

    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    std::vector<int> m_Objects; // instance IDs of what the test made
};

// Lists the system and marks it playing, as an emission into it would.
inline void StartParticleSystem(ParticleSystem& system)
{
    system.state->playing = true;
    system.state->delayLeft = system.settings->startDelay;
    ParticleSystem::AddToManager(system);
}

// FNV-1a over the bytes of every array in use and the run-time state that the step writes.
struct ParticleStateHash
{
    uint64_t value = 1469598103934665603ull;

    void Add(const void* data, size_t bytes)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    template<class T>
    void AddArray(const dynamic_array<T>& array)
    {
        const size_t count = array.size();
        Add(&count, sizeof(count));
        if (count)
            Add(array.data(), count * sizeof(T));
    }
    void AddSystem(const ParticleSystem& system)
    {
        const ParticleBuffer& b = system.particles;
        AddArray(b.position);
        AddArray(b.velocity);
        AddArray(b.animatedVelocity);
        AddArray(b.rotation);
        AddArray(b.size);
        AddArray(b.color);
        AddArray(b.randomSeed);
        AddArray(b.lifetime);
        AddArray(b.startLifetime);
        const ParticleRuntimeState& s = *system.state;
        Add(&s.time, sizeof(s.time));
        Add(&s.accumulatedTime, sizeof(s.accumulatedTime));
        Add(&s.emission, sizeof(s.emission));
        Add(&s.boundsMin, sizeof(s.boundsMin));
        Add(&s.boundsMax, sizeof(s.boundsMax));
        Add(&s.loopCount, sizeof(s.loopCount));
        const uint8_t flags[3] = {s.playing, s.finished, s.emissionStopped};
        Add(flags, sizeof(flags));
        Add(&system.initialModule.random, sizeof(system.initialModule.random));
    }
};

// Test-only construction of particle systems. The engine registers no particle system class and
// builds none, so tests make the class record themselves, put a system on a GameObject of their
// own and set its modules in code.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tests/Particles/ParticleTestSupport.h"

#include <cstdint>
#include <cstring>

// The particle system class known to the object model for this process only.
inline void EnsureParticleSystemClassForTests()
{
    EnsureClassRecord<ParticleSystem>();
}

// A system on its own active GameObject, unlisted, with the core's defaults: emission over time,
// no shape, start values constant 1, no gravity.
inline ParticleSystem& BuildParticleSystem(GameObject& gameObject)
{
    EnsureParticleSystemClassForTests();
    return AddParticleComponent<ParticleSystem>(gameObject);
}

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

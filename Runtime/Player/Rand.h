// Rand: the engine's small xorshift128 random generator (four 32-bit words), and the five engine
// generators that are reseeded after every level change.
#pragma once

#include <cstdint>

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    // x = seed, then each further word = previous × 1812433253 + 1 (modulo 2^32).
    void SetSeed(uint32_t seed);
    uint32_t Get();
    // In [0, 1].
    float GetFloat() { return float(Get() & 0x007FFFFF) * (1.0f / 8388607.0f); }

    uint32_t x, y, z, w;
};

enum EngineRandomGenerator
{
    kSharedRandom = 0,
    kLegacyParticleAnimatorRandom,
    kEllipsoidParticleEmitterRandom,
    kMeshParticleEmitterRandom,
    kParticleEmitterRandom,
    kEngineRandomGeneratorCount
};

Rand& GetEngineRandom(EngineRandomGenerator which);
// Generator i gets seed i + 1.
void ReseedEngineRandomGenerators();

// The legacy particle record, the array the emitter owns, the facts the emitter shares with its
// companions each frame, and the random draws every legacy particle class makes.
#pragma once

#include <cstdint>

#include "Runtime/Player/Rand.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// One live particle. A new element of the array is all zero: energy 0, so dead at the animator's
// next pass.
struct Particle
{
    Vector3f position;     // world space, or the emitter's space for a local-space emitter
    Vector3f velocity;     // units per second, in the space of position
    float size;            // edge length of the quad, world units
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds of life left; dead once not above 0
    float startEnergy;     // seconds of life at birth
    ColorRGBA32 color;
};

// The most particles one emitter holds.
const uint32_t kMaxParticleCount = 16250;

// Particles of one emitter, labelled "Particles". Its capacity only grows (reserve ignores smaller
// requests); elements are removed by moving the last one into the hole.
typedef dynamic_array<Particle> ParticleArray;

// What the emitter tells its animator (and, later, its renderer and collider) each frame.
struct ParticleUpdateInfo
{
    MinMaxAABB bounds;                   // around the positions, in the particles' space
    float maxEmitterParticleSize = 0.0f; // the emitter's maxSize
    float maxParticleSize = 0.0f;        // the largest size a live particle can reach
    float maxEnergy = 0.0f;              // the emitter's maxEnergy within [0, 1e20]
    bool useWorldSpace = false;
    bool hadEmitted = false;             // set while emitting, cleared when deactivated
    bool isEmitting = false;             // the emit flag of this frame
};

// Truncation toward zero into an unsigned count: negative and not-a-number values give 0, values
// too large for 32 bits the largest count (a plain conversion of those is undefined).
inline uint32_t TruncateToUnsigned(float value)
{
    if (!(value >= 0.0f))
        return 0;
    if (value >= 4294967040.0f)
        return 0xFFFFFFFFu;
    return uint32_t(value);
}

// One step of the generator, in [0, 1]: (bits & 0x7FFFFF) times the float just above 2^-23.
inline float RandomFloat01(Rand& generator)
{
    return generator.GetFloat();
}

// f × a + (1 − f) × b with one draw f: every range of the legacy particles is drawn in this form
// and this argument order, so that the sequences stay reproducible.
inline float RandomBetween(Rand& generator, float a, float b)
{
    const float f = RandomFloat01(generator);
    return f * a + (1.0f - f) * b;
}

// One step of the generator modulo count; count must be at least 1.
inline uint32_t RandomIndex(Rand& generator, uint32_t count)
{
    return generator.Get() % count;
}

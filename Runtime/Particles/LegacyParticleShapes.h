// Steps the two legacy emitters share when they start a particle: the point along the emitter's
// path, the random start velocity, the spin. Each takes the draws in the order given.
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleEmitter.h"

namespace LegacyParticleShapes
{
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;
const float kCubeRootExponent = 0.33333334f;

// previous + V × t + (current − previous) × f, with t in [0, dt] and f in [0, 1] drawn in that order.
inline Vector3f PointOnEmitterPath(Rand& g, const Vector3f& previous, const Vector3f& current, const Vector3f& velocity,
                                   float deltaTime)
{
    Vector3f position = previous;
    const float t = RandomBetween(g, 0.0f, deltaTime);
    position += velocity * t;
    const float f = RandomFloat01(g);
    position += (current - previous) * f;
    return position;
}

// A random point of the unit ball scaled per axis (three draws: z, θ, r).
inline Vector3f RandomVelocityInBall(Rand& g, const Vector3f& extent)
{
    const float z = RandomBetween(g, -1.0f, 1.0f);
    const float theta = RandomBetween(g, 0.0f, kTwoPi);
    const float r = powf(RandomFloat01(g), kCubeRootExponent);
    const float ring = sqrtf(std::max(0.0f, 1.0f - z * z));
    return Vector3f(ring * cosf(theta) * r * extent.x, ring * sinf(theta) * r * extent.y, z * r * extent.z);
}

// Start rotation (a draw only when random) and angular velocity from degrees per second.
inline void InitSpin(Rand& g, const ParticleEmitter& emitter, Particle& particle)
{
    particle.rotation = emitter.rndRotation ? RandomBetween(g, 0.0f, kTwoPi) : 0.0f;
    const float degrees = emitter.angularVelocity + RandomBetween(g, -emitter.rndAngularVelocity, emitter.rndAngularVelocity);
    particle.angularVelocity = (degrees / 360.0f + degrees / 360.0f) * kPi;
}
} // namespace LegacyParticleShapes

/*
 * Gives new particles their start values, applies gravity at the start of each step, and works out
 * how many particles a step emits. Emission turns the rate into a fractional amount, carries the
 * remainder in the caller's state and adds bursts. Initialization then fills buffer slots that
 * must already exist, from the given first index to the buffer's count. The pre-simulation pass
 * changes stored velocity but zeroes the per-step accumulators, so it has to run before anything
 * adds to them.
 */
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"

// ---- initial module -----------------------------------------------------------------------------

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const ParticleRuntimeState& state) const
{
    const PhysicsManager* physics = GetPhysicsManagerIfExists();
    // Without a physics manager gravity is zero, so particles still simulate and simply don't
    // fall.
    const Vector3f gravity = physics ? physics->GetGravity() * gravityModifier : Vector3f(0.0f, 0.0f, 0.0f);
    if (!settings.localSpace)
        return gravity;
    // Gravity is a world-space direction, so only the 3x3 part is inverted; the system's position
    // must not affect it.
    Matrix4x4f inverse;
    InvertMatrix3x3Part(state.localToWorld, inverse);
    return inverse.MultiplyVector3(gravity);
}

void InitialModule::InitializeParticles(const ParticleSystemSettings& settings, ParticleBuffer& particles, size_t first,
                                        float time, const Matrix4x4f& emissionMatrix)
{
    const size_t count = particles.GetCount();
    // A zero duration samples the curves at their start instead of dividing by zero.
    const float t = settings.duration > 0.0f ? time / settings.duration : 0.0f;
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f direction = emissionMatrix.GetAxisZ();
    for (size_t i = first; i < count; ++i)
    {
        // One draw gives the colour byte and the factor shared by size, lifetime and rotation, so
        // a particle at the largest size also has the longest life; a second draw is its seed.
        const uint32_t w = random.Get();
        particles.color[i] = startColor.Evaluate(t, RandomOutputToByte(w));
        const float r = RandomOutputToFloat(w);
        const float size = startSize.Evaluate(t, r);
        const float life = startLifetime.Evaluate(t, r);
        const float rotation = startRotation.Evaluate(t, r);
        particles.position[i] = origin;
        // This is only the emission z axis; startSpeed is not applied here.
        particles.velocity[i] = direction;
        particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.lifetime[i] = particles.startLifetime[i] = std::max(life, 0.0f);
        particles.size[i] = std::max(size, 0.0f);
        particles.rotation[i] = rotation;
        if (particles.hasAngularVelocity)
            particles.angularVelocity[i] = 0.0f;
        // The seed is drawn after the shared value; swapping the two draws changes every particle
        // produced from a given random state.
        particles.randomSeed[i] = random.Get();
        if (particles.hasAxis)
            particles.axis[i] = Vector3f(0.0f, 0.0f, 1.0f);
        for (int e = 0; e < particles.extraCount; ++e)
            particles.extra[e][i] = 0.0f;
    }
}

void InitialModule::UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                                        ParticleBuffer& particles, size_t first, size_t end, float dt) const
{
    const Vector3f g = GetGravity(settings, state) * dt;
    // Skips a velocity change shorter than about 1e-4. The negated test lets a NaN through to the
    // velocities rather than hiding it.
    if (!(SqrMagnitude(g) < 9.999999e-9f))
    {
        Vector3f* velocity = particles.velocity.data();
        for (size_t i = first; i < end; ++i)
            velocity[i] += g;
    }
    Vector3f* animated = particles.animatedVelocity.data();
    for (size_t i = first; i < end; ++i)
        animated[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (particles.hasAngularVelocity)
    {
        float* angular = particles.angularVelocity.data();
        for (size_t i = first; i < end; ++i)
            angular[i] = 0.0f;
    }
}

// ---- emission module ----------------------------------------------------------------------------

int EmissionModule::CountBursts(float from, float to) const
{
    int total = 0;
    // The clamp keeps the loop inside the fixed arrays. The range is half-open, so with steps 0 to
    // 0.5 and 0.5 to 1, a burst at 0.5 counts only in the second.
    const int used = std::min<int>(burstCountUsed, kMaxBursts);
    for (int i = 0; i < used; ++i)
        if (from <= burstTime[i] && burstTime[i] < to)
            total += burstCount[i];
    return total;
}

int EmissionModule::Emit(EmissionState& state, int& rateCount, const Vector3f& emitterVelocity, float from, float to,
                         float dt, float duration) const
{
    const float inverseDuration = duration > 0.0f ? 1.0f / duration : 0.0f;
    // The rate is sampled at the end of each covered piece of the cycle with random factor 1, so
    // random rates give their maximum.
    auto rateAt = [this](float t) { return std::max(rate.Evaluate(t, 1.0f), 0.0f); };
    float amount;
    bool wrapped = false;
    if (type == kEmissionTime)
    {
        // Time before the cycle's start emits nothing: from -0.1 to 0.1 covers just 0.1 seconds.
        from = std::max(from, 0.0f);
        to = std::max(to, 0.0f);
        // An end before the start means the cycle restarted. With duration 5, from 4.9, to 0.1 and
        // rate 10, the two pieces give about 1 + 1 = 2 particles.
        wrapped = to < from;
        if (wrapped)
            amount = rateAt(to * inverseDuration) * to + rateAt(1.0f) * (duration - from);
        else
            amount = rateAt(to * inverseDuration) * (to - from);
    }
    else
    {
        amount = rateAt(to * inverseDuration) * dt * Magnitude(emitterVelocity);
    }
    // Spacing as a fraction of the step: amount 4 gives 0.25. Tiny amounts use 1, which avoids
    // dividing by zero.
    state.interval = amount >= 1e-4f ? 1.0f / amount : 1.0f;
    state.accumulator += amount;
    // Only whole particles are emitted: 0.7 carried plus 0.6 gives 1 now and leaves 0.3 for the
    // next step.
    rateCount = int(state.accumulator);
    state.accumulator -= float(rateCount);
    if (type != kEmissionTime)
        return rateCount;
    // A burst at exactly the cycle's end fires in the step that wraps.
    const int bursts = wrapped ? CountBursts(0.0f, to) + CountBursts(from, duration + 1e-4f) : CountBursts(from, to);
    return rateCount + bursts;
}

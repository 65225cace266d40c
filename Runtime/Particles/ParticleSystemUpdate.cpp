// The body of one system's update job: the frame's time cut into sub-steps of at most 0.03 s,
// emission time advanced, the per-step modules run, particles aged, killed and moved, and new
// particles placed at the moment within the step at which they were born. Everything here touches
// only this system, so jobs of different systems never share data.
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
const float kMaximumStep = 0.03f;

float WrapOrClampTime(float t, const ParticleSystemSettings& settings)
{
    if (settings.looping)
        return settings.duration > 0.0f ? std::fmod(t, settings.duration) : 0.0f;
    return std::min(t, settings.duration);
}
} // namespace

float ParticleSystem::GetStepDeltaTime(bool fixedStep, float deltaTime)
{
    if (fixedStep)
    {
        const TimeManager* time = static_cast<const TimeManager*>(GetTimeManagerIfExists());
        return time ? time->GetFixedDeltaTime() : 0.02f;
    }
    if (deltaTime <= kMaximumStep)
        return deltaTime;
    return deltaTime / std::ceil(deltaTime / kMaximumStep);
}

void ParticleSystem::Update(ParticleBuffer& buffer, float deltaTime, int budget)
{
    ParticleRuntimeState& s = *state;
    s.raycastBudget = budget;
    const float scaled = std::max(0.0f, settings->simulationSpeed) * deltaTime;
    const float stepDeltaTime = GetStepDeltaTime(false, scaled);
    if (stepDeltaTime < 0.00001f)
        return;
    if (s.playing)
    {
        s.accumulatedTime += scaled;
        if (emissionModule.type != kEmissionTime)
        {
            // Emission by distance happens once a frame, before the steps, so its particles take
            // part in every step of the frame.
            const float t1 = WrapOrClampTime(s.time + s.accumulatedTime, *settings);
            int rateCount = 0;
            const int n = GetEmissionCount(s.emission, rateCount, s.emitterVelocity, s.time, t1, scaled);
            EmitCount(buffer, t1, scaled, rateCount, n, 0.0f);
        }
        SimulateSteps(buffer, 0, stepDeltaTime);
    }
    UpdateBounds(buffer);
}

void ParticleSystem::SimulateSteps(ParticleBuffer& buffer, size_t from, float stepDeltaTime)
{
    ParticleRuntimeState& s = *state;
    if (s.delayLeft > 0.0f)
    {
        const float d = s.delayLeft - s.accumulatedTime;
        s.accumulatedTime = d > 0.0f ? 0.0f : -d;
        s.delayLeft = std::max(0.0f, d);
    }
    if (s.accumulatedTime < stepDeltaTime)
        return;
    const int stepsAfterFirst = int(s.accumulatedTime / stepDeltaTime) - 1;
    for (int i = 0;; ++i)
    {
        const float t0 = s.time;
        AdvanceTime(s, *settings, stepDeltaTime);
        const float t1 = s.time;
        const float remaining = float(stepsAfterFirst - i);
        if (!settings->looping && t1 >= settings->duration)
        {
            s.finished = true;
            s.emissionStopped = true;
        }
        Step(buffer, from, stepDeltaTime);
        if (emissionModule.type == kEmissionTime && !s.emissionStopped)
        {
            int rateCount = 0;
            const int n = GetEmissionCount(s.emission, rateCount, s.emitterVelocity, t0, t1, stepDeltaTime);
            EmitCount(buffer, t1, stepDeltaTime, rateCount, n, remaining);
        }
        s.accumulatedTime -= stepDeltaTime;
        MergePendingParticles();
        if (s.accumulatedTime < stepDeltaTime)
            break;
        // The spherical wind tests the bounds, so it sees the particles of the previous step.
        if (IsModuleEnabled(externalForces))
            UpdateBounds(buffer);
    }
}

void ParticleSystem::AdvanceTime(ParticleRuntimeState& state, const ParticleSystemSettings& settings, float dt)
{
    state.time += dt;
    for (int i = 0; i < state.pendingCount; ++i)
        state.pendingSubEmissions[i].age += dt;
    if (!settings.looping)
    {
        state.time = std::min(state.time, settings.duration);
    }
    else if (state.time > settings.duration)
    {
        state.time -= settings.duration;
        ++state.loopCount;
    }
}

void ParticleSystem::Step(ParticleBuffer& buffer, size_t from, float dt)
{
    const size_t count = buffer.GetCount();
    UpdateModules(buffer, from, count, dt);
    Integrate(buffer, from, dt);
    PostStepModules(buffer, from, dt);
}

void ParticleSystem::UpdateModules(ParticleBuffer& buffer, size_t from, size_t end, float dt)
{
    // Gravity first and the accumulators cleared: the velocity and rotation modules add this
    // step's share after it, and the speed limit sees the velocity after gravity and forces.
    initialModule.UpdatePreSimulation(*settings, *state, buffer, from, end, dt);
    if (IsModuleEnabled(rotationOverLifetime))
        rotationOverLifetime->UpdatePreSimulation(buffer, from, end);
    if (IsModuleEnabled(velocityOverLifetime))
        velocityOverLifetime->UpdatePreSimulation(*settings, *state, buffer, from, end);
    if (IsModuleEnabled(forceOverLifetime))
        forceOverLifetime->UpdatePreSimulation(*settings, *state, buffer, from, end, dt);
    if (IsModuleEnabled(externalForces))
        externalForces->UpdatePreSimulation(*settings, *state, buffer, from, end, dt);
    if (IsModuleEnabled(limitVelocity))
        limitVelocity->UpdatePreSimulation(*settings, *state, buffer, from, end);
    if (IsModuleEnabled(rotationBySpeed))
        rotationBySpeed->UpdatePreSimulation(buffer, from, end);
}

void ParticleSystem::KillParticle(ParticleBuffer& buffer, size_t i)
{
    // The caller shrinks the count; the last live particle takes place i.
    const size_t last = buffer.GetCount() - 1;
    if (i != last)
        buffer.Copy(i, last);
    buffer.Resize(last);
}

void ParticleSystem::Integrate(ParticleBuffer& buffer, size_t from, float dt)
{
    size_t count = buffer.GetCount();
    float* lifetime = buffer.lifetime.data();
    for (size_t i = from; i < count;)
    {
        lifetime[i] -= dt;
        if (lifetime[i] < 0.0f)
        {
            // The last particle takes the place and is examined next; order is not kept.
            KillParticle(buffer, i, count);
            continue;
        }
        ++i;
    }
    buffer.Resize(count);
    Vector3f* position = buffer.position.data();
    const Vector3f* velocity = buffer.velocity.data();
    const Vector3f* animated = buffer.animatedVelocity.data();
    for (size_t i = from; i < count; ++i)
        position[i] += (velocity[i] + animated[i]) * dt;
    if (buffer.hasAngularVelocity)
    {
        float* rotation = buffer.rotation.data();
        const float* angular = buffer.angularVelocity.data();
        for (size_t i = from; i < count; ++i)
            rotation[i] += angular[i] * dt;
    }
}

void ParticleSystem::PostStepModules(ParticleBuffer& buffer, size_t from, float dt)
{
    if (IsModuleEnabled(subEmitters))
        SubEmittersModule::EmitBirth(*this, buffer, from, buffer.GetCount(), dt);
    if (IsModuleEnabled(collision))
        collision->Update(*this, buffer, from, dt);
}

int ParticleSystem::GetEmissionCount(EmissionState& emission, int& rateCount, const Vector3f& emitterVelocity, float t0,
                                     float t1, float dt) const
{
    rateCount = 0;
    if (!emissionModule.IsEnabled())
        return 0;
    return emissionModule.Emit(emission, rateCount, emitterVelocity, t0, t1, dt, settings->duration);
}

void ParticleSystem::EmitCount(ParticleBuffer& buffer, float time, float dt, int rateCount, int count, float extraOffset)
{
    if (count <= 0)
        return;
    const size_t oldCount = buffer.GetCount();
    const size_t newCount = std::min(oldCount + size_t(count), size_t(initialModule.maxParticles));
    // A buffer already above the cap (after a merge) is cut to it and gets no new particle.
    buffer.Resize(newCount);
    const size_t from = std::min(oldCount, newCount);
    const Matrix4x4f matrix = settings->localSpace ? Matrix4x4f(Matrix4x4f::kIdentity) : state->localToWorld;
    StartParticles(state->emission, state->emitterVelocity, matrix, buffer, from, dt, time, rateCount, extraOffset);
}

void ParticleSystem::StartParticles(const EmissionState& emission, const Vector3f& emitterVelocity, const Matrix4x4f& matrix,
                                    ParticleBuffer& buffer, size_t from, float dt, float time, int rateCount,
                                    float extraOffset)
{
    size_t count = buffer.GetCount();
    if (from >= count)
        return;
    initialModule.InitializeParticles(*settings, buffer, from, time, matrix);
    if (shapeModule.IsEnabled())
        shapeModule.InitializeParticles(*settings, *state, buffer, from, time, matrix);

    const float t = settings->duration > 0.0f ? time / settings->duration : 0.0f;
    const MinMaxCurve& speed = initialModule.startSpeed;
    const Vector3f inherited = emitterVelocity * initialModule.inheritVelocity;
    for (size_t i = from; i < count; ++i)
    {
        const float factor = speed.Evaluate(t, Random01FromSeed(buffer.randomSeed[i], kRandomOffsetStartSpeed));
        buffer.velocity[i] = buffer.velocity[i] * factor + inherited;
    }

    // Rate particles are spread over the step: particle k has already lived (k + accumulator) ×
    // interval of it; bursts are born at the step's end.
    for (size_t i = from; i < count;)
    {
        const size_t k = i - from;
        float f = k < size_t(std::max(rateCount, 0)) ? (float(k) + emission.accumulator) * emission.interval : 0.0f;
        f = std::min(std::max(f, 0.0f), 1.0f);
        const float lived = f * dt;
        UpdateModules(buffer, i, i + 1, lived);
        // It starts where the emitter was at its birth, also counting the steps still to come.
        buffer.position[i] -= emitterVelocity * ((f + extraOffset) * dt);
        buffer.lifetime[i] -= lived;
        if (buffer.lifetime[i] < 0.0f)
        {
            KillParticle(buffer, i, count);
            continue;
        }
        buffer.position[i] += (buffer.velocity[i] + buffer.animatedVelocity[i]) * lived;
        if (buffer.hasAngularVelocity)
            buffer.rotation[i] += buffer.angularVelocity[i] * lived;
        // The new particle's own birth sub-emissions for the part of the step it lived.
        if (IsModuleEnabled(subEmitters))
            SubEmittersModule::EmitBirth(*this, buffer, i, i + 1, lived);
        ++i;
    }
    buffer.Resize(count);
}

void ParticleSystem::MergePendingParticles()
{
    const size_t pending = pendingParticles.GetCount();
    if (pending == 0)
        return;
    const size_t count = particles.GetCount();
    particles.Resize(count + pending);
    particles.CopyFrom(pendingParticles, count, particles.hasAxis, particles.extraCount > 0);
    pendingParticles.Resize(0);
}

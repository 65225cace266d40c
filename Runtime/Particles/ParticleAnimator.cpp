/*
 * Advances the particles by one step and decides when their GameObject should go. Update handles
 * the empty array first, then notes that particles were seen, and unless frozen rebuilds the
 * bounds through AnimateParticles and estimates the largest size. Dead particles are removed
 * during the pass, so the array shrinks and its order changes. The autodestruct state moves from
 * armed to seen in Update, and ShouldAutodestruct reads it on a later frame when the array is
 * empty.
 */
#include "Runtime/Particles/ParticleAnimator.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Player/CloneObject.h"

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), sizeGrow(0.0f), doesAnimateColor(true), stopSimulation(false), damping(1.0f),
      m_AutodestructState(kAutodestructOff)
{
    // The default keys are white, fading in from birth and out again towards death.
    const uint8_t alphas[kColorKeys] = {10, 180, 255, 180, 10};
    for (int key = 0; key < kColorKeys; ++key)
        colorAnimation[key] = ColorRGBA32(255, 255, 255, alphas[key]);
}

void ParticleAnimator::SetAutodestruct(bool autodestruct)
{
    // Arming an armed animator keeps what it has seen.
    if (!autodestruct)
        m_AutodestructState = kAutodestructOff;
    else if (m_AutodestructState == kAutodestructOff)
        m_AutodestructState = kAutodestructArmed;
}

// Does not look at the particles itself: the answer is meant for an empty array, which Update
// tests first.
bool ParticleAnimator::ShouldAutodestruct(const ParticleUpdateInfo& info) const
{
    if (m_AutodestructState == kAutodestructOff || !IsWorldPlaying())
        return false;
    if (m_AutodestructState == kAutodestructSeenParticles)
        return true;
    // Armed: an emitter that has emitted and stopped has nothing more coming.
    return info.hadEmitted && !info.isEmitting;
}

void ParticleAnimator::Update(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(info))
            DestroyObjectDelayed(GetGameObject(), -100.0f);
        return;
    }
    // Noted before the stopSimulation test, so a frozen animator records its particles too.
    if (m_AutodestructState == kAutodestructArmed)
        m_AutodestructState = kAutodestructSeenParticles;
    if (stopSimulation)
        return;
    info.bounds.Init();
    AnimateParticles(particles, info, deltaTime);
    // Growth compounds over the longest life: size 2 with sizeGrow 1 and maxEnergy 3 gives 2 × 2³
    // = 16. With negative growth a particle is largest at birth.
    info.maxParticleSize = sizeGrow >= 0.0f ? info.maxEmitterParticleSize * powf(sizeGrow + 1.0f, info.maxEnergy)
                                            : info.maxEmitterParticleSize;
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime)
{
    const Vector3f forceStep = force * deltaTime;
    const Vector3f randomStep = rndForce * deltaTime;
    Vector3f axis;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    // Both axes are brought into the space the particles live in before they are added.
    if (info.useWorldSpace)
        axis = worldRotationAxis + (transform ? transform->TransformDirection(localRotationAxis) : localRotationAxis);
    else
        axis = localRotationAxis + (transform ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis);
    const Vector3f axisStep = axis * deltaTime;
    // The power makes damping independent of the frame rate: 0.25 over two steps of 0.5 s gives
    // 0.5 × 0.5 = 0.25.
    const float dampFactor = powf(damping, deltaTime);
    const float growFactor = powf(sizeGrow + 1.0f, deltaTime);
    // Reversed, so that the index grows with the energy left: key 4 is the birth colour.
    uint32_t keys[kColorKeys];
    for (int key = 0; key < kColorKeys; ++key)
        keys[key] = colorAnimation[kColorKeys - 1 - key].GetUInt32();

    Rand& generator = GetEngineRandom(kLegacyParticleAnimatorRandom);
    for (size_t i = 0; i < particles.size();)
    {
        Particle& particle = particles[i];
        particle.energy -= deltaTime;
        // Written as a negation so that a NaN energy also ends the particle.
        if (!(particle.energy > 0.0f))
        {
            // The last particle takes the slot and is processed in this same pass.
            particle = particles.back();
            particles.pop_back();
            continue;
        }
        if (doesAnimateColor)
        {
            float x = 4.0f * particle.energy / particle.startEnergy;
            // The limit keeps segment at 3 or less, so that keys[segment + 1] stays inside the
            // array.
            if (!(x <= 3.99999f))
                x = 3.99999f; // also an infinite x (startEnergy 0): the last segment
            const uint32_t segment = TruncateToUnsigned(x);
            // Energy 2.5 of 4 gives x = 2.5, segment 2 and s = 128: about halfway between colour
            // keys 2 and 1.
            const uint32_t s = TruncateToUnsigned((x - float(segment)) * 255.0f + 0.5f);
            particle.color.SetUInt32(LerpColor8(keys[segment], keys[segment + 1], s));
        }
        particle.velocity = particle.velocity * dampFactor + forceStep;
        particle.velocity.x += RandomBetween(generator, -randomStep.x, randomStep.x);
        particle.velocity.y += RandomBetween(generator, -randomStep.y, randomStep.y);
        particle.velocity.z += RandomBetween(generator, -randomStep.z, randomStep.z);
        // A small-angle turn: an axis step of (0, 0, 0.1) adds (0, 0.1, 0) to a velocity of (1, 0,
        // 0).
        particle.velocity += Cross(axisStep, particle.velocity);
        particle.position += particle.velocity * deltaTime;
        particle.size *= growFactor;
        info.bounds.Encapsulate(particle.position);
        particle.rotation += particle.angularVelocity * deltaTime;
        ++i;
    }
}

uint32_t LerpColor8(uint32_t c0, uint32_t c1, uint32_t s)
{
    // The zero byte above each channel gives its product room. Negative differences wrap, and the
    // mask removes the excess: 200 to 0 at s = 128 gives 100.
    const uint32_t even = ((c0 & 0x00FF00FFu) + ((s * ((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
    // The differences are taken one byte lower, so multiplying by s puts them back in place
    // without a shift.
    const uint32_t odd = ((c0 & 0xFF00FF00u) + s * (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return even | odd;
}

#include "Runtime/Particles/ParticleEmitter.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Particles/ParticleRenderer.h"
#include "Runtime/Particles/WorldParticleCollider.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// The emitters updated each frame, in order of joining. Main thread only.
List<ListNode<ParticleEmitter>>& EmitterList()
{
    static List<ListNode<ParticleEmitter>> list;
    return list;
}

float SafeReciprocal(float x)
{
    return x > 1e-5f ? 1.0f / x : 1.0f;
}
} // namespace

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), minSize(0.1f), maxSize(0.1f), minEnergy(3.0f), maxEnergy(3.0f), minEmission(50.0f),
      maxEmission(50.0f), emitterVelocityScale(0.05f), useWorldSpace(true), rndRotation(false), rndAngularVelocity(0.0f),
      angularVelocity(0.0f), m_Enabled(true), m_Emit(true), m_OneShot(false), m_Particles(kMemParticles),
      m_EmissionRemainder(0.0f), m_FirstEmission(true), m_ListNode(this)
{
}

ParticleEmitter::~ParticleEmitter()
{
    m_ListNode.RemoveFromList();
}

size_t ParticleEmitter::CountListedEmitters()
{
    return EmitterList().size_slow();
}

void ParticleEmitter::UpdateAllEmitters()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    if (time == nullptr)
        return;
    const float deltaTime = time->GetDeltaTime();
    if (deltaTime < 0.0001f)
        return;
    // The next link is taken first: an emitter may leave the list during its own update.
    List<ListNode<ParticleEmitter>>& list = EmitterList();
    for (auto it = list.begin(); it != list.end();)
    {
        ParticleEmitter* emitter = it->GetData();
        ++it;
        emitter->UpdateEmitter(deltaTime);
    }
}

Transform* ParticleEmitter::GetTransformIfExists() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
}

bool ParticleEmitter::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = IsGameObjectActive();
    if (active)
        ResetEmitterPosition();
    if (m_OneShot)
        ClearParticles();
    UpdateListMembership(active);
}

void ParticleEmitter::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    m_UpdateInfo.hadEmitted = false;
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::UpdateListMembership(bool active)
{
    if (active && !m_ListNode.IsInList())
        EmitterList().push_back(m_ListNode);
    else if (!active && m_ListNode.IsInList())
        m_ListNode.RemoveFromList();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.resize(0);
    UpdateListMembership(IsGameObjectActive());
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    // Membership follows the GameObject's activity, not the flag: an emitter that stops emitting
    // keeps animating what it has.
    UpdateListMembership(IsGameObjectActive());
    if (emit)
        ResetEmitterPosition();
}

void ParticleEmitter::ResetEmitterPosition()
{
    Transform* transform = GetTransformIfExists();
    if (useWorldSpace && transform)
        m_EmitterPosition = m_PreviousEmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = m_PreviousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleEmitter::UpdateEmitter(float deltaTime)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
        return;

    m_UpdateInfo.maxEmitterParticleSize = maxSize;
    m_UpdateInfo.maxParticleSize = maxSize;
    m_UpdateInfo.maxEnergy = maxEnergy < 0.0f ? 0.0f : std::min(1e20f, maxEnergy);
    m_UpdateInfo.useWorldSpace = useWorldSpace;
    if (m_Emit)
        m_UpdateInfo.hadEmitted = true;
    m_UpdateInfo.isEmitting = m_Emit;

    ParticleAnimator* animator =
        static_cast<ParticleAnimator*>(gameObject->QueryComponentDerivedFrom(ParticleAnimator::GetClassIDStatic()));
    if (m_Emit)
    {
        // An emptied one-shot whose animator is to destroy the GameObject is not refilled.
        const bool skipEmission = animator && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_UpdateInfo);
        if (!skipEmission)
            EmitForFrame(deltaTime);
    }
    if (animator)
        animator->Update(m_Particles, m_UpdateInfo, deltaTime);
    // The renderer only joins the update list here, and checks the particles when that list is
    // run before drawing; it is told before the collision pass because a collision handler may
    // destroy this GameObject, after which nothing of it may be touched.
    if (ParticleRenderer* renderer =
            static_cast<ParticleRenderer*>(gameObject->QueryComponentDerivedFrom(ParticleRenderer::GetClassIDStatic())))
        renderer->MarkParticlesChanged();
    if (WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(
            gameObject->QueryComponentDerivedFrom(WorldParticleCollider::GetClassIDStatic())))
        collider->CollideParticles(m_Particles, m_UpdateInfo, deltaTime);
}

void ParticleEmitter::EmitForFrame(float deltaTime)
{
    const float cap = float(kMaxParticleCount);
    const uint32_t expectedCount = m_OneShot ? TruncateToUnsigned(std::min(maxEmission, cap) + 0.5f)
                                        : TruncateToUnsigned(std::min(maxEmission * maxEnergy, cap) + 0.99999994f);
    // The steady-state count, so that the array does not grow frame by frame. In float, 16250 plus
    // the rounding term comes out as 16251: the cap holds for the reserve too.
    const uint32_t expected = std::min(expectedCount, kMaxParticleCount);
    m_Particles.reserve(expected);

    float rate = RandomBetween(GetEngineRandom(kParticleEmitterRandom), minEmission, maxEmission);
    if (float(expected) < rate)
        rate = float(expected);

    uint32_t count;
    if (m_OneShot)
        count = m_Particles.empty() ? TruncateToUnsigned(rate + 0.5f) : 0;
    else
    {
        const float total = rate * deltaTime + m_EmissionRemainder;
        count = TruncateToUnsigned(total);
        m_EmissionRemainder = total - float(count);
    }
    // What does not fit the capacity is dropped for this frame, not carried.
    const int64_t freeCapacity = int64_t(m_Particles.capacity()) - int64_t(m_Particles.size());
    if (int64_t(count) > freeCapacity)
        count = freeCapacity > 0 ? uint32_t(freeCapacity) : 0;

    Transform* transform = GetTransformIfExists();
    if (useWorldSpace && transform)
    {
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = transform->GetPosition();
    }
    else
        m_EmitterPosition = m_PreviousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);

    if (count >= 1)
        Emit(count, SafeReciprocal(deltaTime));
}

void ParticleEmitter::Emit(uint32_t count, float inverseDeltaTime)
{
    if (count == 0)
        return;
    if (m_FirstEmission)
    {
        ResetEmitterPosition();
        m_FirstEmission = false;
    }
    // Summed wide: a count near 2^32 must not wrap below the current size.
    const size_t oldSize = m_Particles.size();
    const uint64_t newSize = std::min<uint64_t>(uint64_t(oldSize) + count, kMaxParticleCount);
    if (newSize <= oldSize)
        return;
    m_Particles.resize(size_t(newSize));

    Vector3f velocity;
    Matrix3x3f rotation;
    CalcEmitterVelocity(inverseDeltaTime, velocity, rotation);
    InitNewParticles(m_Particles, velocity, rotation, oldSize);
}

void ParticleEmitter::EmitFromScript(uint32_t count)
{
    ResetEmitterPosition();
    Emit(count, 0.0f);
}

void ParticleEmitter::CalcEmitterVelocity(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform* transform = GetTransformIfExists();
    if (transform == nullptr)
    {
        rotation.SetIdentity();
        velocity = localVelocity + worldVelocity;
        return;
    }
    if (useWorldSpace)
    {
        m_EmitterPosition = transform->GetPosition();
        QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        velocity = rotation.MultiplyVector3(localVelocity) + worldVelocity +
                   ((m_EmitterPosition - m_PreviousEmitterPosition) * inverseDeltaTime) * emitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        velocity = localVelocity + transform->InverseTransformDirection(worldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(Rand& generator, Particle& particle, float deltaTime) const
{
    float energy = RandomBetween(generator, minEnergy, maxEnergy);
    energy = energy < 0.0f ? 0.0f : std::min(1e20f, energy);
    particle.startEnergy = energy;
    // The frame's own time and a millisecond more, so that a particle lives through the animator
    // pass of the frame it is born in.
    particle.energy = (energy + deltaTime) + 0.001f;
}

// ParticleEmitter: the abstract legacy emitter. It owns the particles of its GameObject, creates
// new ones at a rate (or in one shot), and drives the companions on the same GameObject (the
// animator, the world collider and the renderer) from its own per-frame update. The ellipsoid and mesh emitters say where a particle
// starts (InitNewParticles).
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Particles/ParticleStruct.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Matrix3x3.h"

class Transform;

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component, 88, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    // The frame of every listed emitter with the time manager's delta time; nothing below 0.0001 s.
    // Run by the player loop and once more after every level load.
    static void UpdateAllEmitters();
    // How many emitters are listed for the frame.
    static size_t CountListedEmitters();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    // One emitter's frame: emission, then the animator; nothing while disabled or inactive.
    void UpdateEmitter(float deltaTime);
    // Rate-driven (or one-shot) emission of one frame.
    void EmitForFrame(float deltaTime);
    // Appends count new particles (up to the cap); inverseDeltaTime scales the inherited emitter
    // movement (0: none).
    void Emit(uint32_t count, float inverseDeltaTime);
    // A script's Emit: from the current position, inheriting no emitter movement.
    void EmitFromScript(uint32_t count);
    // Start velocity shared by one emission and the rotation from emitter into particle space.
    void CalcEmitterVelocity(float inverseDeltaTime, Vector3f& velocity, Matrix3x3f& rotation);
    void InitParticleEnergy(Rand& generator, Particle& particle, float deltaTime) const;
    void ResetEmitterPosition();
    void ClearParticles();
    void UpdateListMembership(bool active);
    bool IsListed() const { return m_ListNode.IsInList(); }

    void SetEmit(bool emit);
    bool GetEmit() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }
    bool GetOneShot() const { return m_OneShot; }
    // Sizes from scripts are kept at or above 0.
    void SetMinSize(float size) { minSize = size > 0.0f ? size : 0.0f; }
    void SetMaxSize(float size) { maxSize = size > 0.0f ? size : 0.0f; }

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    const ParticleUpdateInfo& GetUpdateInfo() const { return m_UpdateInfo; }
    ParticleUpdateInfo& GetUpdateInfo() { return m_UpdateInfo; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

    // Serialized settings; scripts and tests set them directly.
    float minSize, maxSize;                 // world units
    float minEnergy, maxEnergy;             // seconds
    float minEmission, maxEmission;         // particles per second; per shot for one-shot emitters
    float emitterVelocityScale;             // share of the emitter's own speed a particle inherits
    Vector3f worldVelocity;                 // start velocity in world space
    Vector3f localVelocity;                 // start velocity in the emitter's space
    Vector3f tangentVelocity;               // along the ellipsoid (the ellipsoid emitter only)
    Vector3f rndVelocity;                   // per-axis extent of a random start velocity
    bool useWorldSpace;                     // "Simulate in Worldspace?"
    bool rndRotation;                       // start rotation random in [0, 2π) instead of 0
    float rndAngularVelocity;               // degrees per second
    float angularVelocity;                  // degrees per second

protected:
    // Initialises the particles from firstIndex to the end, just appended by Emit, and grows the
    // update bounds by each new position.
    virtual void InitNewParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                  size_t firstIndex) = 0;
    Transform* GetTransformIfExists() const;
    bool IsGameObjectActive() const;

    bool m_Enabled;
    bool m_Emit;
    bool m_OneShot;

    // Run-time state.
    Vector3f m_EmitterPosition;         // world position at the latest emission; 0 in local space
    Vector3f m_PreviousEmitterPosition; // m_EmitterPosition of the emission before
    ParticleArray m_Particles;
    ParticleUpdateInfo m_UpdateInfo;
    float m_EmissionRemainder;          // fraction of a particle carried to the next frame
    bool m_FirstEmission;               // the positions have not been taken from the Transform yet
    ListNode<ParticleEmitter> m_ListNode;
};

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    const int kVector = kDebugPropertyMask | kTransferUsingFlowMappingStyle;
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_Emit, "m_Emit", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(minSize, "minSize", kDebugPropertyMask);
    transfer.Transfer(maxSize, "maxSize", kDebugPropertyMask);
    transfer.Transfer(minEnergy, "minEnergy", kDebugPropertyMask);
    transfer.Transfer(maxEnergy, "maxEnergy", kDebugPropertyMask);
    transfer.Transfer(minEmission, "minEmission", kDebugPropertyMask);
    transfer.Transfer(maxEmission, "maxEmission", kDebugPropertyMask);
    transfer.Transfer(worldVelocity, "worldVelocity", kVector);
    transfer.Transfer(localVelocity, "localVelocity", kVector);
    transfer.Transfer(rndVelocity, "rndVelocity", kVector);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(tangentVelocity, "tangentVelocity", kTransferUsingFlowMappingStyle);
    transfer.Transfer(angularVelocity, "angularVelocity", kDebugPropertyMask);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", kDebugPropertyMask);
    transfer.Transfer(rndRotation, "rndRotation", kDebugPropertyMask);
    transfer.Transfer(useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
    // No alignment here: the concrete emitters align before their own fields.
}

// EllipsoidParticleEmitter: a legacy emitter that starts its particles inside (or on) an ellipsoid
// around the emitter, along the path the emitter travelled during the frame.
#pragma once

#include "Runtime/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode);

    // One new particle; velocity and rotation are the emission's (CalcEmitterVelocity).
    void InitParticle(Particle& particle, const Vector3f& velocity, const Matrix3x3f& rotation, float deltaTime);

    Vector3f m_Ellipsoid;     // half-axes in the emitter's space
    float m_MinEmitterRange;  // inner limit as a share of the volume: 0 fills it, 1 the surface only

protected:
    void InitNewParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                          size_t firstIndex) override;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kDebugPropertyMask | kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

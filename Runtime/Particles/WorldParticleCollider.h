// WorldParticleCollider: bounces the legacy particles of its GameObject off the physics colliders.
// Run by the emitter after the animator: each moving particle's step of the frame is cast as a ray;
// a hit reflects it, puts it just in front of the surface, takes energy and may kill it, and can be
// reported to scripts with OnParticleCollision.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Particles/ParticleStruct.h"

class WorldParticleCollider : public Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Component, 76, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    // The collision pass of one frame. The messages of the pass's hits are sent after it, in hit
    // order, so that a handler that emits or destroys cannot disturb the loop.
    void CollideParticles(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime);

    float minKillSpeed;         // units per second: slower after a hit, a particle dies
    float bounceFactor;         // velocity factor applied before the reflection
    float energyLossOnHit;      // seconds of energy taken at each hit
    uint32_t layerMask;         // physics layers the rays test
    bool sendCollisionMessage;  // report every hit with OnParticleCollision
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(bounceFactor, "bounceFactor");
    transfer.Transfer(energyLossOnHit, "energyLossOnHit");
    transfer.Transfer(layerMask, "layerMask");
    transfer.Transfer(sendCollisionMessage, "sendCollisionMessage");
    transfer.Align();
}

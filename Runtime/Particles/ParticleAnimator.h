// ParticleAnimator: makes the legacy particles of its GameObject live. Called by the emitter on
// the same GameObject once per frame, it ages and kills, fades through five colour keys, damps,
// pushes, turns, moves, grows and spins the particles, and may destroy the GameObject once they
// are gone.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Particles/ParticleStruct.h"

class ParticleAnimator : public Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Component, 12, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kColorKeys = 5 };
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructSeenParticles = 2
    };

    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);

    // The frame: destroys the GameObject (at the next delayed-call pass) when the particles are gone
    // and it should; otherwise animates them and recomputes the bounds.
    void Update(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime);
    bool ShouldAutodestruct(const ParticleUpdateInfo& info) const;
    void AnimateParticles(ParticleArray& particles, ParticleUpdateInfo& info, float deltaTime);

    int GetAutodestructState() const { return m_AutodestructState; }
    void SetAutodestruct(bool autodestruct);
    float GetDamping() const { return damping; }
    // Kept within [0, 1], as reading does.
    void SetDamping(float value) { damping = ClampDamping(value); }

    Vector3f worldRotationAxis;   // world space; its length is the turn rate, radians per second
    Vector3f localRotationAxis;   // the same in the GameObject's space
    Vector3f rndForce;            // per-axis extent of a random acceleration, units per second²
    Vector3f force;               // constant acceleration in the particles' space
    float sizeGrow;               // relative growth per second
    ColorRGBA32 colorAnimation[kColorKeys]; // from birth (0) to death (4)
    bool doesAnimateColor;
    bool stopSimulation;          // freezes the particles; emission goes on

private:
    static float ClampDamping(float value) { return value < 0.0f ? 0.0f : (value < 1.0f ? value : 1.0f); }

    float damping;                // velocity factor per second, within [0, 1]
    int32_t m_AutodestructState;  // an AutodestructState
};

// Blends two packed colours (r in the lowest byte) by s / 256 per channel, two channels per
// multiplication; s = 255 stops one step short of c1.
uint32_t LerpColor8(uint32_t c0, uint32_t c1, uint32_t s);

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const int kVector = kTransferUsingFlowMappingStyle;
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeyNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                      "colorAnimation[3]", "colorAnimation[4]"};
    for (int key = 0; key < kColorKeys; ++key)
        transfer.Transfer(colorAnimation[key], kKeyNames[key], kDebugPropertyMask);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis", kVector);
    transfer.Transfer(localRotationAxis, "localRotationAxis", kVector);
    transfer.Transfer(sizeGrow, "sizeGrow", kDebugPropertyMask);
    transfer.Transfer(rndForce, "rndForce", kDebugPropertyMask | kVector);
    transfer.Transfer(force, "force", kDebugPropertyMask | kVector);
    transfer.Transfer(damping, "damping", kDebugPropertyMask);
    damping = ClampDamping(damping);
    transfer.Transfer(stopSimulation, "stopSimulation", kHideInEditorMask);
    bool autodestruct = m_AutodestructState != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
}

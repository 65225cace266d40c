// The modules of a particle system that its core reads: the initial module (start values,
// gravity, the particle cap), the emission module (rate and bursts), the shape module's switch,
// and the optional modules reached through pointers, of which the core reads the switch (and the
// collision module's kind and quality for the raycast budget). The per-step work of the optional
// modules and of the shape module belongs to those modules.
#pragma once

#include <cstdint>

#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Utilities/Matrix4x4.h"

struct ParticleBuffer;
struct ParticleSystemSettings;
struct ParticleRuntimeState;

// Every module begins with a header word and an 8-bit switch (bit 0); the core tests the switch
// before every call into a module.
struct ParticleSystemModule
{
    uint32_t header = 0;
    uint8_t enabled = 0;

    bool IsEnabled() const { return (enabled & 1) != 0; }
};

inline bool IsModuleEnabled(const ParticleSystemModule* module) { return module != nullptr && module->IsEnabled(); }

struct InitialModule : ParticleSystemModule
{
    MinMaxCurve startLifetime; // seconds; negative counts as 0
    MinMaxCurve startSpeed;    // factor of the start direction
    MinMaxGradient startColor;
    MinMaxCurve startSize;     // negative counts as 0
    MinMaxCurve startRotation; // radians
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    uint32_t maxParticles = 1000;
    Rand random; // advanced twice per new particle

    InitialModule() { enabled = 1; }

    // The physics gravity × gravityModifier, in the system's own frame when it simulates locally.
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleRuntimeState& state) const;
    // Start values of particles first .. count − 1; time is the cycle time of the emission.
    void InitializeParticles(const ParticleSystemSettings& settings, ParticleBuffer& particles, size_t first,
                             float time, const Matrix4x4f& emissionMatrix);
    // Gravity into velocity, then this step's velocity and spin accumulators cleared.
    void UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                             ParticleBuffer& particles, size_t first, size_t end, float dt) const;
};

// Start positions and directions come from the shape module; until its volumes exist a system
// emits from its origin along its z axis.
struct ShapeModule : ParticleSystemModule
{
};

enum EmissionType : int32_t
{
    kEmissionTime = 0,
    kEmissionDistance = 1 // every value other than 0 counts as distance
};

// The fractional emission carried from step to step: interval = 1 / the last step's amount (1
// below 1e-4), accumulator = the particles not yet whole.
struct EmissionState
{
    float interval = 1.0f;
    float accumulator = 0.0f;
};

struct EmissionModule : ParticleSystemModule
{
    enum { kMaxBursts = 4 };

    int32_t type = kEmissionTime;
    MinMaxCurve rate; // per second of cycle, or per unit of distance; negative counts as 0
    float burstTime[kMaxBursts] = {0, 0, 0, 0};
    uint16_t burstCount[kMaxBursts] = {0, 0, 0, 0};
    uint8_t burstCountUsed = 0; // 0..4

    EmissionModule() { enabled = 1; }

    // The particles of the step from cycle time from to to (dt long); rateCount of them come from
    // the rate and are spread over the step, the rest are bursts. Updates state.
    int Emit(EmissionState& state, int& rateCount, const Vector3f& emitterVelocity, float from, float to, float dt,
             float duration) const;
    // The burst particles of the bursts with from ≤ time < to.
    int CountBursts(float from, float to) const;
};

// The optional modules. The core tests their switches; the collision module also tells the
// raycast budget what it collides with and how finely.
struct SizeOverLifetimeModule : ParticleSystemModule {};
struct RotationOverLifetimeModule : ParticleSystemModule {};
struct ColorOverLifetimeModule : ParticleSystemModule {};
struct TextureSheetAnimationModule : ParticleSystemModule {};
struct VelocityOverLifetimeModule : ParticleSystemModule {};
struct ForceOverLifetimeModule : ParticleSystemModule {};
struct ExternalForcesModule : ParticleSystemModule {};
struct LimitVelocityOverLifetimeModule : ParticleSystemModule {};
struct SizeBySpeedModule : ParticleSystemModule {};
struct RotationBySpeedModule : ParticleSystemModule {};
struct ColorBySpeedModule : ParticleSystemModule {};
struct SubEmittersModule : ParticleSystemModule {};

struct CollisionModule : ParticleSystemModule
{
    enum { kPlanes = 0, kWorld = 1 };
    enum { kQualityHigh = 0, kQualityMedium = 1, kQualityLow = 2 };
    int32_t type = kPlanes;    // 0 planes; anything else collides with the world
    int32_t quality = kQualityHigh;
};

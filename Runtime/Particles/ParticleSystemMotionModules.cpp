// The per-step modules that move and spin particles: velocity and force over lifetime, the speed
// limit, the wind of the scene's wind sources, rotation over lifetime and by speed. They run on
// the system's update job and write only the system's own particles.
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// Remaining life is turned into an age that runs from 0 at birth to 1 at death: 5 s at the start
// with 2 s left gives (5 - 2) / 5 = 0.6. Nothing is clamped, so a remaining life below zero gives
// more than 1.
inline float NormalizedAge(const ParticleBuffer& particles, size_t i)
{
    const float start = particles.startLifetime[i];
    // A particle born with no life is at its end.
    return start > 0.0f ? (start - particles.lifetime[i]) / start : 1.0f;
}

// Only when all three axes are constant can the callers skip the per-particle age and random work;
// one varying axis sends all three down the slow path.
bool AllConstant(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return x.state == kMinMaxConstant && y.state == kMinMaxConstant && z.state == kMinMaxConstant;
}

// The first three outputs of a generator seeded with seed: the engine generator's seeding and
// steps, inlined because the module loops draw three per particle per step.
inline void FirstThreeRandomFloats(uint32_t seed, float& a, float& b, float& c)
{
    const uint32_t m = 1812433253u;
    // Each word is derived from the one before, wrapping at 32 bits. Seed 0 gives x = 0, y = 1 and
    // z = 1812433254; the + 1 keeps the four words from all being zero, a state the steps below
    // could never leave.
    uint32_t x = seed, y = x * m + 1u, z = y * m + 1u, w = z * m + 1u;
    uint32_t out[3];
    for (uint32_t& o : out)
    {
        // One xorshift step: the oldest word is mixed into the newest and the other three move
        // down. The order of the moves matters, as each reads a value the next one overwrites.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        o = w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
    }
    a = RandomOutputToFloat(out[0]);
    b = RandomOutputToFloat(out[1]);
    c = RandomOutputToFloat(out[2]);
}

// The three axes at particle i, their random factors the first three outputs of the seed plus
// the module's offset.
Vector3f EvaluateAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float t, uint32_t seed)
{
    // Each axis gets its own factor, so x, y and z vary independently. The factors depend on the
    // seed alone, so a particle keeps its place between the minimum and maximum curves from step
    // to step.
    float rx, ry, rz;
    FirstThreeRandomFloats(seed, rx, ry, rz);
    return Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
}

// A (min, max) box given in module space turned into the simulation's frame by the 3×3 part of m.
void TransformBox(Vector3f& min, Vector3f& max, const Matrix4x4f& m)
{
    // The box holds displacements, not places, so the translation is cleared before the transform.
    // The result is the axis-aligned box around the turned one: half extents (1, 2, 3) turned 90
    // degrees about z become (2, 1, 3).
    Matrix4x4f rotation = m;
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    AABB out;
    TransformAABB(AABB((min + max) * 0.5f, (max - min) * 0.5f), rotation, out);
    min = out.GetMin();
    max = out.GetMax();
}

// Scales unit-time ranges to a real lifetime: a range of -1 to 2 with factor 5 gives -5 to 10. The
// factor must not be negative, or min and max would change places.
void AxisBounds(Vector3f& min, Vector3f& max, const std::pair<float, float> ranges[3], float factor)
{
    for (int k = 0; k < 3; ++k)
    {
        min[k] = ranges[k].first * factor;
        max[k] = ranges[k].second * factor;
    }
}
} // namespace

// ---- module space ------------------------------------------------------------------------------

void GetModuleSpaceTransform(bool systemWorldSpace, bool moduleWorldSpace, const Matrix4x4f& localToWorld,
                             Matrix4x4f& toSimulation, bool& apply)
{
    // For callers that only go from module space to simulation space; the way back is computed and
    // dropped.
    Matrix4x4f unused;
    GetModuleSpaceTransforms(systemWorldSpace, moduleWorldSpace, localToWorld, toSimulation, unused, apply);
}

// Gives the matrices between the axes the curves are written in and the axes the particles are
// simulated in. When both are local or both are world, apply is false and the two matrices stay
// identity, so callers can skip the multiply.
void GetModuleSpaceTransforms(bool systemWorldSpace, bool moduleWorldSpace, const Matrix4x4f& localToWorld,
                              Matrix4x4f& toSimulation, Matrix4x4f& toModule, bool& apply)
{
    toSimulation.SetIdentity();
    toModule.SetIdentity();
    apply = systemWorldSpace != moduleWorldSpace;
    if (!apply)
        return;
    Matrix4x4f inverse;
    // Callers use these matrices on directions through MultiplyVector3, so inverting the 3×3 part
    // is enough.
    InvertMatrix3x3Part(localToWorld, inverse);
    // Here the simulation is in world space and the module in local space, so module vectors go
    // through localToWorld. The other branch is the exact mirror.
    if (systemWorldSpace)
    {
        toSimulation = localToWorld;
        toModule = inverse;
    }
    else
    {
        toSimulation = inverse;
        toModule = localToWorld;
    }
}

// ---- velocity and force over lifetime ----------------------------------------------------------

VelocityOverLifetimeModule::VelocityOverLifetimeModule()
{
    x.SetConstant(0.0f);
    y.SetConstant(0.0f);
    z.SetConstant(0.0f);
}

// Adds the curve's velocity to animatedVelocity and leaves velocity alone, so it does not build up
// in the particle's own motion. There is no dt, because this is a velocity and not an
// acceleration. Values already in the array are kept, which lets several contributions sum.
void VelocityOverLifetimeModule::UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                                                     ParticleBuffer& particles, size_t first, size_t end) const
{
    Matrix4x4f m;
    bool apply = false;
    // The settings hold a local flag and the helper wants a world flag, hence the negation. Only
    // the lowest bit of worldSpace counts.
    GetModuleSpaceTransform(!settings.localSpace, (worldSpace & 1) != 0, state.localToWorld, m, apply);
    Vector3f* animated = particles.animatedVelocity.data();
    if (AllConstant(x, y, z))
    {
        // No curve work at all: one vector for every particle.
        Vector3f v(x.scalar, y.scalar, z.scalar);
        if (apply)
            v = m.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
            animated[i] += v;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        // The module's own offset keeps its random factors apart from those other modules draw
        // from the same particle seed.
        Vector3f v = EvaluateAxes(x, y, z, NormalizedAge(particles, i), particles.randomSeed[i] + kRandomOffsetVelocityOverLifetime);
        if (apply)
            v = m.MultiplyVector3(v);
        animated[i] += v;
    }
}

// Bounds how far this module can carry a particle. The curves are integrated over normalised age
// 0..1, so one factor of the lifetime turns the result into distance: a velocity of 2 held for 5 s
// carries a particle 10 units.
void VelocityOverLifetimeModule::GetBounds(Vector3f& min, Vector3f& max, const ParticleSystemSettings& settings,
                                           const Matrix4x4f& localToWorld, float longestLifetime) const
{
    const std::pair<float, float> ranges[3] = {x.FindMinMaxIntegrated(), y.FindMinMaxIntegrated(), z.FindMinMaxIntegrated()};
    (void)settings;
    AxisBounds(min, max, ranges, longestLifetime);
    // World-space curves are turned back by the inverse, so the box comes out in the system's
    // local axes whichever space the module uses.
    if ((worldSpace & 1) != 0)
    {
        Matrix4x4f inverse;
        InvertMatrix3x3Part(localToWorld, inverse);
        TransformBox(min, max, inverse);
    }
}

ForceOverLifetimeModule::ForceOverLifetimeModule()
{
    x.SetConstant(0.0f);
    y.SetConstant(0.0f);
    z.SetConstant(0.0f);
}

// Unlike the velocity module this changes velocity itself, scaled by dt, so its effect accumulates
// over the steps. It is not const because the per-step mode advances the module's generator.
void ForceOverLifetimeModule::UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                                                  ParticleBuffer& particles, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    bool apply = false;
    GetModuleSpaceTransform(!settings.localSpace, (worldSpace & 1) != 0, state.localToWorld, m, apply);
    Vector3f* velocity = particles.velocity.data();
    if (AllConstant(x, y, z))
    {
        Vector3f f(x.scalar, y.scalar, z.scalar);
        if (apply)
            f = m.MultiplyVector3(f);
        // With constant axes every particle gets the same change, so space conversion and dt are
        // applied once, outside the loop.
        const Vector3f step = f * dt;
        for (size_t i = first; i < end; ++i)
            velocity[i] += step;
        return;
    }
    const bool perStep = (randomizePerStep & 1) != 0;
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(particles, i);
        Vector3f f;
        // Per-step mode takes fresh factors from the module's shared generator, three per
        // particle, so results depend on the order of particles and steps. The other mode derives
        // them from the particle's seed and so repeats them every step.
        if (perStep)
        {
            // The draws go into named locals because C++ leaves the evaluation order of
            // constructor arguments open; drawn inline, x, y and z could swap factors between
            // compilers.
            const float rx = RandomOutputToFloat(random.Get());
            const float ry = RandomOutputToFloat(random.Get());
            const float rz = RandomOutputToFloat(random.Get());
            f = Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
        }
        else
        {
            f = EvaluateAxes(x, y, z, t, particles.randomSeed[i] + kRandomOffsetForceOverLifetime);
        }
        if (apply)
            f = m.MultiplyVector3(f);
        velocity[i] += f * dt;
    }
}

void ForceOverLifetimeModule::GetBounds(Vector3f& min, Vector3f& max, const ParticleSystemSettings& settings,
                                        const Matrix4x4f& localToWorld, float longestLifetime) const
{
    (void)settings;
    const std::pair<float, float> ranges[3] = {x.FindMinMaxDoubleIntegrated(), y.FindMinMaxDoubleIntegrated(),
                                               z.FindMinMaxDoubleIntegrated()};
    // Force is integrated twice to give distance, so the lifetime enters squared: a force of 2 for
    // 5 s integrates to 1 over unit time, and 1 × 25 = 25 units.
    AxisBounds(min, max, ranges, longestLifetime * longestLifetime);
    if ((worldSpace & 1) != 0)
    {
        Matrix4x4f inverse;
        InvertMatrix3x3Part(localToWorld, inverse);
        TransformBox(min, max, inverse);
    }
}

// ---- limit velocity ----------------------------------------------------------------------------

void LimitVelocityOverLifetimeModule::UpdatePreSimulation(const ParticleSystemSettings& settings,
                                                          const ParticleRuntimeState& state, ParticleBuffer& particles,
                                                          size_t first, size_t end) const
{
    // The limit applies to the sum of stored and animated velocity, the speed the particle really
    // moves at, so animatedVelocity must already hold this step's contributions.
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* animated = particles.animatedVelocity.data();
    if ((separateAxes & 1) == 0)
    {
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f v = velocity[i] + animated[i];
            const float s = Magnitude(v);
            // Below 1e-5 the direction is taken as zero instead of dividing by almost nothing; the
            // stored velocity then becomes exactly the opposite of the animated one and the sum is
            // zero.
            const Vector3f direction = s > 1e-5f ? v / s : Vector3f(0.0f, 0.0f, 0.0f);
            const float limit = magnitude.state == kMinMaxConstant
                                    ? magnitude.scalar
                                    : magnitude.Evaluate(NormalizedAge(particles, i),
                                                         Random01FromSeed(particles.randomSeed[i], kRandomOffsetLimitVelocity));
            // Dampen is the share of the excess removed per call: speed 10 with limit 4 and dampen
            // 0.25 gives 0.75 × 10 + 0.25 × 4 = 8.5. At 1 the speed is cut to the limit at once,
            // at 0 nothing changes.
            const float speed = s > limit ? (1.0f - dampen) * s + dampen * limit : s;
            // The stored velocity takes the whole correction; the animated share stays.
            velocity[i] = direction * speed - animated[i];
        }
        return;
    }
    // Limits per axis only mean something along the module's own axes, so the velocity is taken
    // there, limited and brought back. The single limit above needs no conversion.
    Matrix4x4f toSimulation, toModule;
    bool apply = false;
    GetModuleSpaceTransforms(!settings.localSpace, (worldSpace & 1) != 0, state.localToWorld, toSimulation, toModule, apply);
    for (size_t i = first; i < end; ++i)
    {
        Vector3f v = velocity[i] + animated[i];
        if (apply)
            v = toModule.MultiplyVector3(v);
        const Vector3f limit = EvaluateAxes(x, y, z, NormalizedAge(particles, i), particles.randomSeed[i] + kRandomOffsetLimitVelocity);
        for (int k = 0; k < 3; ++k)
        {
            const float a = std::fabs(v[k]);
            // The limit works on the size of the component and copysign restores its direction: -6
            // with limit 2 and dampen 0.5 becomes -4.
            if (a > limit[k])
                v[k] = std::copysign((1.0f - dampen) * a + dampen * limit[k], v[k]);
        }
        // This must come before the subtraction below, since the animated velocity is in
        // simulation space.
        if (apply)
            v = toSimulation.MultiplyVector3(v);
        velocity[i] = v - animated[i];
    }
}

// ---- external forces ---------------------------------------------------------------------------

void ExternalForcesModule::PrepareWind(const ParticleSystemSettings&, ParticleRuntimeState& state)
{
    // Releases the previous snapshot first, so a scene without wind zones leaves a null pointer
    // and a zero count, which UpdatePreSimulation takes as no wind.
    ClearWind(state);
    WindZoneList& zones = GetStaticIntrusiveList();
    int count = 0;
    for (WindZoneList::iterator it = zones.begin(); it != zones.end(); ++it)
        ++count;
    if (count == 0)
        return;
    const TimeManager* time = static_cast<const TimeManager*>(GetTimeManagerIfExists());
    const double now = time ? time->GetCurTime() : 0.0;
    // The block is raw memory owned by state until ClearWind. The loop below fills each field that
    // UpdatePreSimulation reads, and it walks the same list as the count, so n ends at count.
    WindSnapshot* snapshot =
        static_cast<WindSnapshot*>(MIREL_MALLOC_ALIGNED(kMemParticles, sizeof(WindSnapshot) * size_t(count), 16));
    int n = 0;
    for (WindZoneList::iterator it = zones.begin(); it != zones.end(); ++it)
    {
        const WindZone& zone = *it->GetData();
        WindSnapshot& w = snapshot[n++];
        Matrix4x4f localToWorld;
        if (Transform* transform = zone.GetTransform())
            localToWorld = transform->GetLocalToWorldMatrix();
        w.position = localToWorld.GetPosition();
        w.direction = localToWorld.GetAxisZ();
        // The main wave repeats every 2 / pulseFrequency seconds, so a frequency of 0.5 gives 4 s;
        // the two slower cosines keep the gusts from looking regular.
        const float angle = float(now) * 3.1415927f * zone.pulseFrequency;
        // The wave sum lies within ±0.999, so turbulence sets how far strength swings around its
        // base. Strength 2 with turbulence 0.5 at time 0 gives 2 × (0.5 × 0.999 + 1) = 2.999.
        w.strength = zone.strength *
                     (zone.turbulence * ((std::cos(angle) + std::cos(angle * 0.05f) + std::cos(angle * 0.375f)) * 0.333f) + 1.0f);
        w.mode = zone.mode;
        w.radius = zone.radius;
    }
    state.externalForcesScratch = snapshot;
    state.externalForcesScratchCount = count;
}

// Resetting both fields makes a second call harmless and keeps the update from reading a freed
// snapshot.
void ExternalForcesModule::ClearWind(ParticleRuntimeState& state)
{
    if (state.externalForcesScratch)
        MIREL_FREE(kMemParticles, state.externalForcesScratch);
    state.externalForcesScratch = nullptr;
    state.externalForcesScratchCount = 0;
}

// Reads only the snapshot made by PrepareWind, never the scene's zones, so PrepareWind has to run
// before it and ClearWind after it.
void ExternalForcesModule::UpdatePreSimulation(const ParticleSystemSettings& settings, const ParticleRuntimeState& state,
                                               ParticleBuffer& particles, size_t first, size_t end, float dt) const
{
    const WindSnapshot* winds = static_cast<const WindSnapshot*>(state.externalForcesScratch);
    const int count = state.externalForcesScratchCount;
    if (!winds || count <= 0)
        return;
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* position = particles.position.data();
    const AABB bounds((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    for (int w = 0; w < count; ++w)
    {
        Vector3f windPosition = winds[w].position;
        Vector3f windDirection = winds[w].direction;
        // Positions and velocities of a local system are in its own frame, so the wind is brought
        // there once per zone instead of moving every particle to world space.
        if (settings.localSpace)
        {
            windPosition = state.worldToLocal.MultiplyPoint3(windPosition);
            windDirection = state.worldToLocal.MultiplyVector3(windDirection);
        }
        const float s = winds[w].strength * multiplier;
        if (winds[w].mode == WindZone::kDirectional)
        {
            const Vector3f push = windDirection * (s * dt);
            for (size_t i = first; i < end; ++i)
                velocity[i] += push;
        }
        else if (winds[w].mode == WindZone::kSpherical)
        {
            const float radius = winds[w].radius;
            // The bounds are compared in the same frame as the wind position; a sphere that misses
            // them is skipped without visiting any particle.
            if (!IntersectAABBSphere(bounds, Sphere(windPosition, radius)))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                // The vector points from the particle to the zone, so a positive strength pulls
                // inward and a negative one pushes outward. A particle at the centre gets no
                // direction and no push.
                const Vector3f d = windPosition - position[i];
                const float distance = Magnitude(d);
                const Vector3f direction = distance > 1e-5f ? d / distance : Vector3f(0.0f, 0.0f, 0.0f);
                // Falloff is quadratic: at distance 5 of radius 10, f is 0.5 and 0.75 of the
                // strength is left; from the radius outward, or with a zero radius, f is 1 and
                // nothing is.
                const float f = radius > 0.0f ? std::min(std::max(distance / radius, 0.0f), 1.0f) : 1.0f;
                velocity[i] += direction * (s * (1.0f - f * f) * dt);
            }
        }
    }
}

// ---- rotation ----------------------------------------------------------------------------------

RotationOverLifetimeModule::RotationOverLifetimeModule() { angularVelocity.SetConstant(0.0f); }

// Adds to the spin already in the array, without dt, so it must follow whatever sets the step's
// base value. A system without the optional angular velocity array is left alone.
void RotationOverLifetimeModule::UpdatePreSimulation(ParticleBuffer& particles, size_t first, size_t end) const
{
    if (!particles.hasAngularVelocity)
        return;
    float* angular = particles.angularVelocity.data();
    if (angularVelocity.state == kMinMaxConstant)
    {
        for (size_t i = first; i < end; ++i)
            angular[i] += angularVelocity.scalar;
        return;
    }
    for (size_t i = first; i < end; ++i)
        angular[i] += angularVelocity.Evaluate(NormalizedAge(particles, i),
                                               Random01FromSeed(particles.randomSeed[i], kRandomOffsetRotationOverLifetime));
}

RotationBySpeedModule::RotationBySpeedModule() { angularVelocity.SetConstant(0.0f); }

void RotationBySpeedModule::UpdatePreSimulation(ParticleBuffer& particles, size_t first, size_t end) const
{
    if (!particles.hasAngularVelocity)
        return;
    float* angular = particles.angularVelocity.data();
    // A constant curve gives the same spin at any speed, so neither speed nor range is looked at.
    if (angularVelocity.state == kMinMaxConstant)
    {
        for (size_t i = first; i < end; ++i)
            angular[i] += angularVelocity.scalar;
        return;
    }
    // Equal ends would divide by zero: every speed then maps to the curve's start.
    const float span = speedRange[1] - speedRange[0];
    // Scale and offset map the range onto 0..1: for 2 to 6 they are 0.25 and -0.5, so speed 5
    // gives 0.75. A reversed range works too: 6 to 2 gives -0.25 and 1.5, and speed 5 gives 0.25.
    const float scale = span != 0.0f ? 1.0f / span : 0.0f;
    const float offset = -speedRange[0] * scale;
    for (size_t i = first; i < end; ++i)
    {
        // The animated share counts, so the result depends on which velocity modules have already
        // run in this step.
        const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
        const float s = std::min(std::max(speed * scale + offset, 0.0f), 1.0f);
        angular[i] += angularVelocity.Evaluate(s, Random01FromSeed(particles.randomSeed[i], kRandomOffsetRotationBySpeed));
    }
}

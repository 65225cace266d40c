/*
 * Gives each particle from firstIndex to the end of the array its start state: a point on the
 * emitter's path pushed out by a random offset in the ellipsoid's shell, and a velocity summed
 * from the emission's, a random part and a tangent part. The same unrotated offset feeds both the
 * position and the tangent directions. The draws share one generator, so their order decides which
 * values a given random state yields.
 */
#include "Runtime/Particles/EllipsoidParticleEmitter.h"

#include <cmath>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Particles/LegacyParticleShapes.h"

using namespace LegacyParticleShapes;

namespace
{
// Lengths up to this count as zero, which keeps a division by almost nothing out of the tangent
// directions.
const float kTangentEpsilon = 1e-5f;
}

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode), m_Ellipsoid(1.0f, 1.0f, 1.0f), m_MinEmitterRange(0.0f)
{
}

void EllipsoidParticleEmitter::InitNewParticles(ParticleArray& particles, const Vector3f& velocity,
                                                const Matrix3x3f& rotation, size_t firstIndex)
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    const float deltaTime = time ? time->GetDeltaTime() : 0.0f;
    for (size_t i = firstIndex; i < particles.size(); ++i)
    {
        InitParticle(particles[i], velocity, rotation, deltaTime);
        m_UpdateInfo.bounds.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::InitParticle(Particle& particle, const Vector3f& velocity, const Matrix3x3f& rotation,
                                            float deltaTime)
{
    Rand& g = GetEngineRandom(kEllipsoidParticleEmitterRandom);
    InitParticleEnergy(g, particle, deltaTime);
    particle.position = PointOnEmitterPath(g, m_PreviousEmitterPosition, m_EmitterPosition, velocity, deltaTime);

    // A uniform point of the shell between the inner range and the ellipsoid: the cube root keeps
    // the density even through the volume.
    const float z = RandomBetween(g, -1.0f, 1.0f);
    const float theta = RandomBetween(g, 0.0f, kTwoPi);
    // With m_MinEmitterRange at 0.125 the factor runs from 0.5 to 1: the hollow core has half of
    // each half-axis and so an eighth of the volume.
    const float c = powf(RandomBetween(g, m_MinEmitterRange, 1.0f), kCubeRootExponent);
    const float ring = sqrtf(std::max(0.0f, 1.0f - z * z));
    const Vector3f offset(ring * cosf(theta) * m_Ellipsoid.x * c, ring * sinf(theta) * m_Ellipsoid.y * c,
                          z * m_Ellipsoid.z * c);
    particle.position += rotation.MultiplyVector3(offset);

    particle.velocity = velocity;
    particle.velocity += rotation.MultiplyVector3(RandomVelocityInBall(g, rndVelocity));
    InitSpin(g, *this, particle);

    // Tangent velocity: around the y axis (x), around the z axis (y) and outward (z), from the
    // unrotated offset; a particle on an axis gets nothing of the turn about that axis.
    Vector3f aroundY(0.0f, 0.0f, 0.0f), aroundZ(0.0f, 0.0f, 0.0f), outward(0.0f, 0.0f, 0.0f);
    // For an offset of (2, 0, 0), aroundY becomes (0, 0, -1), aroundZ (0, 1, 0) and outward (1, 0,
    // 0).
    const float lengthXZ = sqrtf(offset.x * offset.x + offset.z * offset.z);
    if (lengthXZ > kTangentEpsilon)
        aroundY = Vector3f(offset.z / lengthXZ, 0.0f, -offset.x / lengthXZ);
    const float lengthXY = sqrtf(offset.x * offset.x + offset.y * offset.y);
    if (lengthXY > kTangentEpsilon)
        aroundZ = Vector3f(-offset.y / lengthXY, offset.x / lengthXY, 0.0f);
    // Outward points away from the centre, which on unequal half-axes generally differs from the
    // surface normal.
    const float length = Magnitude(offset);
    if (length > kTangentEpsilon)
        outward = offset / length;
    particle.velocity += rotation.MultiplyVector3(aroundY * tangentVelocity.x);
    particle.velocity += rotation.MultiplyVector3(aroundZ * tangentVelocity.y);
    particle.velocity += rotation.MultiplyVector3(outward * tangentVelocity.z);

    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RandomBetween(g, minSize, maxSize);
}

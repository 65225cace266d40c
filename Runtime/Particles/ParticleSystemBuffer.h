// ParticleBuffer: the particles of one particle system as parallel arrays, one element per live
// particle. The update job owns a system's buffers while it runs; the renderer reads them after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleBuffer
{
    enum { kMaxExtraArrays = 2 };

    dynamic_array<Vector3f> position;         // world space, or the system's own in local space
    dynamic_array<Vector3f> velocity;         // units per second
    dynamic_array<Vector3f> animatedVelocity; // this step's velocity-module share; cleared every step
    dynamic_array<Vector3f> axis;             // mesh particles' axis; sized only while hasAxis
    dynamic_array<float> rotation;            // radians
    dynamic_array<float> angularVelocity;     // radians per second; sized only while hasAngularVelocity
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> lifetime;            // seconds left; the particle dies below 0
    dynamic_array<float> startLifetime;       // seconds at birth
    dynamic_array<float> extra[kMaxExtraArrays]; // per birth sub-emitter accumulators; first extraCount in use
    bool hasAxis;
    bool hasAngularVelocity;
    int32_t extraCount;

    ParticleBuffer();
    ParticleBuffer(const ParticleBuffer&) = delete;
    ParticleBuffer& operator=(const ParticleBuffer&) = delete;

    size_t GetCount() const { return position.size(); }
    void Resize(size_t count);
    void Swap(size_t i, size_t j);
    // Particle i becomes a copy of particle j.
    void Copy(size_t i, size_t j);
    // Copies every particle of source to at, at + 1, ... (the caller has resized).
    void CopyFrom(const ParticleBuffer& source, size_t at, bool withAxis, bool withExtra);
    // Points every array in use at consecutive slices of block (at least BlockBytesFor(count)
    // bytes, owned by the caller and aligned for floats); the arrays then own nothing.
    void BindToBlock(void* block, size_t count);
    size_t BlockBytesFor(size_t count) const;
    void EnableAxis();
    void EnableAngularVelocity();
    void SetExtraArrayCount(int count);
    static void ResizeZeroed(dynamic_array<float>& array, size_t count);
};

// The block size of the largest particle: three vectors, seven floats or words, the axis and
// both extra accumulators.
constexpr size_t kParticleBlockBytesMax = 3 * sizeof(Vector3f) + 5 * sizeof(float) + sizeof(ColorRGBA32) +
                                          sizeof(uint32_t) + sizeof(Vector3f) + ParticleBuffer::kMaxExtraArrays * sizeof(float);
static_assert(kParticleBlockBytesMax == 84, "a particle with every optional array takes 84 bytes of block");

/*
 * Keeps the particles of one system as parallel arrays, so that index i means the same particle in
 * each array in use. Resize, Swap and Copy therefore move through the arrays together; one left
 * out would pair a particle with another's data. Axis, angular velocity and the extra accumulators
 * are optional: flags and extraCount say whether they take part, and the methods that switch them
 * on also size and fill them for the current particles. BlockBytesFor and BindToBlock can instead
 * lay the arrays over one block of memory supplied by the caller.
 */
#include "Runtime/Particles/ParticleSystemBuffer.h"

#include <algorithm>
#include <utility>

namespace
{
template<class T>
void SwapElements(dynamic_array<T>& array, size_t i, size_t j)
{
    std::swap(array[i], array[j]);
}

// An empty source array is skipped, so an optional array that only the destination carries keeps
// its old elements at those places. The destination must already reach at + from.size(), since
// nothing here grows it.
template<class T>
void CopyElements(dynamic_array<T>& to, const dynamic_array<T>& from, size_t at)
{
    if (!from.empty())
        std::copy(from.begin(), from.end(), to.begin() + at);
}

// Hands the array n elements at cursor and moves the cursor past them.
template<class T>
void Bind(dynamic_array<T>& array, uint8_t*& cursor, size_t count)
{
    T* first = reinterpret_cast<T*>(cursor);
    array.assign_external(first, first + count);
    cursor += count * sizeof(T);
}
} // namespace

ParticleBuffer::ParticleBuffer()
    : position(kMemDynamicArray), velocity(kMemDynamicArray), animatedVelocity(kMemDynamicArray), axis(kMemDynamicArray),
      rotation(kMemDynamicArray), angularVelocity(kMemDynamicArray), size(kMemDynamicArray), color(kMemDynamicArray),
      randomSeed(kMemDynamicArray), lifetime(kMemDynamicArray), startLifetime(kMemDynamicArray),
      extra{dynamic_array<float>(kMemDynamicArray), dynamic_array<float>(kMemDynamicArray)}, hasAxis(false),
      hasAngularVelocity(false), extraCount(0)
{
}

void ParticleBuffer::Resize(size_t count)
{
    position.resize(count);
    velocity.resize(count);
    animatedVelocity.resize(count);
    if (hasAxis)
        axis.resize(count);
    rotation.resize(count);
    if (hasAngularVelocity)
        angularVelocity.resize(count);
    size.resize(count);
    color.resize(count);
    randomSeed.resize(count);
    lifetime.resize(count);
    startLifetime.resize(count);
    for (int e = 0; e < extraCount; ++e)
        extra[e].resize(count);
}

void ParticleBuffer::Swap(size_t i, size_t j)
{
    SwapElements(position, i, j);
    SwapElements(velocity, i, j);
    SwapElements(animatedVelocity, i, j);
    if (hasAxis)
        SwapElements(axis, i, j);
    SwapElements(rotation, i, j);
    if (hasAngularVelocity)
        SwapElements(angularVelocity, i, j);
    SwapElements(size, i, j);
    SwapElements(color, i, j);
    SwapElements(randomSeed, i, j);
    SwapElements(lifetime, i, j);
    SwapElements(startLifetime, i, j);
    for (int e = 0; e < extraCount; ++e)
        SwapElements(extra[e], i, j);
}

void ParticleBuffer::Copy(size_t i, size_t j)
{
    position[i] = position[j];
    velocity[i] = velocity[j];
    animatedVelocity[i] = animatedVelocity[j];
    if (hasAxis)
        axis[i] = axis[j];
    rotation[i] = rotation[j];
    if (hasAngularVelocity)
        angularVelocity[i] = angularVelocity[j];
    size[i] = size[j];
    color[i] = color[j];
    randomSeed[i] = randomSeed[j];
    lifetime[i] = lifetime[j];
    startLifetime[i] = startLifetime[j];
    for (int e = 0; e < extraCount; ++e)
        extra[e][i] = extra[e][j];
}

void ParticleBuffer::CopyFrom(const ParticleBuffer& source, size_t at, bool withAxis, bool withExtra)
{
    if (source.GetCount() == 0)
        return;
    CopyElements(position, source.position, at);
    CopyElements(velocity, source.velocity, at);
    CopyElements(animatedVelocity, source.animatedVelocity, at);
    CopyElements(rotation, source.rotation, at);
    if (hasAngularVelocity)
        CopyElements(angularVelocity, source.angularVelocity, at);
    CopyElements(size, source.size, at);
    CopyElements(color, source.color, at);
    CopyElements(randomSeed, source.randomSeed, at);
    CopyElements(lifetime, source.lifetime, at);
    CopyElements(startLifetime, source.startLifetime, at);
    // withAxis is the caller's word that this buffer's axis array has been sized; hasAxis is not
    // consulted here.
    if (withAxis)
        CopyElements(axis, source.axis, at);
    if (withExtra)
        for (int e = 0; e < extraCount; ++e)
            CopyElements(extra[e], source.extra[e], at);
}

size_t ParticleBuffer::BlockBytesFor(size_t count) const
{
    // The sum starts from all five float arrays and takes angular velocity back out when it is
    // off. Without options a particle needs 36 + 20 + 4 + 4 - 4 = 60 bytes, so 100 particles need
    // 6000.
    size_t perParticle = 3 * sizeof(Vector3f) + 5 * sizeof(float) + sizeof(ColorRGBA32) + sizeof(uint32_t) +
                         size_t(extraCount) * sizeof(float);
    if (!hasAngularVelocity)
        perParticle -= sizeof(float);
    if (hasAxis)
        perParticle += sizeof(Vector3f);
    return perParticle * count;
}

void ParticleBuffer::BindToBlock(void* block, size_t count)
{
    // Slices follow each other without padding, so their total has to match BlockBytesFor; an
    // array bound here must be counted there too.
    uint8_t* cursor = static_cast<uint8_t*>(block);
    Bind(position, cursor, count);
    Bind(velocity, cursor, count);
    Bind(animatedVelocity, cursor, count);
    Bind(rotation, cursor, count);
    if (hasAngularVelocity)
        Bind(angularVelocity, cursor, count);
    Bind(size, cursor, count);
    Bind(color, cursor, count);
    Bind(randomSeed, cursor, count);
    Bind(lifetime, cursor, count);
    Bind(startLifetime, cursor, count);
    if (hasAxis)
        Bind(axis, cursor, count);
    for (int e = 0; e < extraCount; ++e)
        Bind(extra[e], cursor, count);
}

void ParticleBuffer::EnableAxis()
{
    hasAxis = true;
    // assign overwrites what is there, so enabling again resets each particle's axis to (0, 1, 0).
    axis.assign(GetCount(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleBuffer::EnableAngularVelocity()
{
    hasAngularVelocity = true;
    angularVelocity.assign(GetCount(), 0.0f);
}

void ParticleBuffer::SetExtraArrayCount(int count)
{
    // Requests outside 0 to kMaxExtraArrays are clamped, so 5 becomes 2.
    count = std::max(0, std::min(count, int(kMaxExtraArrays)));
    // Only newly used arrays are zeroed; those already in use keep their accumulated values.
    // Lowering the count leaves a dropped array's contents alone, and raising it again clears them
    // here.
    for (int e = extraCount; e < count; ++e)
        ResizeZeroed(extra[e], GetCount());
    extraCount = count;
}

void ParticleBuffer::ResizeZeroed(dynamic_array<float>& array, size_t count)
{
    array.assign(count, 0.0f);
}

/*
 * Bakes a matrix into mesh vertices by one of two routes. PickKernel inspects the source pointers
 * and strides and gives a table index when a strided kernel can read them, and a negative value
 * sends the vertices through the slower per-channel loop instead. Both routes are given the same
 * destination, and the returned size is computed from the present channels alone, whichever route
 * ran.
 */
#include "Runtime/GfxDevice/TransformVertices.h"

#include <cmath>
#include <cstring>

#include "Runtime/Utilities/TransformVerticesStrided.h"

namespace
{
enum
{
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kTexCoord0 = 3,
    kTexCoord1 = 4,
    kTangent = 5
};

// The kernel table entry for these sources, or -1 when they are not one contiguous single-stream run.
int PickKernel(const uint8_t* const s[kVertexChannelCount], const int strides[kVertexChannelCount], bool multiStream)
{
    if (multiStream || !s[kPosition])
        return -1;
    if (s[kColor] && s[kTexCoord1] && !s[kTexCoord0])
        return -1;
    // The group chosen for a tangent below also covers a normal, so a tangent alone has no kernel.
    if (s[kTangent] && !s[kNormal])
        return -1;
    // A kernel receives only the position's stride, so every present channel must advance by the
    // same amount.
    const int stride = strides[kPosition];
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (s[c] && strides[c] != stride)
            return -1;
    // The kernels read the normal right after the position and the extra bytes as one run.
    if (s[kNormal] && s[kNormal] != s[kPosition] + 12)
        return -1;
    // Walks colour and both texture coordinates and requires each present one to start where the
    // previous ended. Colour at byte 24, then coordinates at 28 and 36, gives one run of 4 + 8 + 8
    // = 20 extra bytes; a gap before either coordinate refuses the kernel.
    const uint8_t* runEnd = nullptr;
    int extra = 0;
    for (int c = kColor; c <= kTexCoord1; ++c)
    {
        if (!s[c])
            continue;
        if (runEnd && s[c] != runEnd)
            return -1;
        const int size = c == kColor ? 4 : 8;
        runEnd = s[c] + size;
        extra += size;
    }
    const int group = s[kTangent] ? kTransformVerticesGroupPositionNormalTangent
                      : s[kNormal] ? kTransformVerticesGroupPositionNormal
                                   : kTransformVerticesGroupPosition;
    return GetTransformVerticesStridedIndex(group, extra);
}

void TransformGeneric(const uint8_t* const s[kVertexChannelCount], const int strides[kVertexChannelCount],
                      const Matrix4x4f& matrix, uint32_t vertexCount, uint8_t* out)
{
    // Only the first axis is measured, so the factor removes a uniform scale: an axis of length 2
    // gives k = 0.5. A near-zero axis keeps k at 1 and avoids dividing by zero.
    const float axisLength = Magnitude(matrix.GetAxisX());
    const float k = axisLength > 1e-6f ? 1.0f / axisLength : 1.0f;
    for (uint32_t v = 0; v < vertexCount; ++v)
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if (!s[c])
                continue;
            const uint8_t* source = s[c] + size_t(v) * size_t(strides[c]);
            float value[4];
            if (c == kPosition)
            {
                std::memcpy(value, source, 12);
                const Vector3f p = matrix.MultiplyPoint3(Vector3f(value[0], value[1], value[2]));
                std::memcpy(out, &p.x, 12);
            }
            else if (c == kNormal || c == kTangent)
            {
                const size_t bytes = c == kNormal ? 12 : 16;
                std::memcpy(value, source, bytes);
                const Vector3f d = matrix.MultiplyVector3(Vector3f(value[0], value[1], value[2])) * k;
                // Only x, y and z are replaced, so a tangent's w is written out as it was read.
                value[0] = d.x, value[1] = d.y, value[2] = d.z;
                std::memcpy(out, value, bytes);
            }
            else
                std::memcpy(out, source, size_t(kDynamicChannelSizes[c]));
            out += kDynamicChannelSizes[c];
        }
}
} // namespace

size_t TransformVertices(const uint8_t* const sources[kVertexChannelCount], const int strides[kVertexChannelCount],
                         const Matrix4x4f& matrix, uint32_t vertexCount, bool multiStream, uint8_t* destination)
{
    int stride = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (sources[c])
            stride += kDynamicChannelSizes[c];
    if (vertexCount == 0)
        return 0;
    const int kernel = PickKernel(sources, strides, multiStream);
    if (kernel < 0)
    {
        TransformGeneric(sources, strides, matrix, vertexCount, destination);
        return size_t(stride) * vertexCount;
    }
    // The first present channel is the start of the whole extra run, since PickKernel has proved
    // the channels contiguous. It is null when none of the three is present.
    const uint8_t* extra = sources[kColor] ? sources[kColor] : sources[kTexCoord0] ? sources[kTexCoord0] : sources[kTexCoord1];
    const uint8_t* end = sources[kPosition] + size_t(vertexCount) * size_t(strides[kPosition]);
    TransformVerticesStridedTable[kernel](sources[kPosition], end, extra, matrix, destination, strides[kPosition],
                                          sources[kTangent]);
    return size_t(stride) * vertexCount;
}

/*
 * Gathers separately strided source channels into one tightly packed vertex run, applying the
 * matrix on the way. The outer loop runs over vertices and the inner one over channels in index
 * order, so the output is interleaved and a single write cursor is enough; its final distance from
 * the start is the result. The destination must hold vertexCount times the stride that
 * GetDynamicVertexStride gives for the same mask.
 */
#include "Runtime/GfxDevice/TransformAndCopyVertices.h"

#include <cstring>

size_t TransformAndCopyVertices(const uint8_t* const sources[kVertexChannelCount],
                                const int strides[kVertexChannelCount], uint32_t channelMask,
                                const Matrix4x4f& matrix, int vertexCount, uint8_t* destination)
{
    uint8_t* out = destination;
    for (int vertex = 0; vertex < vertexCount; ++vertex)
    {
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
        {
            if ((channelMask & (1u << channel)) == 0)
                continue;
            // Each channel steps by its own stride, so the sources may lie in different streams.
            const uint8_t* source = sources[channel] + static_cast<size_t>(vertex) * strides[channel];
            float value[4];
            switch (channel)
            {
            case 0: // position
            {
                std::memcpy(value, source, 12);
                const Vector3f p = matrix.MultiplyPoint3(Vector3f(value[0], value[1], value[2]));
                const float written[3] = {p.x, p.y, p.z};
                std::memcpy(out, written, 12);
                break;
            }
            case 1: // normal
            case 5: // tangent
            {
                const int bytes = channel == 1 ? 12 : 16;
                std::memcpy(value, source, bytes);
                const Vector3f v = matrix.MultiplyVector3(Vector3f(value[0], value[1], value[2]));
                const float written[4] = {v.x, v.y, v.z, value[3]};
                std::memcpy(out, written, bytes);
                break;
            }
            default:
                std::memcpy(out, source, kDynamicChannelSizes[channel]);
                break;
            }
            out += kDynamicChannelSizes[channel];
        }
    }
    return static_cast<size_t>(out - destination);
}

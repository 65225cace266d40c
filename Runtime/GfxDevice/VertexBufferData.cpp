/*
 * Holds the channel sizes of the packed dynamic vertex and the topology arithmetic for draws and
 * their statistics. Quads have no GL mode in the table, so their indices are rewritten as
 * triangles before they are drawn.
 */
#include "Runtime/GfxDevice/VertexBufferData.h"

#include <algorithm>

namespace
{
enum : uint32_t
{
    kGLTriangles = 0x0004,
    kGLTriangleStrip = 0x0005,
    kGLLines = 0x0001,
    kGLLineStrip = 0x0003,
    kGLPoints = 0x0000
};
} // namespace

const int kDynamicChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
const int kDynamicChannelComponents[kVertexChannelCount] = {3, 3, 4, 2, 2, 4};

// Bits 0, 1 and 3 give 12 + 12 + 8 = 32 bytes.
int GetDynamicVertexStride(uint32_t channelMask)
{
    int stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += kDynamicChannelSizes[channel];
    return stride;
}

int GetPrimitiveCount(int indexCount, int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return indexCount / 3;
    case kPrimitiveTriangleStripDeprecated:
        return std::max(indexCount - 2, 0);
    case kPrimitiveQuads:
        // Dividing first drops an incomplete quad: 7 indices give 7 / 4 * 2 = 2 triangles.
        return indexCount / 4 * 2;
    case kPrimitiveLines:
        return indexCount / 2;
    case kPrimitiveLineStrip:
        return std::max(indexCount - 1, 0);
    case kPrimitivePoints:
        return indexCount;
    default:
        return 0;
    }
}

uint32_t GetGLPrimitiveMode(int topology)
{
    static const uint32_t kModes[kPrimitiveTypeCount] = {kGLTriangles, kGLTriangleStrip, kGLTriangles,
                                                         kGLLines,     kGLLineStrip,     kGLPoints};
    return topology >= 0 && topology < kPrimitiveTypeCount ? kModes[topology] : kGLTriangles;
}

// The destination needs room for indexCount / 4 * 6 indices and must not overlap the source,
// because the first quad's six outputs would overwrite the second quad's first two inputs.
int ConvertQuadsToTriangles(const uint16_t* source, int indexCount, uint16_t* destination)
{
    const int quads = indexCount / 4;
    for (int quad = 0; quad < quads; ++quad)
    {
        const uint16_t* q = source + quad * 4;
        uint16_t* t = destination + quad * 6;
        t[0] = q[0];
        t[1] = q[1];
        t[2] = q[2];
        t[3] = q[0];
        t[4] = q[2];
        t[5] = q[3];
    }
    return quads * 6;
}

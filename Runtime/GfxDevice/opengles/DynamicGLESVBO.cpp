/*
 * Lends out client memory for short-lived geometry and draws it through client arrays. A caller
 * takes a chunk with GetChunk, fills it, hands back the counts really used with ReleaseChunk, then
 * calls DrawChunk. The channel mask carries the state between these steps: a failed or empty chunk
 * clears it, and DrawChunk then does nothing.
 */
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/GLESVBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

DynamicGLESVBO::DynamicGLESVBO() = default;

DynamicGLESVBO::~DynamicGLESVBO()
{
    if (m_QuadIndices != nullptr)
        MIREL_FREE(kMemDynamicGeometry, m_QuadIndices);
}

bool DynamicGLESVBO::FailChunk()
{
    // The caller skips its draw and releases nothing: the buffer must not stay locked.
    m_Locked = false;
    m_ChannelMask = 0;
    return false;
}

bool DynamicGLESVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                              void** outVertices, void** outIndices)
{
    MIREL_ASSERT(!m_Locked);
    m_Locked = true;
    m_ChannelMask = channelMask;
    m_RenderMode = renderMode;
    m_Stride = static_cast<uint32_t>(GetDynamicVertexStride(channelMask));
    // A vertex limit of zero still reserves room for eight vertices.
    size_t vertexBytes = static_cast<size_t>(m_Stride) * (maxVertices != 0 ? maxVertices : 8);
    // Channel sizes are multiples of 4, so the remainder can only be 4 and one addition reaches a
    // multiple of 8: three 12-byte vertices take 36 bytes, rounded up to 40.
    if (vertexBytes % 8 != 0)
        vertexBytes += 4;
    if (outIndices != nullptr)
        *outIndices = nullptr;
    *outVertices = m_Vertices.Reserve(vertexBytes);
    if (*outVertices == nullptr)
        return FailChunk();
    // Other render modes get no index memory, and the caller's index pointer stays null as set
    // above.
    if (maxIndices != 0 && (renderMode == kDrawIndexedTriangles || renderMode == kDrawIndexedTriangleStrip))
    {
        void* indices = m_Indices.Reserve(static_cast<size_t>(maxIndices) * 2);
        if (indices == nullptr)
            return FailChunk();
        if (outIndices != nullptr)
            *outIndices = indices;
    }
    return true;
}

void DynamicGLESVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    MIREL_ASSERT(m_Locked);
    m_Locked = false;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    const bool indexed = m_RenderMode == kDrawIndexedTriangles || m_RenderMode == kDrawIndexedTriangleStrip;
    // The index count matters only for the two indexed modes; strips and quads are judged by their
    // vertices alone.
    if (vertexCount == 0 || (indexed && indexCount == 0))
    {
        m_ChannelMask = 0;
        return;
    }
    // Turns the mask into the address of each channel in the first vertex. With position, colour
    // and the first texture coordinate present, they start at bytes 0, 12 and 16; absent channels
    // get null.
    size_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((m_ChannelMask & (1u << channel)) == 0)
        {
            m_ChannelAddresses[channel] = nullptr;
            continue;
        }
        m_ChannelAddresses[channel] = m_Vertices.GetData() + offset;
        offset += static_cast<size_t>(kDynamicChannelSizes[channel]);
    }
}

// Drawing leaves the mask, counts and addresses untouched, so the same chunk can be drawn again
// with other channel assigns until the next GetChunk.
void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels)
{
    if (m_ChannelMask == 0)
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    GLESFunctions& gl = GLES2();
    // With a buffer bound, GL would read the channel addresses as offsets into it.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    int strides[kVertexChannelCount];
    uint32_t types[kVertexChannelCount];
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        strides[channel] = static_cast<int>(m_Stride);
        types[channel] = channel == kShaderChannelColor ? GL_UNSIGNED_BYTE : GL_FLOAT;
    }
    // The last argument is the complement of the mask within the six channel bits: 001001 becomes
    // 110110, which keeps absent channels from being enabled.
    SetupClientArraysGLES(channels, m_ChannelAddresses, strides, kDynamicChannelComponents, types,
                          ~m_ChannelMask & ((1u << kVertexChannelCount) - 1));
    device.BeforeDrawCall(false);
    const int vertices = static_cast<int>(m_VertexCount);
    const int indices = static_cast<int>(m_IndexCount);
    int primitives = 0;
    const int64_t start = GetGfxTicks();
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        gl.glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, m_Indices.GetData());
        primitives = indices / 3;
        break;
    case kDrawTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        primitives = std::max(vertices - 2, 0);
        break;
    case kDrawQuads:
    {
        if (m_QuadIndices == nullptr)
        {
            m_QuadIndices = static_cast<uint16_t*>(
                MIREL_MALLOC(kMemDynamicGeometry, static_cast<size_t>(kQuadCount) * 6 * sizeof(uint16_t)));
            static const uint16_t kPattern[6] = {1, 2, 0, 2, 3, 0};
            // Quad 1 becomes 5, 6, 4, 6, 7, 4. The table's highest index is 16380 * 4 - 1 = 65519,
            // which still fits in 16 bits.
            for (int quad = 0; quad < kQuadCount; ++quad)
                for (int i = 0; i < 6; ++i)
                    m_QuadIndices[quad * 6 + i] = static_cast<uint16_t>(kPattern[i] + quad * 4);
        }
        // More quads than the shared table holds would read past it: those are left out.
        const int quadVertices = std::min(vertices, static_cast<int>(kQuadCount) * 4);
        if (quadVertices < vertices)
            ErrorString(Format("DynamicGLESVBO::DrawChunk: %d quad vertices exceed the %d quads of the index table",
                               vertices, kQuadCount));
        // Four vertices make six indices, so 8 vertices draw 8 / 2 * 3 = 12 indices, or 8 / 2 = 4
        // triangles.
        gl.glDrawElements(GL_TRIANGLES, quadVertices / 2 * 3, GL_UNSIGNED_SHORT, m_QuadIndices);
        primitives = quadVertices / 2;
        break;
    }
    case kDrawIndexedTriangleStrip:
        gl.glDrawElements(GL_TRIANGLE_STRIP, indices, GL_UNSIGNED_SHORT, m_Indices.GetData());
        primitives = std::max(indices - 2, 0);
        break;
    default:
        break;
    }
    device.GetFrameStats().AddDrawCall(primitives, vertices, GetGfxTicks() - start);
}

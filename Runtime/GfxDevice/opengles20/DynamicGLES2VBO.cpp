/*
 * Lends out memory for interleaved vertices and 16-bit indices, then draws what was written. A
 * chunk goes through GetChunk, ReleaseChunk and DrawChunk in that order: the first picks client
 * memory or a ring, the second uploads the used part and works out where each channel starts, the
 * third binds and draws. A zero m_ChannelMask means there is nothing to draw, and failed, empty or
 * discarded chunks all end up that way. Scratch writes borrow the same memory without touching the
 * chunk's state.
 */
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/DynamicBufferRingGLES20.h"
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Slots of m_Rings. With a single mapped buffer only the two small slots are filled and the large
// ones stay null.
enum
{
    kSmallVertexRing = 0,
    kLargeVertexRing = 1,
    kSmallIndexRing = 2,
    kLargeIndexRing = 3
};

// Rounds up to a multiple of 1024: 2400 becomes 3072, while 3072 stays as it is.
size_t RoundUpTo1024(size_t bytes)
{
    return (bytes + 1023) & ~static_cast<size_t>(1023);
}
} // namespace

DynamicGLES2VBO::DynamicGLES2VBO()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_ClientArrays = caps.useClientArraysForDynamicGeometry;
    m_SingleMapped = caps.useSingleMappedDynamicBuffer;
    if (m_SingleMapped)
    {
        m_Rings[kSmallVertexRing].reset(new DynamicBufferRingGLES20(GL_ARRAY_BUFFER, 1, 32768, true));
        m_Rings[kSmallIndexRing].reset(new DynamicBufferRingGLES20(GL_ELEMENT_ARRAY_BUFFER, 1, 8096, true));
    }
    else
    {
        m_Rings[kSmallVertexRing].reset(new DynamicBufferRingGLES20(GL_ARRAY_BUFFER, 32, 8096, false));
        m_Rings[kSmallIndexRing].reset(new DynamicBufferRingGLES20(GL_ELEMENT_ARRAY_BUFFER, 16, 4096, false));
        m_Rings[kLargeVertexRing].reset(new DynamicBufferRingGLES20(GL_ARRAY_BUFFER, 32, 32768, false));
        m_Rings[kLargeIndexRing].reset(new DynamicBufferRingGLES20(GL_ELEMENT_ARRAY_BUFFER, 32, 16384, false));
    }
    // The rings above exist in this mode too, because BeginScratch can be forced to use them.
    if (m_ClientArrays)
    {
        m_ClientVertices.Reserve(8096);
        m_ClientIndices.Reserve(4096);
    }
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    // The rings' own destructors run after this and find their names already zero, so nothing is
    // deleted twice.
    ReleaseGLObjects();
}

bool DynamicGLES2VBO::ChoosesLargeVertexRing(size_t bytes) const
{
    // Must come first: the large ring does not exist in this mode.
    if (m_SingleMapped)
        return false;
    const size_t small = m_Rings[kSmallVertexRing]->GetNextBufferSize();
    const size_t large = m_Rings[kLargeVertexRing]->GetNextBufferSize();
    // Small buffers may grow to twice their size before a request moves on. With fresh buffers of
    // 8096 and 32768 bytes, 15360 stays small and 16384 goes large. Once the next small buffer has
    // grown to 15360, the first test would allow 30720, and the second still sends everything from
    // 16384 up to the large ring.
    return small * 2 < bytes || bytes >= large / 2;
}

DynamicBufferRingGLES20* DynamicGLES2VBO::ChooseVertexRing(size_t bytes) const
{
    return m_Rings[ChoosesLargeVertexRing(bytes) ? kLargeVertexRing : kSmallVertexRing].get();
}

// Same rule as for vertices. Fresh buffers of 4096 and 16384 bytes keep 7168 bytes in the small
// ring and send 8192 to the large one.
DynamicBufferRingGLES20* DynamicGLES2VBO::ChooseIndexRing(size_t bytes) const
{
    if (m_SingleMapped)
        return m_Rings[kSmallIndexRing].get();
    const size_t small = m_Rings[kSmallIndexRing]->GetNextBufferSize();
    const size_t large = m_Rings[kLargeIndexRing]->GetNextBufferSize();
    return m_Rings[small * 2 < bytes || bytes >= large / 2 ? kLargeIndexRing : kSmallIndexRing].get();
}

bool DynamicGLES2VBO::FailChunk()
{
    // The caller skips its draw and releases nothing: the buffer must not stay locked.
    m_Locked = false;
    // Makes a DrawChunk that follows anyway return at once.
    m_ChannelMask = 0;
    return false;
}

bool DynamicGLES2VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                               void** outVertices, void** outIndices)
{
    MIREL_ASSERT(!m_Locked);
    m_Locked = true;
    m_RenderMode = renderMode;
    m_ChannelMask = channelMask;
    m_Stride = static_cast<uint32_t>(GetDynamicVertexStride(channelMask));
    m_VertexRing = m_IndexRing = nullptr;
    m_ChunkIndices = nullptr;
    // A request for zero vertices still reserves room for eight, so the caller gets usable memory.
    const size_t vertexBytes = RoundUpTo1024(static_cast<size_t>(m_Stride) * (maxVertices != 0 ? maxVertices : 8));
    if (outIndices != nullptr)
        *outIndices = nullptr;
    if (m_ClientArrays)
        *outVertices = m_ClientVertices.Reserve(vertexBytes);
    else
    {
        m_VertexRing = ChooseVertexRing(vertexBytes);
        *outVertices = m_VertexRing->BeginWrite(vertexBytes);
    }
    if (*outVertices == nullptr)
    {
        // No write is open on the ring, so it must not be ended later.
        m_VertexRing = nullptr;
        return FailChunk();
    }
    // Quads take their indices from the shared table and plain strips need none, so only the
    // indexed modes reserve index memory.
    if (maxIndices != 0 && (renderMode == kDrawIndexedTriangles || renderMode == kDrawIndexedTriangleStrip))
    {
        const size_t indexBytes = RoundUpTo1024(static_cast<size_t>(maxIndices) * 2);
        void* indices;
        if (m_ClientArrays)
            indices = m_ClientIndices.Reserve(indexBytes);
        else
        {
            m_IndexRing = ChooseIndexRing(indexBytes);
            indices = m_IndexRing->BeginWrite(indexBytes);
        }
        // DrawChunk uses this address only with client arrays; ring indices are read from offset 0
        // of the buffer.
        m_ChunkIndices = static_cast<const uint16_t*>(indices);
        if (outIndices != nullptr)
            *outIndices = indices;
        // An indexed chunk without index memory cannot be drawn, so the whole chunk fails.
        return indices != nullptr ? true : FailChunk();
    }
    return true;
}

void DynamicGLES2VBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    MIREL_ASSERT(m_Locked);
    m_Locked = false;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    // The rings are ended even when the counts are 0, since a mapped buffer has to be unmapped.
    // The minimum of 1 matters because EndWrite takes 0 to mean the whole reserved size.
    if (!m_ClientArrays)
    {
        if (m_VertexRing != nullptr)
            m_VertexRing->EndWrite(std::max<size_t>(static_cast<size_t>(vertexCount) * m_Stride, 1));
        if (m_IndexRing != nullptr)
            m_IndexRing->EndWrite(std::max<size_t>(static_cast<size_t>(indexCount) * 2, 1));
    }
    const bool indexed = m_RenderMode == kDrawIndexedTriangles || m_RenderMode == kDrawIndexedTriangleStrip;
    if (vertexCount == 0 || (indexed && indexCount == 0))
    {
        m_ChannelMask = 0;
        return;
    }
    // With a buffer bound, GL reads attribute pointers as byte offsets, so the base is null;
    // client arrays need real addresses.
    const uint8_t* base = m_ClientArrays ? m_ClientVertices.GetData() : nullptr;
    uintptr_t offset = 0;
    // Present channels are packed in ascending order and absent ones take no space. If the first
    // present channel is 12 bytes, the next present one starts at offset 12.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((m_ChannelMask & (1u << channel)) == 0)
        {
            m_ChannelOffsets[channel] = nullptr;
            continue;
        }
        m_ChannelOffsets[channel] = base + offset;
        offset += static_cast<uintptr_t>(kDynamicChannelSizes[channel]);
    }
}

// Leaves no element buffer bound, so a caller must bind the returned one itself. The 16380 quads
// use 65520 vertices, and the highest index, 65519, still fits in 16 bits.
uint32_t DynamicGLES2VBO::GetQuadIndexBuffer()
{
    if (m_QuadBuffer != 0)
        return m_QuadBuffer;
    dynamic_array<uint16_t> table(kMemTempAlloc);
    table.resize(static_cast<size_t>(kQuadCount) * 6);
    static const uint16_t kPattern[6] = {1, 2, 0, 2, 3, 0};
    // Each quad becomes two triangles over its own four vertices: quad 1 gets 5, 6, 4 and 6, 7, 4.
    for (int quad = 0; quad < kQuadCount; ++quad)
        for (int i = 0; i < 6; ++i)
            table[static_cast<size_t>(quad) * 6 + i] = static_cast<uint16_t>(kPattern[i] + quad * 4);
    GLESFunctions& gl = GLES2();
    gl.glGenBuffers(1, &m_QuadBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(table.size() * 2), table.data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return m_QuadBuffer;
}

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels)
{
    if (m_ChannelMask == 0)
        return;
    GfxDeviceGLES20& device = static_cast<GfxDeviceGLES20&>(GetGfxDevice());
    GLESFunctions& gl = GLES2();
    // Element buffer and attribute bindings belong to the bound vertex array object; switching to
    // object 0 keeps the setup below from altering a recorded one.
    if (gl.glBindVertexArrayOES != nullptr && GetGraphicsCaps().hasVertexArrayObject)
        gl.glBindVertexArrayOES(0);
    const uint32_t vertexBuffer = m_ClientArrays || m_VertexRing == nullptr ? 0 : m_VertexRing->GetLastBuffer();
    // Offsets into a buffer that is not there would be read as client addresses.
    if (!m_ClientArrays && vertexBuffer == 0)
        return;
    uint32_t indexBuffer = 0;
    const void* indices = nullptr;
    // A quad chunk of more quads than the shared table holds draws only the quads it can.
    uint32_t quadVertices = std::min<uint32_t>(m_VertexCount, kQuadCount * 4);
    if (m_RenderMode == kDrawQuads)
    {
        if (quadVertices < m_VertexCount)
            ErrorString(Format("DynamicGLES2VBO::DrawChunk: %u quad vertices exceed the %d quads of the index table",
                               m_VertexCount, kQuadCount));
        indexBuffer = GetQuadIndexBuffer();
    }
    else if (m_ClientArrays)
        indices = m_ChunkIndices;
    else if (m_IndexRing != nullptr)
        indexBuffer = m_IndexRing->GetLastBuffer();

    // Colour counts as bound only if the chunk carries it and the assignment feeds it from that
    // same channel.
    device.SetVertexColorBound((m_ChannelMask & (1u << kShaderChannelColor)) != 0 &&
                               channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);
    // GL attaches the bound array buffer to an attribute when its pointer is set, so this has to
    // precede the attribute setup.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    int strides[kVertexChannelCount];
    uint32_t types[kVertexChannelCount];
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // Vertices are interleaved, so every channel steps by the full vertex size.
        strides[channel] = static_cast<int>(m_Stride);
        types[channel] = channel == kShaderChannelColor ? GL_UNSIGNED_BYTE : GL_FLOAT;
    }
    // The last argument has a bit set for each channel the chunk lacks, cut to the valid channel
    // bits.
    SetupVertexAttributesGLES20(channels, m_ChannelOffsets, strides, kDynamicChannelComponents, types,
                                ~m_ChannelMask & ((1u << kVertexChannelCount) - 1));
    device.BeforeDrawCall(false);

    const int64_t start = GetGfxTicks();
    int primitives = 0;
    const int vertices = static_cast<int>(m_VertexCount);
    const int indexCount = static_cast<int>(m_IndexCount);
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        gl.glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        primitives = indexCount / 3;
        break;
    case kDrawTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        // Each vertex after the second adds a triangle; the clamp keeps one-vertex strips from
        // counting below zero.
        primitives = std::max(vertices - 2, 0);
        break;
    case kDrawQuads:
        // Four vertices give six indices and two triangles, so 8 vertices draw 12 indices and
        // count as 4 primitives. The null pointer is offset 0 in the quad buffer.
        gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadVertices / 2 * 3), GL_UNSIGNED_SHORT, nullptr);
        primitives = static_cast<int>(quadVertices / 2);
        break;
    case kDrawIndexedTriangleStrip:
        gl.glDrawElements(GL_TRIANGLE_STRIP, indexCount, GL_UNSIGNED_SHORT, indices);
        primitives = std::max(indexCount - 2, 0);
        break;
    default:
        break;
    }
    device.GetFrameStats().AddDrawCall(primitives, vertices, GetGfxTicks() - start);
    // Unbinding lets later code pass client addresses without GL taking them for buffer offsets.
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Scratch shares its memory with chunks, so it must not overlap an open chunk in the same ring or
// client block.
void* DynamicGLES2VBO::BeginScratch(uint32_t target, size_t bytes, bool forceRing)
{
    if (m_ClientArrays && !forceRing)
    {
        if (target == GL_ELEMENT_ARRAY_BUFFER)
            return m_ClientIndices.Reserve(bytes);
        return m_ClientVertices.Reserve(bytes);
    }
    // Remembered because the ring choice depends on buffer sizes that can change once data is
    // written.
    m_ScratchRing = target == GL_ELEMENT_ARRAY_BUFFER ? ChooseIndexRing(bytes) : ChooseVertexRing(bytes);
    return m_ScratchRing->BeginWrite(bytes);
}

// Needs the same forceRing value as BeginScratch, or the write is not ended on its ring. A size of
// 0 uploads everything that was requested.
uint32_t DynamicGLES2VBO::EndScratch(size_t bytes, bool forceRing)
{
    if ((m_ClientArrays && !forceRing) || m_ScratchRing == nullptr)
        return 0;
    m_ScratchRing->EndWrite(bytes);
    const uint32_t buffer = m_ScratchRing->GetLastBuffer();
    m_ScratchRing = nullptr;
    return buffer;
}

// 0 works as "not found" because GL never gives that name to a generated vertex array.
uint32_t DynamicGLES2VBO::FindImmediateVertexArray(uint32_t vertexBuffer) const
{
    for (const ImmediateVertexArray& entry : m_ImmediateArrays)
        if (entry.vertexBuffer == vertexBuffer)
            return entry.vertexArray;
    return 0;
}

// Adds without looking for an existing entry, so call it after FindImmediateVertexArray has
// returned 0 for the buffer.
void DynamicGLES2VBO::AddImmediateVertexArray(uint32_t vertexBuffer, uint32_t vertexArray)
{
    m_ImmediateArrays.push_back(ImmediateVertexArray{vertexBuffer, vertexArray});
}

// Forgets the old names without deleting them, since in the new context they could belong to other
// objects. The quad buffer is rebuilt on its next use.
void DynamicGLES2VBO::Recreate()
{
    // The arrays' names died with the context, as the buffers' did.
    m_ImmediateArrays.clear();
    m_QuadBuffer = 0;
    for (std::unique_ptr<DynamicBufferRingGLES20>& ring : m_Rings)
        if (ring)
            ring->CreateBuffers();
    // A chunk released before the loss has no data left in the new buffers.
    m_ChannelMask = 0;
}

void DynamicGLES2VBO::ReleaseGLObjects()
{
    GLESFunctions& gl = GLES2();
    // Without loaded GL entry points there is nothing to call.
    if (gl.glDeleteBuffers == nullptr)
        return;
    if (gl.glDeleteVertexArraysOES != nullptr)
        for (const ImmediateVertexArray& entry : m_ImmediateArrays)
            gl.glDeleteVertexArraysOES(1, &entry.vertexArray);
    m_ImmediateArrays.clear();
    if (m_QuadBuffer != 0)
        gl.glDeleteBuffers(1, &m_QuadBuffer);
    m_QuadBuffer = 0;
    // The ring objects survive, and their next BeginWrite generates new buffers.
    for (std::unique_ptr<DynamicBufferRingGLES20>& ring : m_Rings)
        if (ring)
            ring->DeleteBuffers();
    m_ChannelMask = 0;
}

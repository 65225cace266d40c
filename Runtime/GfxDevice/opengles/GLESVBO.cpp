/*
 * Draws meshes through fixed-function client arrays, from a buffer object or, for dynamic streams,
 * from the CPU copy. Updates refresh that copy first and then upload it or drop the buffer; draws
 * rebuild a lost buffer from it before setting up arrays. The device holds a mask of the enabled
 * arrays, which lets setup switch only what differs, so it must match the GL state after each
 * draw. Vertex array objects cache a finished setup per source mask and are discarded whenever
 * vertex data is updated.
 */
#include "Runtime/GfxDevice/opengles/GLESVBO.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstring>

namespace
{
// The cast is unchecked, so the current device must be a GfxDeviceGLES whenever this is called.
GfxDeviceGLES& Device()
{
    return static_cast<GfxDeviceGLES&>(GetGfxDevice());
}

// One bit per client array. Texture units 0 to 7 occupy bits 5 to 12, so unit 3 is 0x20 << 3 =
// 0x100, and the loops over bit indices stop at 13. Bit 4 belongs to no array.
enum : uint32_t
{
    kArrayVertex = 0x2,
    kArrayColor = 0x4,
    kArrayNormal = 0x8,
    kArrayTexCoord0 = 0x20
};

// Client-array bit of a vertex input (VertexComponent), or 0.
uint32_t ArrayBitOfInput(int input)
{
    if (input == kVertexCompVertex)
        return kArrayVertex;
    if (input == kVertexCompColor)
        return kArrayColor;
    if (input == kVertexCompNormal)
        return kArrayNormal;
    if (input >= kVertexCompTexCoord0 && input <= kVertexCompTexCoord7)
        return kArrayTexCoord0 << (input - kVertexCompTexCoord0);
    return 0;
}


// Expects exactly one assigned bit, because the unit search ends only on a match. For a texture
// array it leaves that unit as the active client unit, which the caller has to reset.
void SwitchArray(uint32_t bit, bool enable)
{
    GLESFunctions& gl = GLES2();
    GLenum array = GL_TEXTURE_COORD_ARRAY;
    if (bit == kArrayVertex)
        array = GL_VERTEX_ARRAY;
    else if (bit == kArrayColor)
        array = GL_COLOR_ARRAY;
    else if (bit == kArrayNormal)
        array = GL_NORMAL_ARRAY;
    else
    {
        int unit = 0;
        while ((kArrayTexCoord0 << unit) != bit)
            ++unit;
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
    }
    if (enable)
        gl.glEnableClientState(array);
    else
        gl.glDisableClientState(array);
}
} // namespace

// Works in three passes: collect the wanted arrays and the channel feeding each, switch those
// whose state differs, then set the pointers. The caller binds the vertex buffer, or none,
// beforehand, because GL ties each pointer to the buffer bound when it is set.
void SetupClientArraysGLES(const ChannelAssigns& channels, const uint8_t* const pointers[kVertexChannelCount],
                           const int strides[kVertexChannelCount], const int components[kVertexChannelCount],
                           const uint32_t types[kVertexChannelCount], uint32_t missingChannels)
{
    GfxDeviceGLES& device = Device();
    GLESFunctions& gl = GLES2();
    // The upper limit of 8 keeps every texture bit inside the 13 entries of sourceOfBit.
    const int units = std::min(std::max(GetGraphicsCaps().maxTexUnits, 1), 8);
    uint32_t wanted = 0;
    int sourceOfBit[13];
    std::fill(sourceOfBit, sourceOfBit + 13, -1);
    for (int input = 0; input < ChannelAssigns::kInputCount; ++input)
    {
        const int source = channels.GetSourceForTarget(input);
        const uint32_t bit = ArrayBitOfInput(input);
        // An input without a source, or whose channel is missing or has no type, stays out of the
        // wanted mask, so its array gets switched off.
        if (bit == 0 || source < 0 || source >= kVertexChannelCount || (missingChannels & (1u << source)) != 0 ||
            types[source] == 0)
            continue;
        const int unit = input - kVertexCompTexCoord0;
        if (bit >= kArrayTexCoord0 && (unit >= units || (unit >= 2 && units <= 2)))
            continue;
        wanted |= bit;
        for (int index = 0; index < 13; ++index)
            if (bit == (1u << index))
                sourceOfBit[index] = source;
    }
    // Texture-coordinate generation: positions or normals reach the unit as texture coordinates.
    const uint32_t used = channels.GetSourceMask() & ~missingChannels;
    for (int unit = 0; unit < units; ++unit)
    {
        // Position takes precedence over normal, and either replaces a texture-coordinate channel
        // already recorded for this unit.
        int source = -1;
        if (device.IsPositionRequiredForTexGen(unit) && (used & (1u << kShaderChannelVertex)))
            source = kShaderChannelVertex;
        else if (device.IsNormalRequiredForTexGen(unit) && (used & (1u << kShaderChannelNormal)))
            source = kShaderChannelNormal;
        if (source < 0)
            continue;
        wanted |= kArrayTexCoord0 << unit;
        sourceOfBit[5 + unit] = source + 100; // marks a three-component texgen feed
    }

    // The exclusive or leaves just the arrays that change: with 0x22 enabled and 0x26 wanted, only
    // the colour bit 0x04 is switched.
    const uint32_t enabled = device.GetClientArrayMask();
    for (int index = 1; index < 13; ++index)
    {
        const uint32_t bit = 1u << index;
        if (index == 4 || ((wanted ^ enabled) & bit) == 0)
            continue;
        SwitchArray(bit, (wanted & bit) != 0);
    }
    // Pointers are set again even for arrays that were already on, since the buffer or layout may
    // differ. A wanted bit has its source recorded wherever the bit is set, so the lookup never
    // meets the initial -1.
    for (int index = 1; index < 13; ++index)
    {
        const uint32_t bit = 1u << index;
        if ((wanted & bit) == 0)
            continue;
        const bool texgen = sourceOfBit[index] >= 100;
        const int source = texgen ? sourceOfBit[index] - 100 : sourceOfBit[index];
        const void* pointer = pointers[source];
        if (bit == kArrayVertex)
            gl.glVertexPointer(components[source], types[source], strides[source], pointer);
        else if (bit == kArrayColor)
            gl.glColorPointer(4, types[source], strides[source], pointer);
        else if (bit == kArrayNormal)
            gl.glNormalPointer(types[source], strides[source], pointer);
        else
        {
            // The texture pointer applies to the active client unit, so the unit has to be
            // selected first.
            gl.glClientActiveTexture(GL_TEXTURE0 + (index - 5));
            gl.glTexCoordPointer(texgen ? 3 : components[source], types[source], strides[source], pointer);
        }
    }
    gl.glClientActiveTexture(GL_TEXTURE0);
    // The next call compares against this mask, and a stale value would leave arrays wrongly on or
    // off.
    device.SetClientArrayMask(wanted);
}

void DrawVertexArrayGLES(const BufferedVBO& vbo, uint32_t vertexBuffer, const ChannelAssigns& channels,
                         const uint16_t* indices, int count, int topology, int vertexCount, GLESVBO::VAOCache* vaoCache)
{
    GfxDeviceGLES& device = Device();
    GLESFunctions& gl = GLES2();
    const uint32_t missing = channels.GetSourceMask() & ~vbo.GetStreamChannelMask();
    const uint32_t savedMask = device.GetClientArrayMask();
    bool usesVAO = false;
    bool record = true;
    // Vertex array objects are used only for data in a buffer object. Position texgen rules them
    // out because it changes which arrays are needed, and the source mask used as cache key does
    // not show that.
    if (GetGraphicsCaps().hasVertexArrayObject && gl.glBindVertexArrayOES != nullptr && vertexBuffer != 0 &&
        vaoCache != nullptr && !device.IsPositionRequiredForTexGenAny())
    {
        // The key also says nothing of which input a source feeds, so assigns that are not
        // directly wired, and normal texgen, take the uncached route.
        if (channels.IsDirectlyWired() && !device.IsNormalRequiredForTexGenAny())
        {
            usesVAO = true;
            auto found = vaoCache->find(channels.GetSourceMask());
            if (found != vaoCache->end())
            {
                gl.glBindVertexArrayOES(found->second);
                record = false;
            }
            else
            {
                gl.glBindVertexArrayOES(0);
                GLuint vao = 0;
                gl.glGenVertexArraysOES(1, &vao);
                vaoCache->emplace(channels.GetSourceMask(), vao);
                // A new vertex array object starts with its arrays disabled. Clearing the mask
                // makes the setup below enable each wanted array inside it.
                device.SetClientArrayMask(0);
                gl.glBindVertexArrayOES(vao);
            }
        }
        else
            gl.glBindVertexArrayOES(0);
    }
    // On a cache hit the bound object already holds the arrays and their buffer, so the setup is
    // skipped.
    if (record)
    {
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        VertexArrays arrays;
        vbo.GetVertexArrays(vertexBuffer != 0, arrays);
        SetupClientArraysGLES(channels, arrays.pointers, arrays.strides, arrays.components, arrays.types, missing);
    }
    device.BeforeDrawCall(false);
    const int64_t start = GetGfxTicks();
    gl.glDrawElements(GetGLPrimitiveMode(topology), count, GL_UNSIGNED_SHORT, indices);
    // GetGLPrimitiveMode draws quads as triangles, so their indices are counted that way too: 12
    // indices are 4 triangles, where the quad formula would give 6.
    const int primitives = GetPrimitiveCount(count, topology == kPrimitiveQuads ? kPrimitiveTriangles : topology);
    device.GetFrameStats().AddDrawCall(primitives, vertexCount, GetGfxTicks() - start);
    if (usesVAO)
    {
        // Unbinding brings back the default arrays, which the recording did not touch, so the mask
        // saved at the start describes them again.
        gl.glBindVertexArrayOES(0);
        device.SetClientArrayMask(savedMask);
    }
}

GLESVBO::GLESVBO() = default;

GLESVBO::~GLESVBO()
{
    ReleaseGLObjects();
}

// Dynamic streams are drawn from the CPU copy, except on Adreno, where they go through a buffer
// object like static ones.
bool GLESVBO::KeepsDataInClientMemory() const
{
    return HasDynamicStream() && !GetGraphicsCaps().isAdreno;
}

// Sends the whole CPU copy and reuses an existing buffer name. Unbinding afterwards keeps later
// client pointers from being read as buffer offsets.
void GLESVBO::UploadToBuffer()
{
    GLESFunctions& gl = GLES2();
    if (m_VertexBuffer == 0)
        gl.glGenBuffers(1, &m_VertexBuffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    gl.glBufferData(GL_ARRAY_BUFFER, m_UsedSize, m_Copy, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    GfxDeviceStats::DrawStats& stats = GetGfxDevice().GetFrameStats().GetDraw();
    ++stats.vertexBufferUploads;
    stats.vertexBufferUploadBytes += m_UsedSize;
}

void GLESVBO::UpdateVertexData(const VertexBufferData& data)
{
    CopyVertexData(data, 0xFFu);
    // The streams must be stored before KeepsDataInClientMemory is asked, as it looks at their
    // channel masks.
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    std::memcpy(m_UploadedChannels, data.channels, sizeof(m_UploadedChannels));
    if (KeepsDataInClientMemory())
    {
        // A buffer can remain from an earlier update made while the streams were static.
        if (m_VertexBuffer != 0)
            GLES2().glDeleteBuffers(1, &m_VertexBuffer);
        m_VertexBuffer = 0;
    }
    else
        UploadToBuffer();
    // Cached vertex array objects recorded the previous layout and possibly a deleted buffer.
    ClearVAOCache(true);
}

void GLESVBO::UpdateIndexData(const IndexBufferData& data)
{
    // Null indices or a negative count leave the buffer empty, and DrawVBO then returns at once.
    const int count = data.indices != nullptr ? std::max(data.count, 0) : 0;
    m_Indices.assign(data.indices, data.indices + count);
}

void GLESVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                      uint32_t, uint32_t vertexCount)
{
    if (m_Indices.empty())
        return;
    // Indices take two bytes each: firstIndexByte 12 with 6 indices covers entries 6 to 11 and
    // needs a size of at least 12.
    if (firstIndexByte / 2 + indexCount > m_Indices.size())
    {
        ErrorString(Format("GLESVBO::DrawVBO: indices %u-%u are past the %u indices of the buffer", firstIndexByte / 2,
                           firstIndexByte / 2 + indexCount, static_cast<unsigned>(m_Indices.size())));
        return;
    }
    if (IsVertexBufferLost())
        Recreate();
    const uint16_t* first = m_Indices.data() + firstIndexByte / 2;
    if (topology == kPrimitiveQuads)
    {
        // The converted indices are needed only until the draw call returns. Ten source indices
        // hold two whole quads and make 12.
        dynamic_array<uint16_t> triangles(kMemTempAlloc);
        triangles.resize(indexCount / 4 * 6);
        const int count = ConvertQuadsToTriangles(first, static_cast<int>(indexCount), triangles.data());
        DrawVertexArrayGLES(*this, m_VertexBuffer, channels, triangles.data(), count, kPrimitiveTriangles,
                            static_cast<int>(vertexCount), &m_VAOs);
        return;
    }
    DrawVertexArrayGLES(*this, m_VertexBuffer, channels, first, static_cast<int>(indexCount), topology,
                        static_cast<int>(vertexCount), &m_VAOs);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                int topology, uint32_t, uint32_t, uint32_t vertexCount)
{
    if (IsVertexBufferLost())
        Recreate();
    DrawVertexArrayGLES(*this, m_VertexBuffer, channels, indices, static_cast<int>(indexCount), topology,
                        static_cast<int>(vertexCount), &m_VAOs);
}

void GLESVBO::Recreate()
{
    // Names of a lost context are forgotten, not deleted: they may name objects of the new one.
    ClearVAOCache(false);
    if (KeepsDataInClientMemory() || m_Copy == nullptr)
        return;
    // Zeroing the name makes UploadToBuffer generate a new one.
    m_VertexBuffer = 0;
    UploadToBuffer();
}

// The base class ends the mapping first, then the whole copy is sent again. Buffer name and layout
// stay the same, so the cached vertex array objects remain usable.
void GLESVBO::UnmapVertexStream(unsigned stream)
{
    BufferedVBO::UnmapVertexStream(stream);
    if (m_VertexBuffer != 0)
    {
        GLESFunctions& gl = GLES2();
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
        gl.glBufferData(GL_ARRAY_BUFFER, m_UsedSize, m_Copy, GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// Having no buffer name means loss only for static streams that have data; dynamic ones may live
// in client memory without one.
bool GLESVBO::IsVertexBufferLost() const
{
    return m_VertexBuffer == 0 && !HasDynamicStream() && m_UsedSize > 0;
}

// Deletion suits names of the living context; after a context loss the entries are merely
// forgotten.
void GLESVBO::ClearVAOCache(bool deleteNames)
{
    GLESFunctions& gl = GLES2();
    if (deleteNames && gl.glDeleteVertexArraysOES != nullptr)
        for (const auto& entry : m_VAOs)
            gl.glDeleteVertexArraysOES(1, &entry.second);
    m_VAOs.clear();
}

void GLESVBO::ReleaseGLObjects()
{
    GLESFunctions& gl = GLES2();
    // Without loaded GL functions nothing can be deleted, and the names are kept.
    if (gl.glDeleteBuffers == nullptr)
        return;
    ClearVAOCache(true);
    if (m_VertexBuffer != 0)
        gl.glDeleteBuffers(1, &m_VertexBuffer);
    // With the name at zero, static data counts as lost, and the next draw rebuilds the buffer
    // from the CPU copy.
    m_VertexBuffer = 0;
}

/*
 * Keeps a mesh's vertices and indices in GL buffers, or in client memory when they are small and
 * dynamic, and draws them through shader attributes. Updates copy the data on the CPU and upload
 * it; the draw calls pick the buffers and pass them to one shared routine that sets up attributes,
 * or reuses a vertex array object that recorded them. Dynamic vertex data has three buffers, and
 * each mapping of a dynamic stream moves on to the next one, which later draws then read. A
 * mapping has to be ended before the next begins, because both ends work on the same current
 * buffer.
 */
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// Dynamic data up to this size is cheaper to draw from client memory than to upload.
const int kClientArrayLimitBytes = 1024;

// The cast is unchecked, so this code may run only while the global device is the ES 2.0 one.
GfxDeviceGLES20& Device()
{
    return static_cast<GfxDeviceGLES20&>(GetGfxDevice());
}

// Attribute location of a vertex input (VertexComponent), or -1.
int AttributeLocationOfInput(int input)
{
    if (input == kVertexCompVertex)
        return 0;
    if (input == kVertexCompColor)
        return 1;
    if (input == kVertexCompNormal)
        return 2;
    // Texture coordinates take locations 3 to 10, so coordinate 2 goes to location 5. The
    // texture-coordinate generation below relies on the same offset of 3.
    if (input >= kVertexCompTexCoord0 && input <= kVertexCompTexCoord7)
        return 3 + input - kVertexCompTexCoord0;
    return -1;
}
} // namespace

// The pointers are byte offsets when a buffer is bound to GL_ARRAY_BUFFER and client addresses
// when none is, so the caller must bind the right buffer first: glVertexAttribPointer captures
// that binding.
void SetupVertexAttributesGLES20(const ChannelAssigns& channels, const uint8_t* const pointers[kVertexChannelCount],
                                 const int strides[kVertexChannelCount], const int components[kVertexChannelCount],
                                 const uint32_t types[kVertexChannelCount], uint32_t missingChannels)
{
    GfxDeviceGLES20& device = Device();
    GLESFunctions& gl = GLES2();
    device.ForgetImmediateArrays();
    bool wanted[DeviceStateGLES20::kMaxVertexAttributes] = {};
    // The limit also keeps every location inside the wanted array, whatever count the capabilities
    // report.
    const int maxAttributes = std::min(GetGraphicsCaps().maxAttributes, static_cast<int>(DeviceStateGLES20::kMaxVertexAttributes));
    for (int input = 0; input < ChannelAssigns::kInputCount; ++input)
    {
        const int source = channels.GetSourceForTarget(input);
        const int location = AttributeLocationOfInput(input);
        if (source < 0 || source >= kVertexChannelCount || location < 0 || location >= maxAttributes)
            continue;
        // A channel the buffer lacks stays unwanted, and the last loop then disables its
        // attribute.
        if ((missingChannels & (1u << source)) != 0 || types[source] == 0)
            continue;
        // Byte channels (compact normals, tangents) are signed normalised wherever they feed, as the
        // CPU conversion of the same bytes reads them.
        const bool normalized = location == 1 || types[source] == GL_BYTE;
        // Location 1 is the colour, whose bytes must reach the shader as 0 to 1: a byte of 255
        // reads as 1.0.
        gl.glVertexAttribPointer(static_cast<GLuint>(location), components[source], types[source],
                                 normalized ? GL_TRUE : GL_FALSE, strides[source], pointers[source]);
        wanted[location] = true;
    }
    // Fixed-function texture-coordinate generation reads positions or normals on the unit's input.
    const uint32_t present = ~missingChannels & channels.GetSourceMask();
    // This runs after the loop over the inputs because it replaces the pointer a texture
    // coordinate may already have set for the unit. Position wins when a unit asks for both
    // position and normal.
    for (int unit = 0; unit < DeviceStateGLES20::kMaxTextureUnits && 3 + unit < maxAttributes; ++unit)
    {
        int source = -1;
        if (device.IsPositionRequiredForTexGen(unit) && (present & (1u << kShaderChannelVertex)))
            source = kShaderChannelVertex;
        else if (device.IsNormalRequiredForTexGen(unit) && (present & (1u << kShaderChannelNormal)))
            source = kShaderChannelNormal;
        if (source < 0 || types[source] == 0)
            continue;
        gl.glVertexAttribPointer(static_cast<GLuint>(3 + unit), 3, types[source], GL_FALSE, strides[source],
                                 pointers[source]);
        wanted[3 + unit] = true;
    }
    // Attributes are switched off as well as on here; one left enabled by an earlier draw would go
    // on reading that draw's array.
    for (int location = 0; location < maxAttributes; ++location)
        device.SetVertexAttributeEnabled(location, wanted[location]);
}

// With a non-zero indexBuffer, indices is a byte offset into it; with 0 it is a client address. A
// vertexBuffer of 0 means client vertices, and a null vaoCache rules out vertex array objects for
// this draw.
void DrawVertexArrayGLES20(const BufferedVBO& vbo, uint32_t vertexBuffer, uint32_t indexBuffer,
                           const ChannelAssigns& channels, const void* indices, int count, int topology,
                           int vertexCount, GLES2VBO::VAOCache* vaoCache)
{
    GfxDeviceGLES20& device = Device();
    GLESFunctions& gl = GLES2();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // These are the channels the shader inputs ask for but the buffer does not store: sources 0x7
    // against stored channels 0x3 leave 0x4.
    const uint32_t missing = channels.GetSourceMask() & ~vbo.GetStreamChannelMask();
    const bool colorBound = channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor &&
                            (missing & (1u << kShaderChannelColor)) == 0;

    bool usesVAO = false;
    bool savedAttributes[DeviceStateGLES20::kMaxVertexAttributes];
    bool recordAttributes = true;
    if (caps.hasVertexArrayObject && gl.glBindVertexArrayOES != nullptr && vertexBuffer != 0 && vaoCache != nullptr)
    {
        // The cache key is only the mask of source channels. Generated coordinates and rewired
        // inputs change the attribute pointers without changing that mask, so a recorded array
        // could be the wrong one; such draws use the default array object 0.
        if (device.IsPositionRequiredForTexGenAny() || device.IsNormalRequiredForTexGenAny() || !channels.IsDirectlyWired())
            gl.glBindVertexArrayOES(0);
        else
        {
            // The saved flags describe the default arrays, so they are taken before another array
            // object is bound and put back after the draw.
            device.SaveVertexAttributeState(savedAttributes);
            usesVAO = true;
            const uint32_t key = channels.GetSourceMask();
            auto found = vaoCache->find(key);
            if (found != vaoCache->end())
            {
                // The object already holds the pointers and enabled flags for this mask, so
                // attribute setup is skipped.
                gl.glBindVertexArrayOES(found->second);
                recordAttributes = false;
            }
            else
            {
                GLuint vao = 0;
                gl.glGenVertexArraysOES(1, &vao);
                vaoCache->emplace(key, vao);
                gl.glBindVertexArrayOES(vao);
            }
            // A VAO carries its own arrays: the device's cache describes it from here on.
            device.ForgetVertexAttributeState();
        }
    }

    device.SetVertexColorBound(colorBound);
    // The element buffer binding is part of the vertex array object, so this has to follow the
    // choice of array. It is repeated for recorded arrays too, since one of them can serve draws
    // with different index buffers, such as converted quads.
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    if (recordAttributes)
    {
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        VertexArrays arrays;
        vbo.GetVertexArrays(vertexBuffer != 0, arrays);
        SetupVertexAttributesGLES20(channels, arrays.pointers, arrays.strides, arrays.components, arrays.types, missing);
    }

    device.BeforeDrawCall(false);
    // The ticks around the call measure the CPU time spent in glDrawElements, not the time the GPU
    // takes to draw.
    const int64_t start = GetGfxTicks();
    gl.glDrawElements(GetGLPrimitiveMode(topology), count, GL_UNSIGNED_SHORT, indices);
    const int primitives = GetPrimitiveCount(count, topology == kPrimitiveQuads ? kPrimitiveTriangles : topology);
    device.GetFrameStats().AddDrawCall(primitives, vertexCount, GetGfxTicks() - start);

    if (usesVAO)
    {
        // Array object 0 is bound again first, so that the restored flags match the bound arrays
        // and later element buffer binds do not alter the recorded object.
        gl.glBindVertexArrayOES(0);
        device.RestoreVertexAttributeState(savedAttributes);
    }
}

GLES2VBO::GLES2VBO() = default;

GLES2VBO::~GLES2VBO()
{
    ReleaseGLObjects();
}

int GLES2VBO::GetVertexBufferCount() const
{
    // The second and third buffers are created and deleted together, so testing the second is
    // enough to tell three from one.
    return m_VertexBuffers[1] != 0 ? 3 : (m_VertexBuffers[0] != 0 ? 1 : 0);
}

// The old size is read before the copy replaces it, because glBufferSubData cannot enlarge a
// buffer. Going from 4000 to 6000 bytes allocates new storage, while going from 6000 to 4000
// overwrites the start of the existing one.
void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    const int oldUsed = m_UsedSize;
    CopyVertexData(data, 0xFFu);
    std::memcpy(m_Streams, data.streams, sizeof(m_Streams));
    std::memcpy(m_UploadedChannels, data.channels, sizeof(m_UploadedChannels));
    Upload(m_UsedSize > oldUsed);
    // Recorded arrays hold the offsets and strides of the previous layout, so they are dropped
    // after each update.
    ClearVAOCaches();
}

void GLES2VBO::Upload(bool recreate)
{
    GLESFunctions& gl = GLES2();
    const bool dynamic = HasDynamicStream();
    if (m_VertexBuffers[0] == 0)
    {
        // A newly generated name has no storage yet, so glBufferData must run whatever the caller
        // asked for.
        gl.glGenBuffers(dynamic ? 3 : 1, m_VertexBuffers);
        recreate = true;
    }
    else if (dynamic && m_VertexBuffers[1] == 0)
    {
        gl.glGenBuffers(2, m_VertexBuffers + 1);
        recreate = true;
    }
    else if (!dynamic && m_VertexBuffers[1] != 0)
    {
        gl.glDeleteBuffers(2, m_VertexBuffers + 1);
        m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    }
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // With client arrays enabled for dynamic geometry, 1024 bytes stay in client memory and 1025
    // are uploaded. The buffer names exist in both cases; this flag, not the names, tells the
    // draws where the vertices are.
    m_VertexDataInGL = !(dynamic && GetGraphicsCaps().useClientArraysForDynamicGeometry &&
                         m_UsedSize <= kClientArrayLimitBytes);
    if (m_VertexDataInGL)
    {
        GfxDeviceStats::DrawStats& stats = GetGfxDevice().GetFrameStats().GetDraw();
        // All three dynamic buffers get the same contents, so whichever one a later mapping moves
        // to also holds the streams that are not rewritten.
        for (int i = 0; i < (dynamic ? 3 : 1); ++i)
        {
            gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
            // The copy is gone once a stream was mapped: its contents live only in the mapped
            // buffer, and a buffer rebuilt after a context loss starts undefined until the
            // stream is written again (dynamic streams are, every frame).
            if (recreate)
                gl.glBufferData(GL_ARRAY_BUFFER, m_UsedSize, m_Copy, m_VertexUsage);
            else if (m_Copy != nullptr)
                gl.glBufferSubData(GL_ARRAY_BUFFER, 0, m_UsedSize, m_Copy);
            ++stats.vertexBufferUploads;
            // Each buffer counts by itself: 2000 bytes of dynamic data add 6000 here.
            stats.vertexBufferUploadBytes += m_UsedSize;
        }
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_CurrentBuffer = 0;
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& data)
{
    // Null indices or a negative count give an empty buffer.
    const int count = data.indices != nullptr ? std::max(data.count, 0) : 0;
    // The client copy is kept even when the indices go to the GL, because quad conversion reads it
    // and a context loss rebuilds the buffer from it.
    m_ClientIndices.assign(data.indices, data.indices + count);
    m_IndexCount = count;
    UploadIndices();
}

void GLES2VBO::UploadIndices()
{
    GLESFunctions& gl = GLES2();
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    const int bytes = m_IndexCount * 2;
    // Indices take two bytes, so 512 of them stay in client memory and 513 go to a GL buffer.
    if (m_IndicesDynamic && caps.useClientArraysForDynamicGeometry && bytes <= kClientArrayLimitBytes)
    {
        if (m_IndexBuffer != 0)
            gl.glDeleteBuffers(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
        m_IndexBufferSize = 0;
        // This points into m_ClientIndices, whose storage can move when it is assigned, so each
        // assignment must be followed by another pass through here.
        m_IndexData = m_ClientIndices.data();
        m_IndexDataInGL = false;
        return;
    }
    if (m_IndexBuffer == 0)
        gl.glGenBuffers(1, &m_IndexBuffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, m_ClientIndices.data(), m_IndexUsage);
    GfxDeviceStats::DrawStats& stats = GetGfxDevice().GetFrameStats().GetDraw();
    ++stats.indexBufferUploads;
    stats.indexBufferUploadBytes += bytes;
    m_IndexBufferSize = bytes;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_IndexData = nullptr;
    m_IndexDataInGL = true;
}

void GLES2VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                       uint32_t, uint32_t vertexCount)
{
    // The first index comes in bytes and the count in indices: byte 12 with 6 indices covers 6 up
    // to 12, which just fits a buffer of 12.
    if (firstIndexByte / 2 + indexCount > static_cast<uint32_t>(m_IndexCount))
    {
        ErrorString(Format("GLES2VBO::DrawVBO: indices %u-%u are past the %d indices of the buffer",
                           firstIndexByte / 2, firstIndexByte / 2 + indexCount, m_IndexCount));
        return;
    }
    // Buffer 0 makes the attribute pointers client addresses.
    const uint32_t vertexBuffer = m_VertexDataInGL ? m_VertexBuffers[m_CurrentBuffer] : 0;
    if (topology == kPrimitiveQuads)
    {
        // Dividing first drops an incomplete quad: 8 indices give 12, and so do 10.
        const int triangleIndices = static_cast<int>(indexCount / 4 * 6);
        const uint16_t* quads = m_ClientIndices.data() + firstIndexByte / 2;
        DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(GetGfxDevice().GetDynamicVBO());
        // Client indices are read before glDrawElements returns, so the temporary array only has
        // to live until the end of this block.
        if (GetGraphicsCaps().hasClientIndexArrays)
        {
            dynamic_array<uint16_t> triangles(kMemTempAlloc);
            triangles.resize(static_cast<size_t>(triangleIndices));
            ConvertQuadsToTriangles(quads, static_cast<int>(indexCount), triangles.data());
            // Draws with client indices use the second cache and draws with an index buffer the
            // first, which keeps the two kinds of array object apart.
            DrawVertexArrayGLES20(*this, vertexBuffer, 0, channels, triangles.data(), triangleIndices,
                                  kPrimitiveTriangles, static_cast<int>(vertexCount),
                                  m_VAOsUsable ? &m_VAOs[1] : nullptr);
            return;
        }
        // The ring is forced because the indices must be in a GL buffer here, even when the
        // dynamic buffer otherwise works from client memory.
        void* scratch = dynamic.BeginScratch(GL_ELEMENT_ARRAY_BUFFER, triangleIndices * 2u, true);
        if (scratch == nullptr)
            return;
        ConvertQuadsToTriangles(quads, static_cast<int>(indexCount), static_cast<uint16_t*>(scratch));
        const uint32_t buffer = dynamic.EndScratch(triangleIndices * 2u, true);
        DrawVertexArrayGLES20(*this, vertexBuffer, buffer, channels, nullptr, triangleIndices, kPrimitiveTriangles,
                              static_cast<int>(vertexCount), m_VAOsUsable ? &m_VAOs[0] : nullptr);
        return;
    }
    if (m_IndexDataInGL)
        DrawVertexArrayGLES20(*this, vertexBuffer, m_IndexBuffer, channels,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndexByte)),
                              static_cast<int>(indexCount), topology, static_cast<int>(vertexCount),
                              m_VAOsUsable ? &m_VAOs[0] : nullptr);
    else
        DrawVertexArrayGLES20(*this, vertexBuffer, 0, channels,
                              reinterpret_cast<const uint8_t*>(m_IndexData) + firstIndexByte,
                              static_cast<int>(indexCount), topology, static_cast<int>(vertexCount),
                              m_VAOsUsable ? &m_VAOs[1] : nullptr);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                 int topology, uint32_t, uint32_t, uint32_t vertexCount)
{
    const uint32_t vertexBuffer = m_VertexDataInGL ? m_VertexBuffers[m_CurrentBuffer] : 0;
    // Without client index arrays the caller's indices go through a scratch GL buffer first, and
    // the draw then starts at offset 0 of it. A failed scratch request skips the draw.
    if (!GetGraphicsCaps().hasClientIndexArrays)
    {
        DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(GetGfxDevice().GetDynamicVBO());
        void* scratch = dynamic.BeginScratch(GL_ELEMENT_ARRAY_BUFFER, indexCount * 2u, true);
        if (scratch == nullptr)
            return;
        std::memcpy(scratch, indices, indexCount * 2u);
        const uint32_t buffer = dynamic.EndScratch(indexCount * 2u, true);
        DrawVertexArrayGLES20(*this, vertexBuffer, buffer, channels, nullptr, static_cast<int>(indexCount), topology,
                              static_cast<int>(vertexCount), m_VAOsUsable ? &m_VAOs[0] : nullptr);
        return;
    }
    DrawVertexArrayGLES20(*this, vertexBuffer, 0, channels, indices, static_cast<int>(indexCount), topology,
                          static_cast<int>(vertexCount), m_VAOsUsable ? &m_VAOs[1] : nullptr);
}

bool GLES2VBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    if (m_StreamModes[stream] == kStreamModeDynamic && m_VertexBuffers[1] != 0)
    {
        // The buffers rotate 0, 1, 2, 0, so a write does not land in the one the last draws read
        // and the GPU may still be using.
        m_CurrentBuffer = (m_CurrentBuffer + 1) % 3;
        // The VAOs recorded one buffer; with rotating buffers they would draw stale data.
        ClearVAOCaches();
        m_VAOsUsable = false;
    }
    else
        m_CurrentBuffer = 0;
    GLESFunctions& gl = GLES2();
    if (m_VertexDataInGL && GetGraphicsCaps().hasMapbuffer && gl.glMapBufferOES != nullptr)
    {
        if (m_VertexBuffers[m_CurrentBuffer] == 0)
            return false;
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
        uint8_t* mapped = static_cast<uint8_t*>(gl.glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
        // The mapping belongs to the buffer object, not to the binding, so it outlasts this
        // unbind.
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (mapped == nullptr)
            return false;
        const StreamInfo& info = m_CopyStreams[stream];
        out.buffer = mapped + info.offset;
        out.channelMask = info.channelMask;
        out.stride = info.stride;
        out.vertexCount = m_VertexCount;
        // UnmapVertexStream takes a null m_Copy as the sign that the GL buffer itself was mapped,
        // so the copy must go once mapping has succeeded, and not before.
        FreeCopy();
        m_StreamMapped[stream] = true;
        return true;
    }
    return BufferedVBO::MapVertexStream(out, stream);
}

void GLES2VBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_StreamMapped[stream] = false;
    if (!m_VertexDataInGL)
        return;
    GLESFunctions& gl = GLES2();
    // This must be the buffer MapVertexStream chose, so m_CurrentBuffer may not change between the
    // two calls.
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    // Without a copy the writes went straight into the mapping, and ending it is enough. With one,
    // the whole used size is sent rather than the one stream, since a rotated buffer may hold
    // older contents throughout.
    if (GetGraphicsCaps().hasMapbuffer && gl.glUnmapBufferOES != nullptr && m_Copy == nullptr)
        gl.glUnmapBufferOES(GL_ARRAY_BUFFER);
    else if (m_Copy != nullptr)
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, m_UsedSize, m_Copy);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLES2VBO::IsVertexBufferLost() const
{
    return m_VertexDataInGL && m_VertexBuffers[m_CurrentBuffer] == 0;
}

void GLES2VBO::Recreate()
{
    // The old names died with their context: forget them rather than delete names that may now
    // belong to objects of the new context.
    for (VAOCache& cache : m_VAOs)
        cache.clear();
    if (m_UsedSize > 0)
    {
        // Zeroed names make Upload generate new buffers instead of reusing or deleting the old
        // ones.
        m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
        Upload(true);
    }
    // Indices drawn from client memory fail both tests and need no rebuilding, as they did not
    // depend on the context.
    if (m_IndexBufferSize > 0 || m_IndexDataInGL)
    {
        m_IndexBuffer = 0;
        UploadIndices();
    }
}

void GLES2VBO::ClearVAOCaches()
{
    GLESFunctions& gl = GLES2();
    for (VAOCache& cache : m_VAOs)
    {
        // The entries are forgotten even when the delete function is absent, so no later draw can
        // find an outdated array.
        for (const auto& entry : cache)
            if (gl.glDeleteVertexArraysOES != nullptr)
                gl.glDeleteVertexArraysOES(1, &entry.second);
        cache.clear();
    }
}

void GLES2VBO::ReleaseGLObjects()
{
    GLESFunctions& gl = GLES2();
    // Without loaded GL functions nothing can be deleted, and the call leaves all names as they
    // are.
    if (gl.glDeleteBuffers == nullptr)
        return;
    ClearVAOCaches();
    // The count is derived from the names, so it must be taken before they are zeroed. Zeroing
    // them lets the destructor run this again after an explicit release without deleting anything
    // twice.
    const int count = GetVertexBufferCount();
    if (count > 0)
        gl.glDeleteBuffers(count, m_VertexBuffers);
    m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    if (m_IndexBuffer != 0)
        gl.glDeleteBuffers(1, &m_IndexBuffer);
    m_IndexBuffer = 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

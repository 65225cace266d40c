// The mesh's device vertex buffer, brought up to date lazily at the draw that needs it, and the
// two drawing entry points every mesh drawer ends in.
#include "Runtime/Filters/MeshVBO.h"

#include <algorithm>

#include "Runtime/Filters/MeshDeviceCalls.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/MemoryManager.h"

// Describes the vertex data without copying it: the buffer pointer leads into the mesh's own
// storage and holds only until that storage changes.
VertexBufferData Mesh::GetVertexBufferData(uint32_t channels)
{
    // Comes first because it may change the vertex data, and the channels, streams and pointer
    // read below must describe the final layout.
    EnsureColorChannel(channels);
    VertexBufferData data;
    for (int c = 0; c < kChannelCount; ++c)
        data.channels[c] = m_VertexData.GetChannel(c);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        data.streams[s] = m_VertexData.GetStream(s);
    // A shader reading the second texture coordinates of a mesh without them reads the first.
    if ((channels & kChannelMaskTexCoord1) && !m_VertexData.HasChannel(kChannelTexCoord1) &&
        m_VertexData.HasChannel(kChannelTexCoord0))
    {
        // Both channels point at the same bytes, and the stream's mask gains the second bit so
        // that the description agrees with it.
        data.channels[kChannelTexCoord1] = data.channels[kChannelTexCoord0];
        data.streams[data.channels[kChannelTexCoord0].stream].channelMask |= kChannelMaskTexCoord1;
    }
    data.buffer = m_VertexData.GetDataPtr();
    data.bufferSize = int(m_VertexData.GetDataSize());
    data.vertexCount = int(m_VertexData.GetVertexCount());
    return data;
}

// Sets one bit per topology in use: submeshes of topologies 0 and 2 give 1 + 4 = 5. The range test
// keeps the shift within 32 bits.
uint32_t Mesh::GetIndexTopologyMask() const
{
    uint32_t mask = 0;
    for (const SubMesh& submesh : m_SubMeshes)
        if (submesh.topology >= 0 && submesh.topology < 32)
            mask |= 1u << submesh.topology;
    return mask;
}

IndexBufferData Mesh::GetIndexBufferData() const
{
    IndexBufferData data;
    data.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    data.count = int(m_IndexBuffer.size());
    return data;
}

// Without indices the target is left as it was and false is returned.
bool Mesh::CopyToVBO(uint32_t channels, VBO& target)
{
    if (m_IndexBuffer.empty())
        return false;
    target.UpdateVertexData(GetVertexBufferData(channels));
    target.UpdateIndexData(GetIndexBufferData());
    return true;
}

// Uploads only what is dirty or newly wanted. A mesh without indices gives up its buffer, so
// callers must expect a null m_VBO afterwards.
void Mesh::UpdateVBO(uint32_t wantedChannels)
{
    GfxDevice& device = GetGfxDevice();
    if (m_IndexBuffer.empty())
    {
        if (m_VBO)
        {
            UntrackExternalMemory(uintptr_t(m_VBO));
            device.DeleteVBO(m_VBO);
            m_VBO = nullptr;
        }
        return;
    }
    if (!m_VBO)
        m_VBO = device.CreateVBO();
    // Leaves the dirty flags raised when no buffer could be made, so a later call tries again.
    if (!m_VBO)
        return;
    // Channels accumulate: a buffer holding mask 1 that is asked for 4 is uploaded with 5. Draws
    // that want different channels therefore do not force an upload each time.
    const uint32_t channels = m_VBOChannels | wantedChannels;
    if (m_VerticesDirty || channels != m_VBOChannels)
    {
        if (m_IsDynamic)
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        m_VBO->UpdateVertexData(GetVertexBufferData(channels));
    }
    if (m_IndicesDirty)
    {
        if (m_IsDynamic)
            m_VBO->SetIndicesDynamic(true);
        m_VBO->UpdateIndexData(GetIndexBufferData());
    }
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_VBOChannels = channels;
    // A re-upload replaces the buffer's entry with its new size.
    UntrackExternalMemory(uintptr_t(m_VBO));
    // Indices count 2 bytes each: 4000 bytes of vertices and 600 indices are recorded as 5200.
    TrackExternalMemory(uintptr_t(m_VBO), size_t(m_VertexData.GetDataSize()) + m_IndexBuffer.size() * 2,
                        uintptr_t(this));
}

// Returns a buffer holding at least the wanted channels, or null if there is none. A request for
// no channels is treated as one for positions. A mesh that keeps no CPU data still takes the full
// update once, when it has no buffer yet.
VBO* Mesh::GetUpdatedVBO(uint32_t wantedChannels)
{
    const uint32_t wanted = wantedChannels ? wantedChannels : uint32_t(kChannelMaskVertex);
    const uint32_t channels = m_VBOChannels | wanted;
    if (m_IsReadable || m_KeepVertices || !m_VBO)
    {
        // A lost dynamic buffer has to be filled again even though the mesh itself did not change.
        if (m_IsDynamic && m_VBO && m_VBO->IsVertexBufferLost())
            m_VerticesDirty = true;
        if (channels != m_VBOChannels || m_VerticesDirty || m_IndicesDirty)
            UpdateVBO(wanted);
    }
    else if (channels != m_VBOChannels)
    {
        // The CPU bytes may be gone: only the buffer's description widens.
        VertexBufferData data = GetVertexBufferData(channels);
        // The null pointer marks the call as a change of description without new vertex bytes.
        data.buffer = nullptr;
        m_VBO->UpdateVertexData(data);
        m_VBOChannels = channels;
    }
    return m_VBO;
}

void DrawVBOSubmesh(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, size_t submeshIndex)
{
    const size_t count = mesh.GetSubMeshCount();
    // No submesh: nothing to draw, whatever the buffer still holds.
    if (count == 0)
        return;
    // An index past the end draws the last submesh: 7 of 3 becomes 2.
    const SubMesh& submesh = mesh.GetSubMesh(std::min(submeshIndex, count - 1));
    vbo.DrawVBO(channels, submesh.firstByte, submesh.indexCount, submesh.topology, submesh.firstVertex,
                submesh.vertexCount);
}

void DrawMeshSubmesh(const ChannelAssigns& channels, Mesh& mesh, size_t submeshIndex)
{
    // The buffer is null, for instance, when the mesh has no indices; nothing is drawn then.
    if (VBO* vbo = mesh.GetUpdatedVBO(channels.GetSourceMask()))
        DrawVBOSubmesh(*vbo, mesh, channels, submeshIndex);
}

namespace
{
bool DeviceHasHalfFloatVertices()
{
    return GetGraphicsCaps().has16BitFloatVertex;
}

// The call table holds plain function pointers, so member functions and device calls are wrapped
// in free functions like this one.
void UpdateMeshBuffer(Mesh& mesh, uint32_t channels)
{
    mesh.UpdateVBO(channels);
}

bool BufferReadsMeshVertices(const VBO& buffer)
{
    return buffer.IsUsingSourceVertices();
}

bool BufferReadsMeshIndices(const VBO& buffer)
{
    return buffer.IsUsingSourceIndices();
}

void DeleteMeshBuffer(VBO* buffer)
{
    GetGfxDevice().DeleteVBO(buffer);
}

void WaitOnDeviceFence(uint32_t fence)
{
    GetGfxDevice().WaitOnFence(fence);
}
} // namespace

// Fills the table through which mesh code reaches the graphics device; the current device is
// looked up at each call, not stored here.
MeshDeviceCalls GfxDeviceMeshCalls()
{
    MeshDeviceCalls calls;
    calls.isDeviceReady = &IsGfxDeviceValid;
    calls.hasHalfFloatVertices = &DeviceHasHalfFloatVertices;
    calls.updateBuffer = &UpdateMeshBuffer;
    calls.bufferReadsMeshVertices = &BufferReadsMeshVertices;
    calls.bufferReadsMeshIndices = &BufferReadsMeshIndices;
    calls.deleteBuffer = &DeleteMeshBuffer;
    calls.waitOnFence = &WaitOnDeviceFence;
    return calls;
}

// A mesh's vertex and index buffers as the device holds them; created by GfxDevice::CreateVBO and
// linked into the device's list so that all of them can drop or rebuild their GL objects.
#pragma once

#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class ChannelAssigns;

enum VertexStreamMode
{
    kStreamModeStatic = 0,
    kStreamModeNoAccess = 1,
    kStreamModeDynamic = 2 // written every frame (skinning, CPU-animated meshes)
};

class VBO : public ListElement
{
public:
    VBO();
    virtual ~VBO(); // unlinks from the device's list
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                         uint32_t firstVertex, uint32_t vertexCount) = 0;
    // The OpenGL ES devices ignore the lowest and highest vertex.
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount,
                                   int topology, uint32_t lowestVertex, uint32_t highestVertex,
                                   uint32_t vertexCount) = 0;
    // Rebuilds the GL objects after the context that held them went away.
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamData& out, unsigned stream) = 0;
    virtual void UnmapVertexStream(unsigned stream) = 0;
    bool IsVertexStreamMapped(unsigned stream) const { return stream < kMaxVertexStreams && m_StreamMapped[stream]; }
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsVertexBufferEmpty() const = 0;
    virtual bool IsIndexBufferEmpty() const { return false; }
    // True when draws read the caller's vertex bytes or indices (which must then stay alive); both
    // devices here copy what they are given.
    virtual bool IsUsingSourceVertices() const { return false; }
    virtual bool IsUsingSourceIndices() const { return false; }
    void SetVertexStreamMode(unsigned stream, int mode)
    {
        if (stream < kMaxVertexStreams)
            m_StreamModes[stream] = static_cast<uint8_t>(mode);
    }
    int GetVertexStreamMode(unsigned stream) const { return stream < kMaxVertexStreams ? m_StreamModes[stream] : 0; }
    void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    bool AreIndicesDynamic() const { return m_IndicesDynamic; }
    virtual int GetRuntimeMemorySize() const = 0;
    // Deletes the GL objects (the device's resource release); the CPU side stays for Recreate.
    virtual void ReleaseGLObjects() {}
    // Channels present in the uploaded streams.
    uint32_t GetStreamChannelMask() const;

protected:
    // True when a stream that has channels is written every frame.
    bool HasDynamicStream() const;

    StreamInfo m_Streams[kMaxVertexStreams];
    uint8_t m_StreamModes[kMaxVertexStreams] = {0, 0, 0, 0};
    bool m_StreamMapped[kMaxVertexStreams] = {false, false, false, false};
    uint8_t m_Flag = 0;
    bool m_IndicesDynamic = false;
};

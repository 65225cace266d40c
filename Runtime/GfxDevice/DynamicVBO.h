// The device's one buffer for per-frame geometry (immediate mode, dynamic batches, procedural
// strips): a caller takes a chunk, writes vertices and indices into it, releases and draws it.
#pragma once

#include <cstdint>

class ChannelAssigns;

class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1,
        kDrawQuads = 2,
        kDrawIndexedTriangleStrip = 3
    };

    DynamicVBO() = default;
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Room for maxVertices (8 when 0) in the dynamic format of channelMask and, for the indexed
    // modes, maxIndices; false when no memory could be had (the caller skips its draw).
    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                          void** outVertices, void** outIndices) = 0;
    // A chunk with no vertices, or an indexed one without indices, is dropped: DrawChunk then draws nothing.
    virtual void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels) = 0;
    virtual void Recreate() {}
    // Deletes the GL objects (the device's resource release).
    virtual void ReleaseGLObjects() {}

    bool IsLocked() const { return m_Locked; }
    uint32_t GetChunkChannelMask() const { return m_ChannelMask; }
    uint32_t GetChunkStride() const { return m_Stride; }

protected:
    uint32_t m_ChannelMask = 0;
    uint32_t m_Stride = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_Reserved = 0;
    bool m_Locked = false;
};

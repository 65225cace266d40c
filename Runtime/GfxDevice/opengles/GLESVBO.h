// A mesh's buffers on the ES 1.1 device: vertex data in one GL buffer (or drawn from the CPU copy
// when a stream is rewritten every frame), indices always in client memory, drawn through client
// arrays, with vertex-array objects cached per source-channel mask.
#pragma once

#include "Runtime/GfxDevice/BufferedVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>

class GLESVBO : public BufferedVBO
{
public:
    typedef std::map<uint32_t, uint32_t> VAOCache; // source-channel mask -> VAO name

    GLESVBO();
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           uint32_t lowestVertex, uint32_t highestVertex, uint32_t vertexCount) override;
    void Recreate() override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsVertexBufferEmpty() const override { return false; }
    bool IsIndexBufferEmpty() const override { return true; }
    void ReleaseGLObjects() override;

    uint32_t GetVertexBuffer() const { return m_VertexBuffer; }
    size_t GetCachedVAOCount() const { return m_VAOs.size(); }

private:
    // Dynamic streams stay in client memory except on Adreno GPUs, which draw them faster from a buffer.
    bool KeepsDataInClientMemory() const;
    void UploadToBuffer();
    void ClearVAOCache(bool deleteNames);

    ChannelInfo m_UploadedChannels[kVertexChannelCount];
    dynamic_array<uint16_t> m_Indices{kMemVertexData}; // copy of the mesh's indices
    uint32_t m_VertexBuffer = 0;                        // 0: drawn from the CPU copy
    VAOCache m_VAOs;
};

// Points the client arrays the assigns want at the given channels and draws `count` indices.
void DrawVertexArrayGLES(const BufferedVBO& vbo, uint32_t vertexBuffer, const ChannelAssigns& channels,
                         const uint16_t* indices, int count, int topology, int vertexCount, GLESVBO::VAOCache* vaoCache);
// Enables, disables and points client arrays (missing channels stay off; texgen inputs added).
void SetupClientArraysGLES(const ChannelAssigns& channels, const uint8_t* const pointers[kVertexChannelCount],
                           const int strides[kVertexChannelCount], const int components[kVertexChannelCount],
                           const uint32_t types[kVertexChannelCount], uint32_t missingChannels);

// A mesh's buffers on the ES 2.0 device: vertex data in one GL buffer (three in rotation for data
// written every frame) or, when small and dynamic, drawn from the CPU copy; indices in a GL buffer
// or client memory; vertex-array objects cached per source-channel mask.
#pragma once

#include "Runtime/GfxDevice/BufferedVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>

class GLES2VBO : public BufferedVBO
{
public:
    typedef std::map<uint32_t, uint32_t> VAOCache; // source-channel mask -> VAO name

    GLES2VBO();
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, int topology,
                           uint32_t lowestVertex, uint32_t highestVertex, uint32_t vertexCount) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsVertexBufferEmpty() const override { return m_VertexBuffers[0] == 0; }
    bool IsIndexBufferEmpty() const override { return m_IndexBuffer == 0; }
    int GetRuntimeMemorySize() const override { return 0; }
    void ReleaseGLObjects() override;

    bool IsVertexDataInGL() const { return m_VertexDataInGL; }
    bool IsIndexDataInGL() const { return m_IndexDataInGL; }
    int GetVertexBufferCount() const;
    uint32_t GetCurrentVertexBuffer() const { return m_VertexBuffers[m_CurrentBuffer]; }
    bool AreVAOsUsable() const { return m_VAOsUsable; }
    size_t GetCachedVAOCount() const { return m_VAOs[0].size() + m_VAOs[1].size() + m_VAOs[2].size(); }

private:
    void Upload(bool recreate);
    void UploadIndices();
    void ClearVAOCaches();

    ChannelInfo m_UploadedChannels[kVertexChannelCount];
    const uint16_t* m_IndexData = nullptr; // set only while the indices live in client memory
    int m_IndexCount = 0;
    uint32_t m_VertexBuffers[3] = {0, 0, 0};
    int m_CurrentBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    uint32_t m_VertexUsage = 0;
    uint32_t m_IndexUsage = 0;
    int m_IndexBufferSize = 0;
    VAOCache m_VAOs[3]; // GL index buffer, client-side indices, spare
    bool m_VAOsUsable = true;
    bool m_VertexDataInGL = false;
    bool m_IndexDataInGL = false;
    // The client copy of the indices when they stay client-side (the caller's pointer need not live on).
    dynamic_array<uint16_t> m_ClientIndices{kMemVertexData};
};

class BufferedVBO;

// Binds a buffer's channels as shader attributes (through `vaoCache` when usable) and draws
// `count` indices; vertexBuffer 0 draws from the CPU copy, indexBuffer 0 from client `indices`.
void DrawVertexArrayGLES20(const BufferedVBO& vbo, uint32_t vertexBuffer, uint32_t indexBuffer,
                           const ChannelAssigns& channels, const void* indices, int count, int topology,
                           int vertexCount, GLES2VBO::VAOCache* vaoCache);
// Points the attributes the assigns want at the given channels (missing channels left disabled,
// texgen inputs added for fixed-function drawing).
void SetupVertexAttributesGLES20(const ChannelAssigns& channels, const uint8_t* const pointers[kVertexChannelCount],
                                 const int strides[kVertexChannelCount], const int components[kVertexChannelCount],
                                 const uint32_t types[kVertexChannelCount], uint32_t missingChannels);

// The ES 2.0 device's dynamic vertex buffer: chunks of per-frame geometry in client memory (when
// the capabilities ask for client arrays) or in rings of GL buffers, drawn through shader attributes.
#pragma once

#include "Runtime/GfxDevice/DynamicChunkMemory.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexBufferData.h"

#include <cstddef>
#include <memory>
#include <vector>

class DynamicBufferRingGLES20;

class DynamicGLES2VBO : public DynamicVBO
{
public:
    enum
    {
        kQuadCount = 16380
    };

    DynamicGLES2VBO();
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    void Recreate() override;
    void ReleaseGLObjects() override;

    // Scratch memory for other users of per-frame buffers (immediate mode, quad conversion):
    // client memory unless the capabilities want GL buffers or forceRing is set. The end returns the
    // GL buffer written, 0 for client memory.
    void* BeginScratch(uint32_t target, size_t bytes, bool forceRing);
    uint32_t EndScratch(size_t bytes, bool forceRing);
    // The shared index buffer of kQuadCount quads (4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q), created on first use.
    uint32_t GetQuadIndexBuffer();
    bool UsesClientArrays() const { return m_ClientArrays; }
    // The vertex ring a request of `bytes` goes to (true: the large one).
    bool ChoosesLargeVertexRing(size_t bytes) const;
    // The vertex array object the device recorded for immediate-mode draws from one of the rings'
    // buffers (0: none yet). The arrays live as long as the ring buffers they read: forgotten with
    // them when the buffers are made again, deleted with them.
    uint32_t FindImmediateVertexArray(uint32_t vertexBuffer) const;
    void AddImmediateVertexArray(uint32_t vertexBuffer, uint32_t vertexArray);

private:
    DynamicBufferRingGLES20* ChooseVertexRing(size_t bytes) const;
    DynamicBufferRingGLES20* ChooseIndexRing(size_t bytes) const;
    bool FailChunk();

    const uint8_t* m_ChannelOffsets[kVertexChannelCount] = {};
    int m_RenderMode = 0;
    std::unique_ptr<DynamicBufferRingGLES20> m_Rings[4]; // small vertex, large vertex, small index, large index
    DynamicBufferRingGLES20* m_VertexRing = nullptr;     // rings of the current chunk
    DynamicBufferRingGLES20* m_IndexRing = nullptr;
    DynamicBufferRingGLES20* m_ScratchRing = nullptr;
    bool m_ClientArrays = false;
    bool m_SingleMapped = false;
    uint32_t m_QuadBuffer = 0;
    DynamicChunkMemory m_ClientVertices{"DynamicGLES2VBO::GetChunk", 0}; // client-arrays mode only
    DynamicChunkMemory m_ClientIndices{"DynamicGLES2VBO::GetChunk", 0};
    const uint16_t* m_ChunkIndices = nullptr; // client address of the current chunk's indices
    struct ImmediateVertexArray
    {
        uint32_t vertexBuffer, vertexArray;
    };
    std::vector<ImmediateVertexArray> m_ImmediateArrays; // a handful: one per ring buffer drawn from
};

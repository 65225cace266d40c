// The ES 1.1 device's dynamic vertex buffer: chunks in client memory drawn through client arrays.
#pragma once

#include "Runtime/GfxDevice/DynamicChunkMemory.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexBufferData.h"

#include <cstddef>

class DynamicGLESVBO : public DynamicVBO
{
public:
    enum
    {
        kQuadCount = 16380
    };

    DynamicGLESVBO();
    ~DynamicGLESVBO() override;

    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ChannelAssigns& channels) override;

private:
    bool FailChunk();

    const uint8_t* m_ChannelAddresses[kVertexChannelCount] = {};
    int m_RenderMode = 0;
    uint16_t* m_QuadIndices = nullptr; // kQuadCount quads, made on the first quad draw
    DynamicChunkMemory m_Vertices{"DynamicGLESVBO::GetChunk", 32768};
    DynamicChunkMemory m_Indices{"DynamicGLESVBO::GetChunk", 8096};
};

// A vertex buffer that keeps a CPU copy of its vertex data (each stream 16-byte aligned), from
// which client arrays draw and from which lost GL buffers are rebuilt.
#pragma once

#include "Runtime/GfxDevice/VBO.h"

// What a draw hands to GL per channel: the address (an offset into the bound buffer, or into the
// copy when no buffer is bound), the stride, the component count and the GL component type.
struct VertexArrays
{
    const uint8_t* pointers[kVertexChannelCount];
    int strides[kVertexChannelCount];
    int components[kVertexChannelCount] = {};
    uint32_t types[kVertexChannelCount] = {};
};

class BufferedVBO : public VBO
{
public:
    BufferedVBO();
    ~BufferedVBO() override;

    bool MapVertexStream(VertexStreamData& out, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    int GetRuntimeMemorySize() const override { return m_AllocatedSize; }

    // Copies every stream whose mode passes the filter (bit per mode) and that has channels.
    void CopyVertexData(const VertexBufferData& data, uint32_t streamModeFilter);
    // Per channel the address in the copy (null for absent channels) and its stream's stride.
    void GetChannelPointers(const uint8_t* pointers[kVertexChannelCount], int strides[kVertexChannelCount]) const;
    // The same as byte offsets for a GL buffer that holds the copy.
    void GetChannelOffsets(const uint8_t* offsets[kVertexChannelCount], int strides[kVertexChannelCount]) const;

    // The arrays of every present channel, as offsets when a GL buffer holds the copy.
    void GetVertexArrays(bool fromBuffer, VertexArrays& arrays) const;

    const uint8_t* GetCopy() const { return m_Copy; }
    int GetUsedSize() const { return m_UsedSize; }
    int GetVertexCount() const { return m_VertexCount; }
    const ChannelInfo* GetChannels() const { return m_Channels; }

protected:
    // Per channel the byte offset in the copy (-1 for absent channels) and its stream's stride.
    void GetChannelLayout(int offsets[kVertexChannelCount], int strides[kVertexChannelCount]) const;
    // Frees the copy (its contents now live only in a mapped GL buffer); the sizes stay known.
    void FreeCopy();

    ChannelInfo m_Channels[kVertexChannelCount];
    StreamInfo m_CopyStreams[kMaxVertexStreams];
    uint8_t* m_Copy = nullptr; // 32-byte aligned, kMemVertexData; null once freed
    int m_UsedSize = 0;
    int m_VertexCount = 0;
    int m_AllocatedSize = 0; // used size + 16
};

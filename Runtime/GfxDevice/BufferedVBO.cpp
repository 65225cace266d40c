/*
 * Keeps a packed CPU copy of the wanted vertex streams and describes it to draws. CopyVertexData
 * places the streams one after another and records their new offsets in m_CopyStreams.
 * GetChannelLayout combines those with the per-channel offsets, and both the pointer and the
 * offset getters build on it, so client arrays and a GL buffer holding the copy share one layout.
 * Mapping hands out memory inside the same copy.
 */
#include "Runtime/GfxDevice/BufferedVBO.h"

#include "Runtime/GfxDevice/GLEnumTables.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
int AlignTo16(int value)
{
    // Rounds up to a multiple of 16: 120 becomes 128, and 128 stays 128.
    return (value + 15) & ~15;
}
} // namespace

BufferedVBO::BufferedVBO() = default;

BufferedVBO::~BufferedVBO()
{
    FreeCopy();
}

void BufferedVBO::FreeCopy()
{
    if (m_Copy != nullptr)
        MIREL_FREE(kMemVertexData, m_Copy);
    m_Copy = nullptr;
}

void BufferedVBO::CopyVertexData(const VertexBufferData& data, uint32_t streamModeFilter)
{
    // Channel offsets are relative to their stream, so they stay right after the streams are
    // repacked below.
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    int used = 0;
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        StreamInfo info = data.streams[stream];
        const bool wanted = info.channelMask != 0 && (streamModeFilter & (1u << m_StreamModes[stream])) != 0;
        if (!wanted)
        {
            // The cleared entry has no channel mask, which is how GetChannelLayout later sees the
            // channels of a skipped stream as absent.
            m_CopyStreams[stream] = StreamInfo();
            continue;
        }
        // The source offset is replaced by the place in the copy. With 10 vertices and strides of
        // 12 and 8, the streams start at 0 and 128, used ends at 208 and 224 bytes are allocated.
        info.offset = static_cast<uint32_t>(used);
        m_CopyStreams[stream] = info;
        used += AlignTo16(data.vertexCount * info.stride);
    }
    const int allocated = used + 16;
    // FreeCopy leaves m_AllocatedSize as it was, so the null test is needed to allocate again at
    // an unchanged size. A new block makes pointers from an earlier map or GetChannelPointers
    // invalid.
    if (allocated != m_AllocatedSize || m_Copy == nullptr)
    {
        FreeCopy();
        m_Copy = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemVertexData, allocated, 32));
        m_AllocatedSize = allocated;
    }
    m_UsedSize = used;
    m_VertexCount = data.vertexCount;
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        const StreamInfo& info = m_CopyStreams[stream];
        if (info.channelMask == 0)
            continue;
        const size_t bytes = static_cast<size_t>(data.vertexCount) * info.stride;
        const uint32_t source = data.streams[stream].offset;
        // A layout that points past the data it came with is copied only as far as the data goes.
        if (data.buffer == nullptr || source > static_cast<uint32_t>(data.bufferSize))
            std::memset(m_Copy + info.offset, 0, bytes);
        else
        {
            // With 100 bytes of data, a source offset of 64 and 48 bytes wanted, 36 are copied and
            // the last 12 are zeroed.
            const size_t available = std::min(bytes, static_cast<size_t>(data.bufferSize) - source);
            std::memcpy(m_Copy + info.offset, data.buffer + source, available);
            std::memset(m_Copy + info.offset + available, 0, bytes - available);
        }
    }
}

void BufferedVBO::GetChannelPointers(const uint8_t* pointers[kVertexChannelCount], int strides[kVertexChannelCount]) const
{
    int offsets[kVertexChannelCount];
    GetChannelLayout(offsets, strides);
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        pointers[channel] = offsets[channel] >= 0 && m_Copy != nullptr ? m_Copy + offsets[channel] : nullptr;
}

void BufferedVBO::GetChannelOffsets(const uint8_t* offsets[kVertexChannelCount], int strides[kVertexChannelCount]) const
{
    int layout[kVertexChannelCount];
    GetChannelLayout(layout, strides);
    // An absent channel's -1 becomes offset 0, which a present channel may also have; the stride
    // of 0 tells them apart.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        offsets[channel] = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(std::max(layout[channel], 0)));
}

void BufferedVBO::GetChannelLayout(int offsets[kVertexChannelCount], int strides[kVertexChannelCount]) const
{
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const ChannelInfo& info = m_Channels[channel];
        // An out-of-range stream number falls back to stream 0 to keep the index inside the table.
        const StreamInfo& stream = m_CopyStreams[info.stream < kMaxVertexStreams ? info.stream : 0];
        if (!info.IsValid() || stream.channelMask == 0)
        {
            offsets[channel] = -1;
            strides[channel] = 0;
            continue;
        }
        offsets[channel] = static_cast<int>(stream.offset + info.offset);
        strides[channel] = stream.stride;
    }
}

bool BufferedVBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    // Static streams cannot be mapped, nor can anything once the copy is freed; on failure `out`
    // is left untouched.
    if (stream >= kMaxVertexStreams || m_StreamModes[stream] == kStreamModeStatic || m_Copy == nullptr)
        return false;
    const StreamInfo& info = m_CopyStreams[stream];
    out.buffer = m_Copy + info.offset;
    out.channelMask = info.channelMask;
    out.stride = info.stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[stream] = true;
    return true;
}

void BufferedVBO::UnmapVertexStream(unsigned stream)
{
    if (stream < kMaxVertexStreams)
        m_StreamMapped[stream] = false;
}

void BufferedVBO::GetVertexArrays(bool fromBuffer, VertexArrays& arrays) const
{
    if (fromBuffer)
        GetChannelOffsets(arrays.pointers, arrays.strides);
    else
        GetChannelPointers(arrays.pointers, arrays.strides);
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // Component count and type of an invalid channel keep the caller's values, while its
        // pointer and stride were already set above.
        if (!m_Channels[channel].IsValid())
            continue;
        // The colour format always counts as four components, whatever dimension the channel
        // stores.
        arrays.components[channel] = m_Channels[channel].format == kChannelFormatColor ? 4 : m_Channels[channel].dimension;
        arrays.types[channel] = GetVertexChannelGLType(m_Channels[channel].format);
    }
}

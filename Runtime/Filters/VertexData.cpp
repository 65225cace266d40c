/*
 * A mesh's vertex block is laid out, allocated and converted here; each channel has a format and a
 * place in one of several interleaved streams. ComputeLayout fills the channel and stream tables
 * from a channel mask, a stream layout and a format set. Resize saves the old tables first, then
 * either reallocates the block or copies the shared channels into a new one through CopyChannels.
 * The tables, the vertex count and m_DataSize must together describe the block at m_Data, which
 * IsConsistent checks.
 */
#include "Runtime/Filters/VertexData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

// One stream with every channel interleaved; the split layout below keeps position, normal and
// tangent apart from colour and texture coordinates.
const VertexStreamsLayout kVertexStreamsDefault = {{kChannelMaskAll, 0, 0, 0}};
const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit = {
    {kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTangent,
     kChannelMaskColor | kChannelMaskTexCoord0 | kChannelMaskTexCoord1, 0, 0}};

const VertexChannelFormats kVertexChannelsDefault = {{{kChannelFormatFloat, 3},
                                                      {kChannelFormatFloat, 3},
                                                      {kChannelFormatColor, 1},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 2},
                                                      {kChannelFormatFloat, 4}}};
// With all channels a vertex takes 12 + 8 + 4 + 4 + 4 + 8 = 40 bytes, against 60 in the default
// set and 32 in the compact one. Positions stay full floats in all three.
const VertexChannelFormats kVertexChannelsHalf = {{{kChannelFormatFloat, 3},
                                                   {kChannelFormatFloat16, 4},
                                                   {kChannelFormatColor, 1},
                                                   {kChannelFormatFloat16, 2},
                                                   {kChannelFormatFloat16, 2},
                                                   {kChannelFormatFloat16, 4}}};
const VertexChannelFormats kVertexChannelsCompact = {{{kChannelFormatFloat, 3},
                                                      {kChannelFormatByte, 4},
                                                      {kChannelFormatColor, 1},
                                                      {kChannelFormatFloat16, 2},
                                                      {kChannelFormatFloat16, 2},
                                                      {kChannelFormatByte, 4}}};

const VertexChannelFormats& GetVertexChannelFormatSet(int streamCompression)
{
    switch (streamCompression)
    {
    case 1: return kVertexChannelsHalf;
    case 2: return kVertexChannelsCompact;
    default: return kVertexChannelsDefault;
    }
}

// Bytes per component. A colour counts as one component of 4 bytes, and an unknown format gives 0.
int GetChannelFormatSize(int format)
{
    static const int kSizes[4] = {4, 2, 4, 1};
    return format >= 0 && format < 4 ? kSizes[format] : 0;
}

namespace
{
// Rounds up to a multiple of 16: 180 becomes 192, and 192 stays as it is.
uint64_t AlignStreamOffset(uint64_t offset)
{
    return (offset + 15u) & ~uint64_t(15u);
}
}

VertexData::VertexData()
    : m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0), m_ReadTablesValid(true)
{
}

VertexData::~VertexData()
{
    FreeData();
}

// Only the tables and sizes change; m_Data is left alone. A caller with a live block must
// therefore save the old tables first, as Resize does, or the block can no longer be read.
void VertexData::ComputeLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelFormats& formats)
{
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        m_Streams[s] = StreamInfo();
        const uint32_t mask = channelMask & streams.channelMasks[s];
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        // Channels are packed in index order without padding, so the stride so far is the offset
        // of the next one. Offset and stride are stored in one byte each, which limits a stream to
        // 255 bytes per vertex.
        for (int c = 0; c < kChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            const auto& entry = formats.channels[c];
            m_Channels[c].stream = uint8_t(s);
            m_Channels[c].offset = uint8_t(stride);
            m_Channels[c].format = entry.format;
            m_Channels[c].dimension = entry.dimension;
            stride += uint32_t(entry.dimension) * uint32_t(GetChannelFormatSize(entry.format));
        }
        const uint64_t offset = AlignStreamOffset(running);
        m_Streams[s].channelMask = mask;
        m_Streams[s].stride = uint8_t(stride);
        m_Streams[s].offset = uint32_t(offset);
        running = offset + uint64_t(stride) * vertexCount;
        m_VertexSize += stride;
        // Stops before a further stream gets an offset that no longer fits in 32 bits; the sum
        // itself is kept in 64 bits so that it cannot wrap.
        if (running > 0xFFFFFFFFu)
            break;
    }
    if (running > 0xFFFFFFFFu)
    {
        ErrorString(Format("Vertex data of %u vertices, %u bytes each, does not fit in 4 GB; the vertices are dropped",
                           vertexCount, m_VertexSize)
                        .c_str());
        // Leaves a valid empty layout instead of a truncated one, so Resize goes on with zero
        // vertices and no channels.
        m_CurrentChannels = 0;
        m_VertexCount = 0;
        m_VertexSize = 0;
        running = 0;
        for (StreamInfo& stream : m_Streams)
            stream = StreamInfo();
    }
    // Clears what an earlier layout left in unused channels; otherwise SameTables could see a
    // difference where there is none.
    for (int c = 0; c < kChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = ChannelInfo();
    m_DataSize = size_t(running);
}

// Works from the stored tables rather than m_DataSize, taking the end of the furthest stream, so
// that IsConsistent can compare the two.
uint64_t VertexData::GetRequiredDataSize() const
{
    uint64_t end = 0;
    for (const StreamInfo& stream : m_Streams)
        if (stream.channelMask)
            end = std::max(end, uint64_t(stream.offset) + uint64_t(stream.stride) * m_VertexCount);
    return end;
}

bool VertexData::IsConsistent() const
{
    if (!m_ReadTablesValid)
        return false;
    // Without vertices nothing is read, so a missing block is fine.
    if (m_VertexCount == 0)
        return true;
    return m_Data != nullptr && GetRequiredDataSize() <= m_DataSize;
}

// Overwrites m_Data without freeing it, so the caller must keep hold of the old block. The 16
// spare bytes are not part of m_DataSize, and the reallocation in Resize has to add them too.
void VertexData::AllocateBlock(size_t size)
{
    m_Data = static_cast<uint8_t*>(AllocateMemory(size + 16, 32, kMemVertexData));
}

static bool SameTables(const ChannelInfo* a, const StreamInfo* sa, const ChannelInfo* b, const StreamInfo* sb)
{
    for (int c = 0; c < kChannelCount; ++c)
        if (std::memcmp(&a[c], &b[c], sizeof(ChannelInfo)) != 0)
            return false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (sa[s].channelMask != sb[s].channelMask || sa[s].offset != sb[s].offset || sa[s].stride != sb[s].stride ||
            sa[s].frequency != sb[s].frequency || sa[s].divider != sb[s].divider)
            return false;
    return true;
}

// Keeps the contents of the channels present both before and after, for as many vertices as both
// sizes have. Nothing is written here to added vertices or new channels.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelFormats& formats)
{
    ChannelInfo oldChannels[kChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const uint32_t oldChannelMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;

    ComputeLayout(channelMask, vertexCount, streams, formats);

    // With equal tables every vertex stays at its old offset, so reallocating is enough. One
    // stream at offset 0 meets this for any count. In the split layout with default formats the
    // first stride is 40, so going from 3 to 4 vertices moves the second stream from 128 to 160
    // and the data must be copied.
    if (oldData && SameTables(oldChannels, oldStreams, m_Channels, m_Streams))
    {
        m_Data = static_cast<uint8_t*>(ReallocateMemory(oldData, m_DataSize + 16, 32, kMemVertexData));
        return;
    }
    AllocateBlock(m_DataSize);
    if (oldData)
    {
        // The smaller count and the common channels keep the copy inside both blocks. The old
        // block can be freed only after this.
        CopyChannels(std::min(vertexCount, oldCount), oldChannelMask & m_CurrentChannels, oldChannels, oldStreams,
                     oldData, m_Channels, m_Streams, m_Data);
        FreeMemory(oldData, kMemVertexData);
    }
}

// True when no stream holds a channel that the given layout does not allow there. Channels may be
// missing, so data without channels fits every layout.
bool VertexData::StreamsFit(const VertexStreamsLayout& streams) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask & ~streams.channelMasks[s])
            return false;
    return true;
}

// A dimension of 0 marks an absent channel, which cannot cause a mismatch.
bool VertexData::FormatsMatch(const VertexChannelFormats& formats) const
{
    for (int c = 0; c < kChannelCount; ++c)
        if (m_Channels[c].dimension != 0 && (m_Channels[c].format != formats.channels[c].format ||
                                             m_Channels[c].dimension != formats.channels[c].dimension))
            return false;
    return true;
}

// Together with GetChannelFormats this gives the current layout in the form Resize takes, so the
// count can change while the arrangement stays.
VertexStreamsLayout VertexData::GetStreamMasks() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

VertexChannelFormats VertexData::GetChannelFormats() const
{
    VertexChannelFormats formats;
    for (int c = 0; c < kChannelCount; ++c)
        formats.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return formats;
}

// An end mark for loops that step by the stride, to be compared with and not read. For offset 24,
// stride 60 and 3 vertices it lies 24 + 180 = 204 bytes into the stream.
const void* VertexData::GetChannelEnd(int channel) const
{
    if (!HasChannel(channel) || !m_Data)
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& stream = m_Streams[info.stream];
    return m_Data + stream.offset + info.offset + size_t(m_VertexCount) * stream.stride;
}

// Exchanges ownership of the blocks without copying vertices. Every field has to be listed, or a
// block would end up with the other object's description.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_ReadTablesValid, other.m_ReadTablesValid);
}

// The tables and the count stay, so with vertices left IsConsistent is false until a new block is
// set. Clearing the pointer prevents a second release by the destructor.
void VertexData::FreeData()
{
    FreeMemory(m_Data, kMemVertexData);
    m_Data = nullptr;
}

// Shifts exponent and mantissa into float position, then corrects the exponent bias from 15 to 127
// by adding 112 << 23. For 1.0, 0x3C00 becomes 0x07800000 and then 0x3F800000.
float HalfToFloat(uint16_t half)
{
    const uint32_t magnitude = half & 0x7FFFu;
    uint32_t bits = 0;
    if (magnitude != 0)
    {
        bits = magnitude << 13;
        const uint32_t exponent = (half >> 10) & 0x1Fu;
        // Infinity and NaN need the full exponent 255, so 224 is added instead of 112: 0x7C00
        // becomes 0x7F800000.
        if (exponent == 31)
            bits += 0x70000000u;
        else if (exponent != 0)
            bits += 0x38000000u;
        else
        {
            // Subnormal: let the FPU normalise it by subtracting the implicit leading one.
            uint32_t biased = bits + 0x38800000u;
            float f;
            std::memcpy(&f, &biased, 4);
            f -= 6.103515625e-05f; // 2^-14
            std::memcpy(&bits, &f, 4);
        }
    }
    // The sign is added last and also applies to zero, so negative zero is kept.
    bits |= uint32_t(half & 0x8000u) << 16;
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

// Source and destination each have their own tables, so offsets, strides and formats may differ.
// Both must describe each channel in the mask and hold at least vertexCount vertices.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                  const StreamInfo* sourceStreams, const uint8_t* sourceData, const ChannelInfo* destinationChannels,
                  const StreamInfo* destinationStreams, uint8_t* destinationData)
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destinationStreams[to.stream];
        const uint8_t* source = sourceData + fromStream.offset + from.offset;
        uint8_t* destination = destinationData + toStream.offset + to.offset;
        const size_t sourceStride = fromStream.stride, destinationStride = toStream.stride;
        if (from.format == to.format)
        {
            // Never more than the destination slot holds: stored dimensions may differ from the set's.
            const size_t bytes =
                size_t(std::min(from.dimension, to.dimension)) * size_t(GetChannelFormatSize(from.format));
            for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride, destination += destinationStride)
                std::memcpy(destination, source, bytes);
        }
        else if ((from.format == kChannelFormatFloat16 || from.format == kChannelFormatByte) &&
                 to.format == kChannelFormatFloat)
        {
            const int common = std::min(from.dimension, to.dimension);
            for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride, destination += destinationStride)
            {
                // Components the source lacks are written as zero when widening, whereas the plain
                // copy above leaves them untouched.
                float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int k = 0; k < common; ++k)
                {
                    if (from.format == kChannelFormatFloat16)
                    {
                        uint16_t half;
                        // Copied bytewise because the half need not lie at an aligned address.
                        std::memcpy(&half, source + 2 * k, 2);
                        values[k] = HalfToFloat(half);
                    }
                    else
                        values[k] = SignedByteToFloat(int8_t(source[k]));
                }
                std::memcpy(destination, values, size_t(std::min<int>(to.dimension, 4)) * 4);
            }
        }
        else
        {
            // Reported once per channel; its destination stays unwritten and the remaining
            // channels are still copied. Narrowing from float ends here.
            ErrorString("Unsupported conversion of vertex formats");
        }
    }
}

// Channels missing on either side are masked out, but the count is not limited here: both objects
// must hold that many vertices.
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                            VertexData& destination)
{
    CopyChannels(vertexCount, channelMask & source.GetChannelMask() & destination.GetChannelMask(),
                 source.GetChannels(), source.GetStreams(), source.GetDataPtr(), destination.GetChannels(),
                 destination.GetStreams(), destination.GetDataPtr());
}

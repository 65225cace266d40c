// VertexData: one mesh's vertex channels in up to four interleaved streams inside one owned block.
// The layout is always derived from the channel set, the vertex count, a stream assignment and a
// format set; meshes, combining, compression and skinning read and write it through StrideIterator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VertexBufferData.h"
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Filters/MeshTransferUtility.h"

// Channel numbers of a mesh (the same numbers as the shader binding sources).
enum VertexChannel
{
    kChannelVertex = 0,
    kChannelNormal = 1,
    kChannelColor = 2,
    kChannelTexCoord0 = 3,
    kChannelTexCoord1 = 4,
    kChannelTangent = 5,
    kChannelCount = 6
};

enum
{
    kChannelMaskVertex = 1 << kChannelVertex,
    kChannelMaskNormal = 1 << kChannelNormal,
    kChannelMaskColor = 1 << kChannelColor,
    kChannelMaskTexCoord0 = 1 << kChannelTexCoord0,
    kChannelMaskTexCoord1 = 1 << kChannelTexCoord1,
    kChannelMaskTangent = 1 << kChannelTangent,
    kChannelMaskAll = 0x3F
};

// Bytes of one component of a channel format; 0 for a code outside the table.
int GetChannelFormatSize(int format);

// (format, dimension) of each channel, in channel order.
struct VertexChannelFormats
{
    struct Entry
    {
        uint8_t format;
        uint8_t dimension;
    };
    Entry channels[kChannelCount];
};

// The channel mask each stream may hold.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};

// Every channel in stream 0.
extern const VertexStreamsLayout kVertexStreamsDefault;
// Position, normal and tangent in stream 0, colour and texture coordinates in stream 1: skinning
// rewrites one stream only.
extern const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit;

// Stream compression 0, 1 and 2 of a mesh.
extern const VertexChannelFormats kVertexChannelsDefault;
extern const VertexChannelFormats kVertexChannelsHalf;
extern const VertexChannelFormats kVertexChannelsCompact;
const VertexChannelFormats& GetVertexChannelFormatSet(int streamCompression);

// A pointer that advances by a stream's stride.
template<class T>
class StrideIterator
{
public:
    StrideIterator() : m_Pointer(nullptr), m_Stride(0) {}
    StrideIterator(void* pointer, int stride) : m_Pointer(static_cast<uint8_t*>(pointer)), m_Stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T* operator->() const { return reinterpret_cast<T*>(m_Pointer); }
    T& operator[](size_t index) const { return *reinterpret_cast<T*>(m_Pointer + index * size_t(m_Stride)); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    bool operator!=(const void* end) const { return m_Pointer != end; }
    bool operator==(const void* end) const { return m_Pointer == end; }
    void* GetPointer() const { return m_Pointer; }
    int GetStride() const { return m_Stride; }
    bool IsNull() const { return m_Pointer == nullptr; }

private:
    uint8_t* m_Pointer;
    int m_Stride;
};

class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Sizes are computed in 64 bits. A layout whose data would not fit the 32-bit stream offsets
    // is not made: the error is logged and the layout is left empty (no channels, no vertices).
    void ComputeLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelFormats& formats);
    // Recomputes the layout and moves the existing vertices into it; channels new to the layout and
    // vertices past the old count are left uninitialised.
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                const VertexChannelFormats& formats);
    bool StreamsFit(const VertexStreamsLayout& streams) const;
    bool FormatsMatch(const VertexChannelFormats& formats) const;
    VertexStreamsLayout GetStreamMasks() const;
    VertexChannelFormats GetChannelFormats() const;

    template<class T>
    StrideIterator<T> MakeChannelIterator(int channel) const
    {
        if (!HasChannel(channel) || !m_Data)
            return StrideIterator<T>();
        const ChannelInfo& info = m_Channels[channel];
        return StrideIterator<T>(m_Data + m_Streams[info.stream].offset + info.offset, m_Streams[info.stream].stride);
    }
    // begin + vertex count x stride, or null when the channel is absent.
    const void* GetChannelEnd(int channel) const;

    void Swap(VertexData& other);
    void FreeData();

    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1u; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    size_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }

    // Read data is outside input: true when the stored tables hold only known formats and small
    // dimensions and the stored bytes cover what the recomputed layout addresses.
    bool IsConsistent() const;
    // Bytes the current layout addresses (end of the last stream), computed without overflow.
    uint64_t GetRequiredDataSize() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void AllocateBlock(size_t size);

    ChannelInfo m_Channels[kChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize;       // bytes per vertex over all streams
    uint8_t* m_Data;             // owned, 32-byte aligned, m_DataSize + 16 bytes; may be null
    uint32_t m_CurrentChannels;  // bit per present channel
    uint32_t m_VertexCount;
    size_t m_DataSize;           // bytes of vertex data in the block
    bool m_ReadTablesValid;      // false when read tables held unknown formats or counts
};

// Copies or converts the masked channels of the first vertexCount vertices from one layout into
// another; unsupported pairs log "Unsupported conversion of vertex formats" and are skipped.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                  const StreamInfo* sourceStreams, const uint8_t* sourceData, const ChannelInfo* destinationChannels,
                  const StreamInfo* destinationStreams, uint8_t* destinationData);
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                            VertexData& destination);

// Exact half to single precision.
float HalfToFloat(uint16_t half);
// A compact-format byte component as both the CPU conversion and the device read it: signed
// normalised, max(b / 127, -1).
inline float SignedByteToFloat(int8_t value)
{
    const float f = float(value) / 127.0f;
    return f < -1.0f ? -1.0f : f;
}

// The serialized records of the channel and stream tables (their own field order and names).
struct SerializedChannelInfo
{
    enum { kMinimumStreamSize = 4 };
    uint8_t stream = 0, offset = 0, format = 0, dimension = 0;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class V>
    void Transfer(V& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

struct SerializedStreamInfo
{
    enum { kMinimumStreamSize = 12 };
    uint32_t channelMask = 0, offset = 0;
    uint8_t stride = 0, dividerOp = 0;
    uint16_t frequency = 0;
    static const char* GetTypeString() { return "StreamInfo"; }
    template<class V>
    void Transfer(V& transfer)
    {
        TransferUInt32(transfer, channelMask, "channelMask");
        TransferUInt32(transfer, offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(dividerOp, "dividerOp");
        transfer.Transfer(frequency, "frequency");
    }
};

// Visitors that stream bytes; text descriptions have no form for raw vertex bytes.
template<class T, class = void> struct HasTypelessData : std::false_type {};
template<class T>
struct HasTypelessData<T, std::void_t<decltype(std::declval<T&>().TransferTypelessDataBytes(0, nullptr))>>
    : std::true_type {};

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (!HasTypelessData<TransferFunction>::value)
        return;
    else
    {
    TransferUInt32(transfer, m_CurrentChannels, "m_CurrentChannels", 1);
    TransferUInt32(transfer, m_VertexCount, "m_VertexCount", 1);

    std::vector<SerializedChannelInfo> channels(transfer.IsWriting() ? kChannelCount : 0);
    std::vector<SerializedStreamInfo> streams(transfer.IsWriting() ? kMaxVertexStreams : 0);
    if (transfer.IsWriting())
    {
        for (int i = 0; i < kChannelCount; ++i)
            channels[i] = {m_Channels[i].stream, m_Channels[i].offset, m_Channels[i].format, m_Channels[i].dimension};
        for (int i = 0; i < kMaxVertexStreams; ++i)
            streams[i] = {m_Streams[i].channelMask, m_Streams[i].offset, m_Streams[i].stride, m_Streams[i].divider,
                          m_Streams[i].frequency};
    }
    transfer.Transfer(channels, "m_Channels", 1);
    transfer.Transfer(streams, "m_Streams", 1);

    int32_t byteCount = int32_t(m_DataSize);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(byteCount, "m_DataSize", 1);
        transfer.TransferTypelessDataBytes(byteCount, m_Data);
        return;
    }

    // Reading: the stored tables only name the formats and which stream holds what; the layout
    // itself is always recomputed from them.
    m_ReadTablesValid = true;
    if (channels.size() == kChannelCount)
        for (int i = 0; i < kChannelCount; ++i)
        {
            m_Channels[i].stream = channels[i].stream;
            m_Channels[i].offset = channels[i].offset;
            m_Channels[i].format = channels[i].format;
            m_Channels[i].dimension = channels[i].dimension;
        }
    VertexStreamsLayout assignment = {{0, 0, 0, 0}};
    if (streams.size() == kMaxVertexStreams)
        for (int i = 0; i < kMaxVertexStreams; ++i)
            assignment.channelMasks[i] = streams[i].channelMask;
    const uint32_t streamChannels =
        assignment.channelMasks[0] | assignment.channelMasks[1] | assignment.channelMasks[2] | assignment.channelMasks[3];
    const uint32_t readCount = m_VertexCount;
    if (streamChannels != 0)
    {
        const VertexChannelFormats formats = GetChannelFormats();
        for (const auto& entry : formats.channels)
            if (entry.format > kChannelFormatByte || entry.dimension > 4)
                m_ReadTablesValid = false;
        ComputeLayout(streamChannels, m_VertexCount, assignment, formats);
    }
    else
    {
        ComputeLayout(m_CurrentChannels, m_VertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
    }
    // A count the layout could not be made for leaves the read data unusable.
    if (m_VertexCount != readCount)
        m_ReadTablesValid = false;

    transfer.TransferTypelessData(byteCount, "m_DataSize", 1);
    m_DataSize = size_t(byteCount < 0 ? 0 : byteCount);
    FreeData();
    AllocateBlock(m_DataSize);
    transfer.TransferTypelessDataBytes(byteCount, m_Data);
    }
}

// Vertex layout: channel offsets, stream placement and sizes from the rules, resizing with format
// conversion, exact half-precision decoding, and the serialized tables' fallbacks.
#include <gtest/gtest.h>

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "Runtime/Filters/VertexData.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Utilities/Vector3.h"
#include "Tests/TestSupport/LogCapture.h"

// Layouts are built from a channel mask, a vertex count, a stream table and a format table, then
// read back as offsets, strides and sizes. Tests that need contents call Resize first and then
// reach the bytes through channel iterators or the raw data pointer. The serialization tests pass
// through the small write and read helpers, sometimes with bytes built or altered by hand. The
// rest check the number decoders and the vertex transform, whose results depend on these same
// layouts.
TEST(VertexData, LayoutFollowsChannelOrderStreamsAndSixteenByteStarts)
{
    const struct
    {
        const char* name;
        uint32_t channels, count;
        const VertexStreamsLayout* streams;
        // Offsets count from the start of the channel's own stream. In the split layout channels
        // 0, 1 and 5 share stream 0 (12 + 12 + 16 = 40), and channels 2, 3 and 4 share stream 1 (4
        // + 8 + 8 = 20).
        uint8_t offsets[6];
        uint8_t stride0, stride1;
        // A second stream starts on a multiple of 16: 3 vertices x 40 = 120 is raised to 128, and
        // 3 x 20 more ends at 188. With 10 vertices 400 already fits, so nothing is added. The end
        // of the data is not padded.
        uint32_t stream1Offset, dataSize;
    } cases[] = {
        {"single stream", 0x3F, 10, &kVertexStreamsDefault, {0, 12, 24, 28, 36, 44}, 60, 0, 0, 600},
        {"split, 10 vertices", 0x3F, 10, &kVertexStreamsSkinnedHotColdSplit, {0, 12, 0, 4, 12, 24}, 40, 20, 400, 600},
        {"split, 3 vertices", 0x3F, 3, &kVertexStreamsSkinnedHotColdSplit, {0, 12, 0, 4, 12, 24}, 40, 20, 128, 188},
        {"no vertices", 0x3F, 0, &kVertexStreamsSkinnedHotColdSplit, {0, 12, 0, 4, 12, 24}, 40, 20, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        data.ComputeLayout(c.channels, c.count, *c.streams, kVertexChannelsDefault);
        for (int channel = 0; channel < kChannelCount; ++channel)
            EXPECT_EQ(c.offsets[channel], data.GetChannel(channel).offset) << channel;
        EXPECT_EQ(c.stride0, data.GetStream(0).stride);
        EXPECT_EQ(c.stride1, data.GetStream(1).stride);
        EXPECT_EQ(c.stream1Offset, data.GetStream(1).offset);
        EXPECT_EQ(c.dataSize, data.GetDataSize());
        EXPECT_EQ(uint32_t(c.stride0 + c.stride1), data.GetVertexSize());
    }
}

TEST(VertexData, SizesPastThirtyTwoBitsAreComputedWholeOrTheLayoutIsRefused)
{
    // Positions and normals, 24 bytes a vertex. 357,913,942 vertices are 8 bytes past 4 GB (a
    // 32-bit product wraps to 8); 100,000,000 two streams of 1.2 GB each.
    const VertexStreamsLayout twoStreams = {{kChannelMaskVertex, kChannelMaskNormal, 0, 0}};
    const struct
    {
        const char* name;
        uint32_t count;
        const VertexStreamsLayout* streams;
        // With 200,000,000 vertices each of the two streams takes 2.4 GB and would fit alone, but
        // the second would end at 4.8 GB. The limit therefore applies to the whole layout and not
        // to each stream.
        uint64_t dataSize; // 0 when refused
    } cases[] = {
        {"just past 4 GB", 357913942u, &kVertexStreamsDefault, 0},
        {"the largest count", 0xFFFFFFFFu, &kVertexStreamsDefault, 0},
        {"second stream past 4 GB", 200000000u, &twoStreams, 0},
        {"2.4 GB in one stream", 100000000u, &kVertexStreamsDefault, 2400000000u},
        {"2.4 GB in two streams", 100000000u, &twoStreams, 2400000000u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        LogCapture capture;
        data.ComputeLayout(kChannelMaskVertex | kChannelMaskNormal, c.count, *c.streams, kVertexChannelsDefault);
        EXPECT_EQ(c.dataSize, uint64_t(data.GetDataSize()));
        EXPECT_EQ(c.dataSize, data.GetRequiredDataSize());
        if (c.dataSize == 0)
        {
            // A refusal logs a single error and leaves an empty layout, with no vertices and no
            // channels, instead of a partly filled one.
            EXPECT_TRUE(capture.ExactlyOneError("does not fit in 4 GB"));
            EXPECT_EQ(0u, data.GetVertexCount());
            EXPECT_EQ(0u, data.GetChannelMask());
            EXPECT_EQ(0u, data.GetVertexSize());
        }
        else
        {
            EXPECT_TRUE(capture.NothingLogged());
            EXPECT_EQ(c.count, data.GetVertexCount());
            EXPECT_EQ(24u, data.GetVertexSize());
        }
    }
}

TEST(VertexData, ChannelsNoStreamAdmitsAreDropped)
{
    const VertexStreamsLayout onlyPositions = {{kChannelMaskVertex, 0, 0, 0}};
    VertexData data;
    data.ComputeLayout(kChannelMaskVertex | kChannelMaskNormal, 4, onlyPositions, kVertexChannelsDefault);
    // The normal was asked for, but no stream's mask includes it, so its bit disappears from the
    // resulting mask too.
    EXPECT_EQ(uint32_t(kChannelMaskVertex), data.GetChannelMask());
    const ChannelInfo& normal = data.GetChannel(kChannelNormal);
    // The OR is zero only if all four fields are zero.
    EXPECT_EQ(0, normal.stream | normal.offset | normal.format | normal.dimension);
}

TEST(VertexData, ResizeConvertsHalfToFloatAndRefusesTheOtherWayPerChannel)
{
    VertexData data;
    const uint32_t channels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0;
    data.Resize(2, channels, kVertexStreamsDefault, kVertexChannelsHalf);
    StrideIterator<uint16_t> normal = data.MakeChannelIterator<uint16_t>(kChannelNormal);
    const uint16_t halves[4] = {0x3C00, 0xBC00, 0x3800, 0x3C00}; // 1, -1, 0.5, 1 (w dropped)
    // A normal in this format takes four halves, 8 bytes. Both vertices are filled so that reading
    // the second one later also tests the stride.
    std::memcpy(&normal[0], halves, 8);
    std::memcpy(&normal[1], halves, 8);

    data.Resize(2, channels, kVertexStreamsDefault, kVertexChannelsDefault);
    // The resize changed the format and the stride, so the iterator has to be made again; the old
    // one describes the previous layout.
    StrideIterator<Vector3f> converted = data.MakeChannelIterator<Vector3f>(kChannelNormal);
    EXPECT_EQ(Vector3f(1.0f, -1.0f, 0.5f), converted[1]);

    LogCapture capture;
    data.Resize(2, 0x3F, kVertexStreamsDefault, kVertexChannelsDefault);
    // Adding channels under the same format table converts nothing, so nothing may be logged.
    EXPECT_EQ(0u, capture.Count());
    // Going from float to half is refused once per channel, not once per vertex: two vertices
    // still give 4 errors, not 8.
    data.Resize(2, 0x3F, kVertexStreamsDefault, kVertexChannelsHalf);
    // Normal, both texture coordinates and the tangent differ; position and colour copy.
    EXPECT_EQ(4u, capture.CountMatching(kLogTypeError, "Unsupported conversion of vertex formats"));
}

TEST(VertexData, ResizeKeepingTheTablesKeepsTheBytesInPlace)
{
    VertexData data;
    data.Resize(3, kChannelMaskVertex, kVertexStreamsDefault, kVertexChannelsDefault);
    StrideIterator<Vector3f> p = data.MakeChannelIterator<Vector3f>(kChannelVertex);
    for (int i = 0; i < 3; ++i)
        p[i] = Vector3f(float(i), 1.0f, 2.0f);
    data.Resize(5, kChannelMaskVertex, kVertexStreamsDefault, kVertexChannelsDefault);
    // Vertex 2 is the last one that existed before growing, so finding it intact shows that all
    // the old bytes could be carried over. The two added vertices are not examined.
    StrideIterator<Vector3f> q = data.MakeChannelIterator<Vector3f>(kChannelVertex);
    EXPECT_EQ(Vector3f(2.0f, 1.0f, 2.0f), q[2]);
    EXPECT_EQ(60u, data.GetDataSize());
}

TEST(VertexData, CompactBytesReadAsSignedNormalised)
{
    // -128 / 127 would be about -1.008, so the lowest byte has to be held at -1, the same value as
    // -127.
    const struct
    {
        int8_t byte;
        float value;
    } cases[] = {{127, 1.0f}, {-127, -1.0f}, {-128, -1.0f}, {0, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.value, SignedByteToFloat(c.byte)) << int(c.byte);
}

TEST(VertexData, HalfValuesDecodeExactly)
{
    // 0x0001 and 0x03FF are the smallest and largest subnormal halves, 1 and 1023 steps of 2^-24,
    // which have no implicit leading bit and need their own decoding.
    const struct
    {
        uint16_t half;
        float value;
    } cases[] = {{0x3C00, 1.0f}, {0x8000, -0.0f}, {0x7C00, INFINITY}, {0x0001, std::ldexp(1.0f, -24)},
                 {0xC000, -2.0f}, {0x03FF, std::ldexp(1023.0f, -24)}};
    for (const auto& c : cases)
    {
        const float f = HalfToFloat(c.half);
        // The bits are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(0, std::memcmp(&f, &c.value, 4)) << std::hex << c.half;
    }
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

// The attribute enables the F16C instructions for this function alone, so the rest of the file
// still runs on processors without them. Callers must check for support first.
__attribute__((target("f16c"))) static float HardwareHalfToFloat(uint16_t half)
{
    return _mm_cvtss_f32(_mm_cvtph_ps(_mm_cvtsi32_si128(half)));
}

TEST(VertexData, HalfToFloatMatchesTheProcessorForEveryInput)
{
    if (!__builtin_cpu_supports("f16c"))
        GTEST_SKIP() << "no F16C on this processor";
    // Mismatches are counted so that a broken decoder gives one failure instead of thousands.
    int mismatches = 0;
    // The counter is wider than the input: a 16-bit one would wrap after 0xFFFF and the loop would
    // never end.
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const float mine = HalfToFloat(uint16_t(h)), hardware = HardwareHalfToFloat(uint16_t(h));
        uint32_t a, b;
        std::memcpy(&a, &mine, 4);
        std::memcpy(&b, &hardware, 4);
        // NaNs may differ in their quiet bit only.
        if (a != b && !(std::isnan(mine) && std::isnan(hardware) && (a | 0x00400000u) == (b | 0x00400000u)))
            ++mismatches;
    }
    EXPECT_EQ(0, mismatches);
}

namespace
{
std::vector<uint8_t> WriteVertexData(VertexData& data)
{
    // The array outlives the inner block, so the writer and the transfer are finished and
    // destroyed before the bytes are copied out.
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        data.Transfer(transfer);
        transfer.CompleteWriting();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ReadVertexData(VertexData& data, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
    data.Transfer(transfer);
    transfer.End();
}

// Appends the four bytes in the machine's own order.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), b, b + 4);
}
} // namespace

TEST(VertexData, RoundTripKeepsLayoutAndBytes)
{
    VertexData data;
    // Positions fill 3 x 12 = 36 bytes of stream 0, colours start at 48 in stream 1, and the total
    // is 60. The offset compared below is therefore not zero.
    data.Resize(3, kChannelMaskVertex | kChannelMaskColor, kVertexStreamsSkinnedHotColdSplit, kVertexChannelsDefault);
    // Filling the whole block also gives the 12 padding bytes between the streams a known value,
    // so the full comparison below is meaningful.
    std::memset(data.GetDataPtr(), 0x5A, data.GetDataSize());
    VertexData read;
    ReadVertexData(read, WriteVertexData(data));
    EXPECT_EQ(data.GetChannelMask(), read.GetChannelMask());
    EXPECT_EQ(data.GetStream(1).offset, read.GetStream(1).offset);
    ASSERT_EQ(data.GetDataSize(), read.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), read.GetDataPtr(), data.GetDataSize()));
    EXPECT_TRUE(read.IsConsistent());
}

TEST(VertexData, StoredDataWithoutStreamsGetsTheSingleStreamFloatLayout)
{
    // The fields must be appended in the order Transfer reads them. Empty channel and stream
    // tables leave only the mask and the count to derive a layout from.
    std::vector<uint8_t> bytes;
    PutU32(bytes, kChannelMaskVertex | kChannelMaskTexCoord0); // m_CurrentChannels
    PutU32(bytes, 2);                                           // m_VertexCount
    PutU32(bytes, 0);                                           // no channels
    PutU32(bytes, 0);                                           // no streams
    PutU32(bytes, 40);                                          // 2 x (12 + 8) bytes
    bytes.resize(bytes.size() + 40, 0);
    VertexData data;
    ReadVertexData(data, bytes);
    // Position takes 12 bytes and the texture coordinate 8, packed in channel order, so the
    // coordinate starts at 12.
    EXPECT_EQ(20, data.GetStream(0).stride);
    EXPECT_EQ(12, data.GetChannel(kChannelTexCoord0).offset);
    EXPECT_EQ(uint32_t(kChannelFormatFloat), data.GetChannel(kChannelTexCoord0).format);
    EXPECT_TRUE(data.IsConsistent());
}

TEST(VertexData, StoredBytesShorterThanTheLayoutAreNotConsistent)
{
    VertexData data;
    data.Resize(4, kChannelMaskVertex, kVertexStreamsDefault, kVertexChannelsDefault);
    std::vector<uint8_t> bytes = WriteVertexData(data);
    // The byte count sits 48 bytes from the end (count + 48 bytes of positions): claim 12.
    const size_t countAt = bytes.size() - 48 - 4;
    const uint32_t shorter = 12;
    std::memcpy(&bytes[countAt], &shorter, 4);
    // The bytes are cut to match the claimed 12, so the read itself does not run short. Only the
    // disagreement with the layout remains: 4 vertices need 48 bytes.
    bytes.resize(countAt + 4 + 12);
    VertexData read;
    ReadVertexData(read, bytes);
    EXPECT_FALSE(read.IsConsistent());
}

TEST(VertexData, TransformVerticesScalesNormalsOnlyOnTheKernelPath)
{
    VertexData data;
    data.Resize(2, kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor, kVertexStreamsDefault,
                kVertexChannelsDefault);
    StrideIterator<Vector3f> p = data.MakeChannelIterator<Vector3f>(kChannelVertex);
    StrideIterator<Vector3f> n = data.MakeChannelIterator<Vector3f>(kChannelNormal);
    StrideIterator<uint32_t> c = data.MakeChannelIterator<uint32_t>(kChannelColor);
    for (int i = 0; i < 2; ++i)
        p[i] = Vector3f(1, float(i), 0), n[i] = Vector3f(0, 1, 0), c[i] = 0xAABBCCDDu;
    Matrix4x4f matrix;
    for (int i = 0; i < 3; ++i)
        matrix.Get(i, i) = 2.0f;
    matrix.Get(0, 3) = 5.0f;
    const uint8_t* sources[kVertexChannelCount] = {static_cast<uint8_t*>(p.GetPointer()),
                                                   static_cast<uint8_t*>(n.GetPointer()),
                                                   static_cast<uint8_t*>(c.GetPointer())};
    // All three channels are interleaved in one stream, so the position's stride of 12 + 12 + 4 =
    // 28 serves for each of them.
    const int strides[kVertexChannelCount] = {p.GetStride(), p.GetStride(), p.GetStride()};
    for (bool multiStream : {false, true})
    {
        SCOPED_TRACE(multiStream);
        // An output vertex is seven 4-byte slots: position in 0 to 2, normal in 3 to 5, colour in
        // 6. Two vertices make the 56 bytes expected as the return value.
        float out[2][7];
        ASSERT_EQ(56u, TransformVertices(sources, strides, matrix, 2, multiStream, reinterpret_cast<uint8_t*>(out)));
        // Vertex 1 is at (1, 1, 0): x becomes 1 x 2 + 5 = 7 and y becomes 1 x 2 = 2.
        EXPECT_EQ(7.0f, out[1][0]);
        EXPECT_EQ(2.0f, out[1][1]);
        // Slot 4 is the normal's y, which starts as 1. With multiStream false it keeps the matrix
        // scale and comes out as 2; with true it has unit length.
        EXPECT_EQ(multiStream ? 1.0f : 2.0f, out[1][4]);  // the kernels do not rescale
        uint32_t color;
        // The slot holds packed colour bytes and not a number, so its bits are copied out instead
        // of being read as a float.
        std::memcpy(&color, &out[1][6], 4);
        EXPECT_EQ(0xAABBCCDDu, color);
    }
}

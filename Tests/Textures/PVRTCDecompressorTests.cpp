// The PVRTC decoder against texels derived by hand from the block layout: colour unpacking,
// modulation modes, bilinear colour interpolation across blocks (with wrap-around) and the
// twiddled block order.
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct Block
{
    uint32_t modulation;
    uint32_t colour; // colour A in bits 0-15 (bit 0: mode), colour B in bits 16-31
};

std::vector<uint8_t> Pack(const std::vector<Block>& blocks)
{
    std::vector<uint8_t> bytes;
    for (const Block& b : blocks)
        for (uint32_t word : {b.modulation, b.colour})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(word >> (8 * i)));
    return bytes;
}

// Opaque colours: bit 15 set, R bits 10-14, G 5-9, B 0-4.
const uint32_t kOpaqueRed = 0x8000 | (31 << 10);
const uint32_t kOpaqueBlue = 0x8000 | 31;

struct Pixel
{
    int r, g, b, a;
};

Pixel At(const std::vector<uint8_t>& out, int width, int x, int y)
{
    const uint8_t* p = &out[size_t((y * width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

void ExpectPixel(const Pixel& got, const Pixel& want, int x, int y)
{
    EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
        << "pixel " << x << "," << y << " got (" << got.r << "," << got.g << "," << got.b << "," << got.a
        << ") want (" << want.r << "," << want.g << "," << want.b << "," << want.a << ")";
}
} // namespace

// Four equal blocks: every pixel blends colour A (red, 255) and colour B (blue, 255) by its own
// modulation value. Pixel i of a block holds value i % 4, so column x has value x % 4:
// weights 0, 3, 5, 8 give red 255, 159, 95, 0 and blue 0, 95, 159, 255.
TEST(PVRTC, FourBitModulationSelectsStandardWeights)
{
    const Block b = {0xE4E4E4E4, (kOpaqueBlue << 16) | kOpaqueRed};
    const std::vector<uint8_t> src = Pack({b, b, b, b});
    std::vector<uint8_t> out(8 * 8 * 4 + 4, 0xEE);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 8, 8, src.data(), out.data()));
    const Pixel expected[4] = {{255, 0, 0, 255}, {159, 0, 95, 255}, {95, 0, 159, 255}, {0, 0, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ExpectPixel(At(out, 8, x, y), expected[x % 4], x, y);
    // 8x8 RGB4 is 256 bytes of output and nothing more.
    for (int i = 256; i < 260; ++i)
        EXPECT_EQ(out[size_t(i)], 0xEE);
}

// The mode bit switches to the punch-through weights 0, 4, 4, 8, and value 2 becomes transparent.
TEST(PVRTC, FourBitPunchThroughClearsAlphaOfValueTwo)
{
    const Block b = {0xE4E4E4E4, (kOpaqueBlue << 16) | kOpaqueRed | 1};
    const std::vector<uint8_t> src = Pack({b, b, b, b});
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 8, 8, src.data(), out.data()));
    // Colour A's blue takes B | (B >> 4) = 0 for red; weight 4: (255 x 4) >> 3 = 127.
    const Pixel expected[4] = {{255, 0, 0, 255}, {127, 0, 127, 255}, {127, 0, 127, 0}, {0, 0, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ExpectPixel(At(out, 8, x, y), expected[x % 4], x, y);

    const Block allTwo = {0xAAAAAAAA, (kOpaqueBlue << 16) | kOpaqueRed | 1};
    const std::vector<uint8_t> transparent = Pack({allTwo, allTwo, allTwo, allTwo});
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 8, 8, transparent.data(), out.data()));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[size_t(i * 4 + 3)], 0) << i;
}

// Translucent colours: A = bits 12-14 x 2, R and G = 4 bits x 2 plus their top bit, B = 4 bits x 2
// then B | (B >> 3) for colour A and B | (B >> 4) for colour B.
TEST(PVRTC, TranslucentColoursUnpackToFiveAndFourBits)
{
    // Colour A 0x7FFE: alpha 7 -> 14, R = G = 15 -> 31, B = 14 -> 28 | 3 = 31.
    // Colour B 0x000F: B = 15 -> 30 | 1 = 31, others 0.
    // 8-bit: 31 -> 248 -> 255; alpha 14 -> 224 -> 238; alpha 0 -> 0.
    const Block b = {0xE4E4E4E4, (0x000Fu << 16) | 0x7FFE};
    const std::vector<uint8_t> src = Pack({b, b, b, b});
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 8, 8, src.data(), out.data()));
    // Weight 3: R, G ((0 - 255) x 3 + 2040) >> 3 = 159; B 255; A ((0 - 238) x 3 + 1904) >> 3 = 148.
    const Pixel expected[4] = {{255, 255, 255, 238}, {159, 159, 255, 148}, {95, 95, 255, 89}, {0, 0, 255, 0}};
    for (int x = 0; x < 4; ++x)
        ExpectPixel(At(out, 8, x, 0), expected[x], x, 0);
}

// Colour A's red differs between block columns (0 on the left, 16 on the right) while the
// modulation is 0: each pixel shows colour A interpolated between the blocks' centres. Block
// (1, y) sits at twiddled address y | 1 << 1, so the right column's blocks are memory blocks 2, 3.
// Red along a row, from value = 16 P + 4u (Q - P): x = 0..7 gives 64+64, ... -> 66 33 0 33 66 99 132 99;
// the left columns blend with the right-edge blocks.
TEST(PVRTC, ColoursInterpolateAcrossBlocksWithWrapAround)
{
    const uint32_t red0 = 0x8000, red16 = 0x8000 | (16 << 10);
    const std::vector<uint8_t> src =
        Pack({{0, (red0 << 16) | red0}, {0, (red0 << 16) | red0}, {0, (red16 << 16) | red16}, {0, (red16 << 16) | red16}});
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 8, 8, src.data(), out.data()));
    const int expectedRed[8] = {66, 33, 0, 33, 66, 99, 132, 99};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ExpectPixel(At(out, 8, x, y), {expectedRed[x], 0, 0, 255}, x, y);
}

// 2 bits per pixel, mode bit clear: one bit per pixel, 1 meaning colour B. Alternating bits give
// blue on even columns and red on odd ones. Scaling for 2 bpp: 32 x 31 >> 2 = 248 -> 255.
TEST(PVRTC, TwoBitDirectModeUsesOneBitPerPixel)
{
    const Block b = {0x55555555, (kOpaqueBlue << 16) | kOpaqueRed};
    const std::vector<uint8_t> src = Pack({b, b, b, b});
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB2, 16, 8, src.data(), out.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ExpectPixel(At(out, 16, x, y), x % 2 == 0 ? Pixel{0, 0, 255, 255} : Pixel{255, 0, 0, 255}, x, y);
}

// 2 bits per pixel, mode bit set: values stored on the (x + y)-even pixels, 3 on block rows 0 and 2
// and 0 on rows 1 and 3 (word 0x00FF00FF). Every other pixel averages its four neighbours:
// (8 + 8 + 0 + 0 + 2) / 4 = 4, which gives (127, 0, 127).
TEST(PVRTC, TwoBitInterpolatedModeAveragesTheFourNeighbours)
{
    const Block b = {0x00FF00FF, (kOpaqueBlue << 16) | kOpaqueRed | 1};
    const std::vector<uint8_t> src = Pack({b, b, b, b});
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA2, 16, 8, src.data(), out.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            Pixel want = {127, 0, 127, 255};
            if ((x + y) % 2 == 0)
                want = (y % 4 == 0 || y % 4 == 2) ? Pixel{0, 0, 255, 255} : Pixel{255, 0, 0, 255};
            ExpectPixel(At(out, 16, x, y), want, x, y);
        }
}

TEST(PVRTC, TinyLevelsReadTwoByTwoBlocksAndWriteOnlyTheirPixels)
{
    const Block b = {0, (kOpaqueBlue << 16) | kOpaqueRed};
    const std::vector<uint8_t> src = Pack({b, b, b, b});
    std::vector<uint8_t> out(8, 0xEE);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 1, 1, src.data(), out.data()));
    ExpectPixel(At(out, 1, 0, 0), {255, 0, 0, 255}, 0, 0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(out[size_t(i)], 0xEE);
    EXPECT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGB2, 4, 0, src.data(), out.data()));
}

TEST(PVRTC, OtherFormatsAndBadSizesAreRefused)
{
    std::vector<uint8_t> src(64, 0x77), out(64, 0xEE);
    for (TextureFormat f : {TextureFormat(kTexFormatETC_RGB4), TextureFormat(kTexFormatDXT1), TextureFormat(kTexFormatRGBA32), 29, 34})
    {
        EXPECT_FALSE(DecompressNativeTextureFormat(f, 4, 4, src.data(), out.data())) << f;
        EXPECT_FALSE(DecompressPVRTC(f, 4, 4, src.data(), out.data())) << f;
    }
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xEE);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA2, 1, 1, src.data(), out.data()));

    // Sides that are not powers of two would address blocks past the level's data.
    LogCapture log;
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC_RGB4, 8, 12, src.data(), out.data()));
    EXPECT_TRUE(log.ExactlyOneError("not a power of two"));
}

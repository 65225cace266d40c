// Texture-format numbering, size rules, mip chains, and the ImageReference / Image records.
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/Color.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Pins down the numeric format codes and the size arithmetic that depends on them, then the pixel
// operations built on top. Mip tests size their buffers with CalculateImageMipMapSize, fill level
// 0 and let CreateMipMap write the levels packed behind it; results are compared with averages
// worked out in place or with the chain from BlittedChain. ImageReference tests point views at
// local arrays, so stray writes can be seen directly in the array. Image tests cover the owning
// side: allocation, alignment and reformatting. No state passes between tests.
TEST(TextureFormat, ValidityCompressionAndImageFormatPredicates)
{
    // Runs past both ends of the numbering, so out-of-range values must answer false as well.
    for (TextureFormat f = -1; f <= 42; ++f)
    {
        SCOPED_TRACE(f);
        // The three sets overlap but differ: 9 is valid yet neither compressed nor an image
        // format, while 13 and 37 are valid, uncompressed image formats. The gap from 14 to 29
        // belongs to none of them.
        const bool valid = (f >= 1 && f <= 13) || (f >= 30 && f <= 40);
        const bool compressed = (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 38 && f <= 40);
        const bool image = (f >= 1 && f <= 8) || f == 13 || f == 37;
        EXPECT_EQ(IsValidTextureFormat(f), valid);
        EXPECT_EQ(IsCompressedTextureFormat(f), compressed);
        EXPECT_EQ(IsImageTextureFormat(f), image);
    }
}

TEST(TextureFormat, BytesPerPixelAndAllowedMultiple)
{
    // Indexed by format number. Block-compressed formats give 0 because they have no whole byte
    // count per pixel.
    const int bytes[42] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
    for (TextureFormat f = 0; f < 42; ++f)
    {
        EXPECT_EQ(GetBytesFromTextureFormat(f), bytes[f]) << f;
        // Not every compressed format is in this set: 30 to 33 and 38 to 40 answer 1.
        const bool four = (f >= 10 && f <= 12) || (f >= 34 && f <= 36);
        EXPECT_EQ(GetTextureSizeAllowedMultiple(f), four ? 4 : 1) << f;
    }
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(10, kTexFormatRGB24), 30);
}

TEST(TextureFormat, ImageSizesFollowTheBlockRules)
{
    // Block formats round each side up to whole blocks: 30x30 DXT1 is 8 x 8 blocks of 8 bytes =
    // 512. PVRTC never goes below 2 x 2 blocks, hence 32 bytes for 1x1, and 8x64 at 2 bits is
    // charged as 16x64 = 256. Uncompressed rows have no padding: 5x3 RGB24 is 45.
    struct Case
    {
        int w, h;
        TextureFormat f;
        size_t size;
    } cases[] = {
        {1, 1, kTexFormatDXT1, 8},          {1, 1, kTexFormatETC_RGB4, 8},     {1, 1, kTexFormatDXT5, 16},
        {1, 1, kTexFormatDXT3, 16},         {1, 1, kTexFormatATC_RGB4, 8},     {1, 1, kTexFormatATC_RGBA8, 16},
        {1, 1, kTexFormatPVRTC_RGB2, 32},   {1, 1, kTexFormatPVRTC_RGBA2, 32}, {1, 1, kTexFormatPVRTC_RGB4, 32},
        {1, 1, kTexFormatPVRTC_RGBA4, 32},  {1, 1, kTexFormatNoData38, 0},     {64, 64, kTexFormatNoData40, 0},
        {1, 1, kTexFormatBGRA32, 4},        {8, 64, kTexFormatPVRTC_RGB2, 256}, {30, 30, kTexFormatDXT1, 512},
        {5, 3, kTexFormatRGB24, 45},        {64, 32, kTexFormatPVRTC_RGBA4, 1024}, {64, 32, kTexFormatPVRTC_RGB2, 512},
        {16, 16, kTexFormatETC_RGB4, 128},  {3, 7, kTexFormatARGBFloat, 336},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.f), c.size) << c.w << "x" << c.h << " format " << c.f;
}

TEST(TextureFormat, MipCountsAndOffsets)
{
    // The largest side decides: 256 halves eight times to reach 1, giving 9 levels.
    EXPECT_EQ(CalculateMipMapCount3D(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    // Depth counts as a side too: 16 gives 5 levels.
    EXPECT_EQ(CalculateMipMapCount3D(4, 4, 16), 5);
    // Odd sizes round down: 100, 50, 25, 12, 6, 3, 1 is 7 levels.
    EXPECT_EQ(CalculateMipMapCount3D(100, 60, 1), 7);
    EXPECT_EQ(CalculateMipMapOffset(256, 64, kTexFormatRGBA32, 0), 0u);
    // An empty side gives offset 0 whatever the level.
    EXPECT_EQ(CalculateMipMapOffset(0, 64, kTexFormatRGBA32, 3), 0u);
    // The offset of level 2 is the size of levels 0 and 1 together: 128 + 32 = 160.
    EXPECT_EQ(CalculateMipMapOffset(8, 4, kTexFormatRGBA32, 2), size_t(8 * 4 * 4 + 4 * 2 * 4));
    // 4x4 Alpha8: 16 + 4 + 1.
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatAlpha8), 21u);
    // 8x2 DXT1: levels 8x2, 4x1, 2x1, 1x1 each take at least one 8-byte block row: 16 + 8 + 8 + 8.
    EXPECT_EQ(CalculateImageMipMapSize(8, 2, kTexFormatDXT1), 40u);
    // 16x16 PVRTC 4-bit: 128, then 32 for every smaller level (8x8 and below).
    EXPECT_EQ(CalculateImageMipMapSize(16, 16, kTexFormatPVRTC_RGB4), 128u + 4 * 32u);
}

TEST(TextureFormat, CreateMipMapHalvesEachLevelBilinearly)
{
    // 4x4 RGBA32 chain: every level is the per-channel 2x2 average, truncated after each pass.
    std::vector<uint8_t> chain(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32), 0);
    // Fills level 0 only, which is 4 * 4 * 4 = 64 bytes. Level 1 therefore starts at 64 and level
    // 2 at 64 + 16 = 80, the offsets used below.
    for (int i = 0; i < 64; ++i)
        chain[size_t(i)] = uint8_t((i * 53 + 11) % 251);
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    // Reads one channel of a level, given the level's byte offset and its width. It captures the
    // chain by reference, so it sees what CreateMipMap wrote.
    auto at = [&](size_t offset, int w, int x, int y, int c) { return int(chain[offset + size_t((y * w + x) * 4 + c)]); };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Each pair is averaged along the row first, then the two results, dropping the
                // fraction both times. Values 0 1 / 1 2 give 0 and 1, then 0, where one division
                // of the sum by 4 would give 1.
                int top = (at(0, 4, 2 * x, 2 * y, c) + at(0, 4, 2 * x + 1, 2 * y, c)) / 2;
                int bottom = (at(0, 4, 2 * x, 2 * y + 1, c) + at(0, 4, 2 * x + 1, 2 * y + 1, c)) / 2;
                EXPECT_EQ(at(64, 2, x, y, c), (top + bottom) / 2);
            }
    for (int c = 0; c < 4; ++c)
    {
        // The last level is averaged from the already truncated level 1, not from the original
        // pixels.
        int top = (at(64, 2, 0, 0, c) + at(64, 2, 1, 0, c)) / 2;
        int bottom = (at(64, 2, 0, 1, c) + at(64, 2, 1, 1, c)) / 2;
        EXPECT_EQ(at(80, 1, 0, 0, c), (top + bottom) / 2);
    }
}

// The chain as the bilinear blit builds it, level by level, for comparison with CreateMipMap.
std::vector<uint8_t> BlittedChain(const std::vector<uint8_t>& chain, int w, int h, TextureFormat format)
{
    // Works on a copy, so the caller's chain stays as it was. It must already have room for every
    // level, since the loop writes past level 0.
    std::vector<uint8_t> expected = chain;
    const int bpp = GetBytesFromTextureFormat(format);
    uint8_t* level = expected.data();
    // Runs until both sides are 1. A side that gets there first stays at 1 while the other keeps
    // halving: 9x4 goes to 4x2, 2x1, 1x1.
    while (w > 1 || h > 1)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        // Levels are packed with no gap between them, as CreateMipMap lays them out.
        uint8_t* next = level + size_t(w) * h * bpp;
        // Each level is scaled from the one just written, so the levels have to be made in this
        // order.
        ImageReference(nw, nh, nw * bpp, format, next)
            .BlitImage(ImageReference(w, h, w * bpp, format, level), kBlitScaleBilinear);
        level = next;
        w = nw;
        h = nh;
    }
    return expected;
}

TEST(TextureFormat, CreateMipMapMatchesTheBilinearBlitAtEverySize)
{
    // Even sides take the whole-row halving, odd ones and the rest the blit; both must give the
    // blit's bytes, for each four-byte format (whose channels sit in different bytes) and the others.
    const int sizes[][2] = {{64, 64}, {40, 8}, {36, 2}, {2, 36}, {1, 16}, {16, 1}, {9, 4}, {12, 6}, {7, 7}, {30, 11}};
    const TextureFormat formats[] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32, kTexFormatRGB24,
                                     kTexFormatAlpha8};
    for (TextureFormat format : formats)
        for (const auto& size : sizes)
        {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << size[0] << "x" << size[1]);
            std::vector<uint8_t> chain(CalculateImageMipMapSize(size[0], size[1], format), 0);
            // Seeded from the size, so a failing case gives the same pixels on every run.
            uint32_t noise = 12345u + uint32_t(size[0] * 131 + size[1]);
            // Only level 0 gets noise; the levels behind it start as zeros and must be filled by
            // the code under test.
            for (size_t i = 0; i < size_t(size[0]) * size[1] * GetBytesFromTextureFormat(format); ++i)
            {
                // Unsigned overflow wraps, as this generator needs. The top byte is used because
                // the low bits of such a sequence repeat after short periods.
                noise = noise * 1664525u + 1013904223u;
                chain[i] = uint8_t(noise >> 24);
            }
            // Built before CreateMipMap runs, so comparing the whole chain also proves that level
            // 0 was left unchanged.
            const std::vector<uint8_t> expected = BlittedChain(chain, size[0], size[1], format);
            CreateMipMap(chain.data(), size[0], size[1], 1, format);
            EXPECT_EQ(chain, expected);
        }
}

TEST(TextureFormat, CreateMipMapHalvingTruncatesEachPassPerByte)
{
    // 8x2 RGBA32 with many odd pair sums, so that rounding up anywhere would show.
    std::vector<uint8_t> chain(CalculateImageMipMapSize(8, 2, kTexFormatRGBA32), 0);
    for (int i = 0; i < 64; ++i)
        chain[size_t(i)] = uint8_t(i % 2 == 0 ? 255 - i : i * 3);
    // The expected values are read from this copy of level 0 and do not depend on what
    // CreateMipMap leaves in the chain.
    const std::vector<uint8_t> source(chain.begin(), chain.begin() + 64);
    CreateMipMap(chain.data(), 8, 2, 1, kTexFormatRGBA32);
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c)
        {
            auto at = [&](int px, int py) { return int(source[size_t((py * 8 + px) * 4 + c)]); };
            // For x = 0 and c = 0 the row pairs are 255, 251 and 223, 219, giving 253 and 221, and
            // so 237.
            const int top = (at(2 * x, 0) + at(2 * x + 1, 0)) / 2;
            const int bottom = (at(2 * x, 1) + at(2 * x + 1, 1)) / 2;
            EXPECT_EQ(int(chain[64 + size_t(x * 4 + c)]), (top + bottom) / 2) << x << " " << c;
        }
}

TEST(TextureFormat, CreateMipMapAveragesVolumeSlices)
{
    // 2x2x2 Alpha8: level 1 is ((avg of slice 0) + (avg of slice 1)) >> 1.
    std::vector<uint8_t> chain = {10, 20, 30, 40, 100, 101, 102, 103, 0xEE};
    CreateMipMap(chain.data(), 2, 2, 2, kTexFormatAlpha8);
    // Slice 0 gives 15 and 35, then 25; slice 1 gives 100 and 102, then 101. The result is (25 +
    // 101) >> 1 = 63, which replaces the 0xEE in the ninth byte.
    const int slice0 = ((10 + 20) / 2 + (30 + 40) / 2) / 2;
    const int slice1 = ((100 + 101) / 2 + (102 + 103) / 2) / 2;
    EXPECT_EQ(chain[8], (slice0 + slice1) >> 1);
}

TEST(TextureFormat, CopyCompressedBlocksPlacesBlockRowsAndZeroFills)
{
    // DXT1 (8-byte blocks) 8x4 source (2 blocks) into 12x8 (3 blocks x 2 rows).
    std::vector<uint8_t> src(16);
    // Starts at 1, so no copied byte can be mistaken for the zero fill.
    for (int i = 0; i < 16; ++i)
        src[size_t(i)] = uint8_t(i + 1);
    std::vector<uint8_t> dst(48, 0xEE);
    CopyCompressedBlocks(kTexFormatDXT1, src.data(), 8, 4, dst.data(), 12, 8, true);
    std::vector<uint8_t> expected(48, 0);
    // The source is a single row of two blocks, so it fills the first 16 bytes of a 24-byte
    // destination row. The third block and the whole second row must be zero.
    std::memcpy(expected.data(), src.data(), 16);
    EXPECT_EQ(dst, expected);
    // Without zero fill the rest is left alone; DXT5 uses 16-byte blocks.
    std::vector<uint8_t> src5(16, 7), dst5(64, 0xEE);
    // The destination is 2 x 2 blocks, 64 bytes, and only the first block is written.
    CopyCompressedBlocks(kTexFormatDXT5, src5.data(), 4, 4, dst5.data(), 8, 8, false);
    for (size_t i = 0; i < dst5.size(); ++i)
        EXPECT_EQ(dst5[i], i < 16 ? 7 : 0xEE) << i;
}

TEST(ImageReference, ViewsOfNonImageFormatsOrEmptySizesAreNull)
{
    uint8_t pixels[64] = {};
    // A block format has no addressable pixels, so the view drops the pointer even though the
    // buffer is real.
    EXPECT_EQ(ImageReference(4, 4, 16, kTexFormatDXT1, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(0, 4, 16, kTexFormatRGBA32, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 4, 16, kTexFormatRGBA32, nullptr).GetImageData(), nullptr);
    EXPECT_EQ(ImageReference(4, 4, 16, kTexFormatRGBA32, pixels).GetImageData(), pixels);
    // Blitting into or from a null view does nothing.
    uint8_t other[64];
    // Differs from the zeros in the other array, so a copy in either direction would show.
    std::memset(other, 0x42, sizeof(other));
    ImageReference dxt(4, 4, 16, kTexFormatDXT1, pixels);
    ImageReference rgba(4, 4, 16, kTexFormatRGBA32, other);
    rgba.BlitImage(dxt, kBlitNoScale);
    dxt.BlitImage(rgba, kBlitNoScale);
    for (uint8_t b : other)
        EXPECT_EQ(b, 0x42);
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 0);
}

TEST(ImageReference, ClipImageClampsTheRectangle)
{
    uint8_t pixels[8 * 4 * 2] = {};
    ImageReference view(8, 4, 16, kTexFormatRGB565, pixels);
    // The offset is y * 16 + x * 2. A rectangle reaching past the right or bottom edge is cut
    // down, but a negative origin moves to 0 and keeps its size: -3, -1 with 4x2 stays 4x2. A
    // width that ends up as zero gives a null view, while the height is still reported.
    struct Case
    {
        int x, y, w, h;
        int ew, eh;
        int offset; // bytes from the view's start, -1 for a null result
    } cases[] = {
        {2, 1, 3, 2, 3, 2, 16 + 4}, {6, 0, 5, 9, 2, 4, 12}, {-3, -1, 4, 2, 4, 2, 0},
        {9, 1, 2, 2, 0, 2, -1},     {2, 2, 0, 1, 0, 1, -1}, {1, 1, -5, 2, 0, 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        ImageReference clip = view.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clip.GetWidth(), c.ew);
        EXPECT_EQ(clip.GetHeight(), c.eh);
        // A clip keeps the parent's row size, because its rows still lie inside the parent's.
        EXPECT_EQ(clip.GetRowBytes(), 16);
        EXPECT_EQ(clip.GetImageData(), c.offset < 0 ? nullptr : pixels + c.offset);
    }
}

TEST(ImageReference, SetPixelWrapsOrClampsAndRoundsChannels)
{
    uint8_t pixels[8 * 2 * 4];
    ImageReference view(8, 2, 32, kTexFormatRGBA32, pixels);
    // Repeat must bring negatives into range: -17 on a width of 8 is 7, although the C++ remainder
    // is -1. Clamp goes to the nearest edge. The mode applies to both axes.
    struct Case
    {
        int x, y, wrap;
        int ex, ey;
    } cases[] = {{-1, 0, kTexWrapRepeat, 7, 0}, {-1, 0, kTexWrapClamp, 0, 0}, {9, 3, kTexWrapRepeat, 1, 1},
                 {9, 3, kTexWrapClamp, 7, 1},   {-17, -3, kTexWrapRepeat, 7, 1}, {3, 1, kTexWrapClamp, 3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " wrap " << c.wrap);
        // Cleared each time, so a pixel left by an earlier case cannot satisfy a later one.
        std::memset(pixels, 0, sizeof(pixels));
        // Channels are limited to 0-1 and rounded to the nearest byte: 0.5 * 255 = 127.5 becomes
        // 128.
        view.SetPixel(c.x, c.y, c.wrap, ColorRGBAf(1.5f, 0.5f, -0.2f, 0.25f));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t* p = pixels + y * 32 + x * 4;
                if (x == c.ex && y == c.ey)
                {
                    // 1.5 -> 255, 0.5 -> 128, -0.2 -> 0, 0.25 -> 64.
                    EXPECT_EQ(p[0], 255);
                    EXPECT_EQ(p[1], 128);
                    EXPECT_EQ(p[2], 0);
                    EXPECT_EQ(p[3], 64);
                }
                else
                    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
            }
    }
}

TEST(ImageReference, SetPixelWritesEachFormatsByteOrder)
{
    const ColorRGBAf c(0.2f, 0.4f, 0.6f, 0.8f); // 51, 102, 153, 204
    struct Case
    {
        TextureFormat format;
        // Lists only the bytes the format stores; Alpha8 keeps just the alpha and drops the
        // colour.
        std::vector<uint8_t> expected;
    } cases[] = {{kTexFormatAlpha8, {204}},
                 {kTexFormatRGB24, {51, 102, 153}},
                 {kTexFormatRGBA32, {51, 102, 153, 204}},
                 {kTexFormatARGB32, {204, 51, 102, 153}}};
    for (const Case& k : cases)
    {
        uint8_t p[4] = {};
        ImageReference(1, 1, 4, k.format, p).SetPixel(0, 0, kTexWrapClamp, c);
        EXPECT_EQ(std::vector<uint8_t>(p, p + k.expected.size()), k.expected) << k.format;
    }
    LogCapture log;
    uint8_t p[2] = {0x11, 0x22};
    // RGB565 is an image format and can be viewed, but SetPixel does not write it: it logs an
    // error and leaves both bytes alone.
    ImageReference(1, 1, 2, kTexFormatRGB565, p).SetPixel(0, 0, kTexWrapClamp, c);
    EXPECT_TRUE(log.ExactlyOneError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[1], 0x22);
}

TEST(ImageReference, SetPixelBlockChecksInOrderAndWritesNothingOnError)
{
    std::vector<ColorRGBAf> colours(4, ColorRGBAf(1, 0, 0, 1));
    // Some cases break several rules at once to fix the order of the checks. The first also has an
    // empty size and array, yet the format is reported; the second has an array size of 0, yet the
    // width is. The last is valid except for its format.
    struct Case
    {
        const char* message;
        TextureFormat format;
        int x, y, bw, bh, arraySize;
    } cases[] = {
        {"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", kTexFormatDXT1, 0, 0, 0, 0, 0},
        {"Width and height must be positive", kTexFormatRGBA32, 0, 0, 0, 2, 0},
        {"Array size must be at least width*height", kTexFormatRGBA32, 0, 0, 2, 2, 3},
        {"Texture rectangle is out of bounds", kTexFormatRGBA32, 3, 0, 2, 2, 4},
        {"Texture rectangle is out of bounds", kTexFormatRGBA32, 0, -1, 1, 1, 4},
        {"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", kTexFormatRGB565, 0, 0, 2, 2, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        uint8_t pixels[4 * 4 * 4];
        std::memset(pixels, 0x5A, sizeof(pixels));
        LogCapture log;
        ImageReference::SetPixelBlock(pixels, 4, 4, c.format, c.x, c.y, c.bw, c.bh, c.arraySize, colours.data());
        EXPECT_TRUE(log.ExactlyOneError(c.message));
        for (uint8_t b : pixels)
            ASSERT_EQ(b, 0x5A);
    }
    // A block at (1, 2) of a 4x4 RGB24 image.
    uint8_t pixels[4 * 4 * 3] = {};
    const ColorRGBAf block[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    ImageReference::SetPixelBlock(pixels, 4, 4, kTexFormatRGB24, 1, 2, 2, 1, 2, block);
    // Turns the byte index into row, column and channel. Red of pixel (1, 2) is byte 2 * 12 + 3 =
    // 27 and blue of pixel (2, 2) is byte 32; every other byte must stay 0.
    for (int i = 0; i < 48; ++i)
    {
        const int px = (i / 3) % 4, py = i / 12, ch = i % 3;
        int expected = 0;
        if (py == 2 && px == 1 && ch == 0)
            expected = 255;
        if (py == 2 && px == 2 && ch == 2)
            expected = 255;
        EXPECT_EQ(pixels[i], expected) << i;
    }
}

TEST(ImageReference, PadImageReplicatesTheLastFilledColumnAndRow)
{
    // 4x3 Alpha8 view whose top-left 2x2 is filled with 1 2 / 3 4.
    uint8_t pixels[12] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    // The arguments are the filled width and height. The new bottom row repeats row 1 including
    // its padding, so the corner becomes 4.
    ImageReference(4, 3, 4, kTexFormatAlpha8, pixels).PadImage(2, 2);
    const uint8_t expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(std::memcmp(pixels, expected, 12), 0);
}

TEST(Image, OwnsAlignedPixelsOnlyForImageFormats)
{
    Image rgba(5, 3, kTexFormatRGBA32);
    ASSERT_NE(rgba.GetImageData(), nullptr);
    // Image memory must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rgba.GetImageData()) % 16, 0u);
    EXPECT_EQ(rgba.GetRowBytes(), 20);
    // The 16 spare bytes after the rows are usable.
    std::memset(rgba.GetImageData(), 0, 20 * 3 + 16);
    EXPECT_EQ(Image(4, 4, kTexFormatDXT5).GetImageData(), nullptr);
    EXPECT_EQ(Image(0, 4, kTexFormatRGB24).GetImageData(), nullptr);
}

TEST(Image, ReformatImageConvertsOrScalesAndSkipsUnchangedLayouts)
{
    Image image(2, 1, kTexFormatRGB24);
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(image.GetImageData(), rgb, 6);
    // Asking for the layout the image already has must not reallocate, so pointers taken earlier
    // stay valid.
    uint8_t* before = image.GetImageData();
    image.ReformatImage(2, 1, kTexFormatRGB24);
    EXPECT_EQ(image.GetImageData(), before);

    image.ReformatImage(2, 1, kTexFormatRGBA32);
    ASSERT_EQ(image.GetFormat(), kTexFormatRGBA32);
    // RGB24 has no alpha, so the conversion fills in 255.
    const uint8_t rgba[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(std::memcmp(image.GetImageData(), rgba, 8), 0);

    image.ReformatImage(1, 1, kTexFormatRGBA32, kBlitScaleBilinear);
    ASSERT_EQ(image.GetWidth(), 1);
    // The mean of the two pixels: (10 + 40) / 2 = 25, and likewise 35 and 45.
    const uint8_t average[4] = {25, 35, 45, 255};
    EXPECT_EQ(std::memcmp(image.GetImageData(), average, 4), 0);

    Image other;
    // Starts from an empty image, so this call has to allocate. Alpha8 takes the source's alpha,
    // 255, not its colour.
    other.ReformatImageFrom(image, 1, 1, kTexFormatAlpha8);
    ASSERT_NE(other.GetImageData(), nullptr);
    EXPECT_EQ(other.GetImageData()[0], 255);
}

// The pixel-format blitter against values worked out from the format definitions: channel
// layouts, conversions (fast and generic loops), grey weights, and the 16.16 scaling rules.
#include "Runtime/Textures/Blitter.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
const uint32_t kInt = kBlitFormatInteger;

// The six layouts with fast loops, named from the most significant bit down.
BlitPixelFormat RGB332() { return BlitPixelFormat(8, 0xE0, 0x1C, 0x03, 0, kInt); }
BlitPixelFormat RGB565() { return BlitPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0, kInt); }
BlitPixelFormat RGB888() { return BlitPixelFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kInt); }
// Alpha is the last mask argument although the name puts it first: 0x7C00 is red in bits 10 to 14,
// with the alpha bit 0x8000 above it.
BlitPixelFormat ARGB1555() { return BlitPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kInt); }
BlitPixelFormat ARGB4444() { return BlitPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kInt); }
BlitPixelFormat ARGB8888() { return BlitPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kInt); }

// The same layout with an unused format-word bit set: no longer a known format, so the blitter
// must take its generic loops for it.
BlitPixelFormat Unknown(BlitPixelFormat f)
{
    // Masks and bit count stay as they were, so the result must still be a pixel of the original
    // layout. The parameter is a copy, and the caller's format is not changed.
    f.format |= 0x01000000;
    return f;
}

// Puts a pixel together with its lowest byte first, whatever the host's byte order or the
// pointer's alignment. Bytes 0x21, 0xFC give 0xFC21.
uint32_t ReadWord(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// The inverse of ReadWord: three bytes of 0xFF8040 are stored as 40 80 FF. Bits above the given
// byte count are dropped.
void WriteWord(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Converts a row of pixel words through BlitSurfaces (1 row, unscaled).
std::vector<uint32_t> ConvertRow(const BlitPixelFormat& dst, const BlitPixelFormat& src, const std::vector<uint32_t>& in)
{
    const int sb = src.GetBytesPerPixel(), db = dst.GetBytesPerPixel();
    const int n = int(in.size());
    // The destination starts as 0xCD bytes, so a pixel the blitter skips reads back as that
    // pattern and not as a plausible zero.
    std::vector<uint8_t> srcBytes(size_t(n) * sb), dstBytes(size_t(n) * db, 0xCD);
    for (int i = 0; i < n; ++i)
        WriteWord(&srcBytes[size_t(i) * sb], sb, in[size_t(i)]);
    BlitSurface d, s;
    // Both rows are packed, so the pitch is just the pixel count times the bytes per pixel.
    InitBlitSurface(d, n, 1, n * db, dst, dstBytes.data());
    InitBlitSurface(s, n, 1, n * sb, src, srcBytes.data());
    BlitSurfaces(d, s, kBlitNoScale);
    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = ReadWord(&dstBytes[size_t(i) * db], db);
    return out;
}

uint32_t Convert1(const BlitPixelFormat& dst, const BlitPixelFormat& src, uint32_t pixel)
{
    return ConvertRow(dst, src, {pixel})[0];
}

// Independent reference of the top-aligned rule: a field of ws bits at offset so becomes a field
// of wd bits at offset od by keeping its top min(ws, wd) bits; missing low bits are zero.
struct FieldDef
{
    // The offset is the position of the field's lowest bit. A width of 0 marks a channel the
    // layout does not have.
    int offset, width;
};
// A full 5-bit red at offset 11 moved to 8 bits at offset 16 becomes 31 << 3 = 0xF8, so 0xF80000,
// not 0xFF0000. Going the other way, 0xFF >> 3 gives 31 again.
uint32_t MoveField(uint32_t p, FieldDef s, FieldDef d)
{
    if (s.width == 0 || d.width == 0)
        return 0;
    uint32_t v = (p >> s.offset) & ((1u << s.width) - 1);
    v = d.width >= s.width ? v << (d.width - s.width) : v >> (s.width - d.width);
    return v << d.offset;
}

// The fields repeat by hand what the masks in format say, so that the expected values do not
// depend on the blitter's own mask analysis. The two have to be changed together.
struct Layout
{
    const char* name;
    BlitPixelFormat format;
    FieldDef r, g, b, a;
};

// Each pair is offset and width: RGB332 red has mask 0xE0, which is 3 bits from bit 5, so {5, 3}.
// The names matter too, because ReferenceConvert picks its special alpha rules by them.
std::vector<Layout> KnownLayouts()
{
    return {
        {"RGB332", RGB332(), {5, 3}, {2, 3}, {0, 2}, {0, 0}},
        {"RGB565", RGB565(), {11, 5}, {5, 6}, {0, 5}, {0, 0}},
        {"RGB888", RGB888(), {16, 8}, {8, 8}, {0, 8}, {0, 0}},
        {"ARGB1555", ARGB1555(), {10, 5}, {5, 5}, {0, 5}, {15, 1}},
        {"ARGB4444", ARGB4444(), {8, 4}, {4, 4}, {0, 4}, {12, 4}},
        {"ARGB8888", ARGB8888(), {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    };
}

// Colours follow the top-aligned rule in both modes; only alpha differs. A destination without
// alpha gets colour bits alone, and a source without alpha counts as opaque. Passing false for
// fastAlphaRules gives the result expected of the generic loops.
uint32_t ReferenceConvert(const Layout& s, const Layout& d, uint32_t p, bool fastAlphaRules)
{
    uint32_t out = MoveField(p, s.r, d.r) | MoveField(p, s.g, d.g) | MoveField(p, s.b, d.b);
    if (d.a.width == 0)
        return out;
    // All bits of the destination's alpha field: 0x8000 for ARGB1555 and 0xF000 for ARGB4444.
    const uint32_t fullAlpha = ((1u << d.a.width) - 1) << d.a.offset;
    if (s.a.width == 0)
        return out | fullAlpha;
    const std::string pair = std::string(s.name) + ">" + d.name;
    // The fast loops stretch the single alpha bit over the whole field, so a set bit gives 0xFF in
    // ARGB8888. The plain rule would only set the top bit, giving 0x80.
    if (fastAlphaRules && (pair == "ARGB1555>ARGB4444" || pair == "ARGB1555>ARGB8888"))
        return out | ((p >> 15) & 1 ? fullAlpha : 0);
    // Multiplying by 0x11 repeats the nibble: 8 becomes 0x88, where the plain rule gives 0x80.
    if (fastAlphaRules && pair == "ARGB4444>ARGB8888")
        return out | ((((p >> 12) & 0xF) * 0x11) << 24);
    return out | MoveField(p, s.a, d.a);
}

// For one- and two-byte pixels this is each possible value in ascending order, so entry v is v
// itself; some tests rely on that and index their results by pixel value. Wider pixels have too
// many values, so they get 20000 random ones plus all bits clear and all bits set.
std::vector<uint32_t> SampleInputs(int bytes)
{
    std::vector<uint32_t> values;
    if (bytes <= 2)
    {
        for (uint32_t v = 0; v < (1u << (8 * bytes)); ++v)
            values.push_back(v);
        return values;
    }
    // The fixed seed gives the same inputs on each run, so a reported mismatch can be reproduced.
    std::mt19937 random(1234);
    const uint32_t mask = bytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < 20000; ++i)
        values.push_back(random() & mask);
    values.push_back(0);
    values.push_back(mask);
    return values;
}
} // namespace

// An empty mask has count 0 and top bit 255, which callers must not take for a bit position. The
// count ignores gaps: 0x0F0F has 12 bits set and its top bit is 11.
TEST(BlitPixelFormat, AnalyzeChannelMaskGivesBitCountAndTopBit)
{
    struct Case
    {
        uint32_t mask;
        int count, top;
    } cases[] = {{0, 0, 255}, {0xFF, 8, 7}, {0xF800, 5, 15}, {0x07E0, 6, 10}, {0x8000, 1, 15},
                 {0xFF000000, 8, 31}, {0x1, 1, 0}, {0x0F0F, 12, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        uint8_t count, top;
        AnalyzeChannelMask(c.mask, count, top);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(top, c.top);
    }
}

// Masks apply to the pixel read as a word with its lowest byte first. RGBA32 therefore has red in
// 0xFF, its first byte, while ARGB32 has alpha there and red in 0xFF00.
TEST(BlitPixelFormat, TextureFormatsMapOntoTheirChannelMasks)
{
    struct Case
    {
        TextureFormat format;
        uint32_t bits, kind, r, g, b, a;
    } cases[] = {
        {kTexFormatAlpha8, 8, kBlitFormatLuminance, 0, 0, 0, 0xFF},
        {kTexFormatARGB4444, 16, kBlitFormatColorMask, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {kTexFormatRGB24, 24, kBlitFormatColorMask, 0xFF, 0xFF00, 0xFF0000, 0},
        {kTexFormatRGB24Alt, 24, kBlitFormatColorMask, 0xFF, 0xFF00, 0xFF0000, 0},
        {kTexFormatRGBA32, 32, kBlitFormatColorMask, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        {kTexFormatARGB32, 32, kBlitFormatColorMask, 0xFF00, 0xFF0000, 0xFF000000, 0xFF},
        {kTexFormatRGB565, 16, kBlitFormatColorMask, 0xF800, 0x07E0, 0x001F, 0},
        {kTexFormatRGBA4444, 16, kBlitFormatColorMask, 0xF000, 0x0F00, 0x00F0, 0x000F},
        {kTexFormatBGRA32, 32, kBlitFormatColorMask, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        BlitPixelFormat f = GetBlitPixelFormat(c.format);
        // The format word combines the bit count with the kind and integer flags, so one
        // comparison covers all three.
        EXPECT_EQ(f.format, c.bits | c.kind | kBlitFormatInteger);
        EXPECT_EQ(f.redMask, c.r);
        EXPECT_EQ(f.greenMask, c.g);
        EXPECT_EQ(f.blueMask, c.b);
        EXPECT_EQ(f.alphaMask, c.a);
        EXPECT_EQ(f.GetBytesPerPixel(), int(c.bits / 8));
    }
    BlitPixelFormat f = GetBlitPixelFormat(kTexFormatARGBFloat);
    EXPECT_EQ(f.format, 128u | kBlitFormatColorMask | kBlitFormatFloat);
    EXPECT_EQ(f.GetBytesPerPixel(), 16);
    // These values have no blit format and must give one with no bits, flags or masks at all.
    for (TextureFormat none : {0, 9, 10, 14, 30, 34, 38})
    {
        BlitPixelFormat empty = GetBlitPixelFormat(none);
        // Joining the five words with OR lets a single comparison show that each of them is zero.
        EXPECT_EQ(empty.format | empty.redMask | empty.greenMask | empty.blueMask | empty.alphaMask, 0u) << none;
    }
    // The texture formats that equal a layout with fast loops.
    EXPECT_TRUE(EqualBlitPixelFormats(GetBlitPixelFormat(kTexFormatARGB4444), ARGB4444()));
    EXPECT_TRUE(EqualBlitPixelFormats(GetBlitPixelFormat(kTexFormatRGB565), RGB565()));
    // BGRA32 in memory is blue first, which read as a word with the lowest byte first is ARGB8888.
    EXPECT_TRUE(EqualBlitPixelFormats(GetBlitPixelFormat(kTexFormatBGRA32), ARGB8888()));
}

// Every fast pair, exhaustively for 8- and 16-bit sources, against the independent reference.
TEST(Blitter, FastConversionPairsFollowTheTopAlignedRuleAndTheirAlphaRules)
{
    for (const Layout& s : KnownLayouts())
        for (const Layout& d : KnownLayouts())
        {
            // Equal formats are a plain row copy and not a conversion, which leaves 30 ordered
            // pairs of the six layouts.
            if (std::string(s.name) == d.name)
                continue;
            SCOPED_TRACE(std::string(s.name) + " to " + d.name);
            const std::vector<uint32_t> in = SampleInputs(s.format.GetBytesPerPixel());
            const std::vector<uint32_t> fast = ConvertRow(d.format, s.format, in);
            // Both formats are marked unknown, so the same inputs go through the generic loops and
            // are held to the rule without the special alpha cases.
            const std::vector<uint32_t> generic = ConvertRow(Unknown(d.format), Unknown(s.format), in);
            int fastMismatches = 0, genericMismatches = 0;
            for (size_t i = 0; i < in.size(); ++i)
            {
                // The counter is reached only on a mismatch, and only the first one of each pair
                // is reported. A broken pair with a 16-bit source could otherwise produce 65536
                // failures.
                if (fast[i] != ReferenceConvert(s, d, in[i], true) && fastMismatches++ == 0)
                    ADD_FAILURE() << "fast: input 0x" << std::hex << in[i] << " gave 0x" << fast[i];
                if (generic[i] != ReferenceConvert(s, d, in[i], false) && genericMismatches++ == 0)
                    ADD_FAILURE() << "generic: input 0x" << std::hex << in[i] << " gave 0x" << generic[i];
            }
        }
}

TEST(Blitter, TellingFastMembersMatchTheirFormulas)
{
    // Holds each 16-bit value at its own index, so out[p] below is the result for pixel p.
    std::vector<uint32_t> all16 = SampleInputs(2);
    std::vector<uint32_t> out = ConvertRow(ARGB8888(), RGB565(), all16);
    std::vector<uint32_t> to1555 = ConvertRow(ARGB1555(), RGB565(), all16);
    std::vector<uint32_t> from1555 = ConvertRow(RGB565(), ARGB1555(), all16);
    for (uint32_t p : all16)
    {
        // Red moves from bits 11-15 to 19-23, green from 5-10 to 10-15 and blue from 0-4 to 3-7.
        // Pure red 0xF800 becomes 0xFFF80000, with its low three bits zero.
        ASSERT_EQ(out[p], ((p << 8) & 0xF80000) | ((p << 5) & 0xFC00) | ((p << 3) & 0xF8) | 0xFF000000) << p;
        // Red and green move down together by one bit; the mask cuts off green's lowest bit, which
        // would otherwise land in blue. The alpha bit is set because RGB565 has none.
        ASSERT_EQ(to1555[p], (p & 0x1F) | ((p >> 1) & 0x7FE0) | 0x8000) << p;
        // The way back leaves green's lowest bit zero and drops the alpha bit, so a round trip
        // through ARGB1555 is not exact for odd green values.
        ASSERT_EQ(from1555[p], (p & 0x1F) | ((p & 0x7FE0) << 1)) << p;
    }
    std::vector<uint32_t> in32 = SampleInputs(4);
    std::vector<uint32_t> to565 = ConvertRow(RGB565(), ARGB8888(), in32);
    for (size_t i = 0; i < in32.size(); ++i)
    {
        const uint32_t p = in32[i];
        // Keeps the top 5, 6 and 5 bits of red, green and blue and ignores alpha: 0x00FF840F
        // becomes 0xFC21.
        ASSERT_EQ(to565[i], ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F)) << p;
    }
    std::vector<uint32_t> all8 = SampleInputs(1);
    std::vector<uint32_t> from332 = ConvertRow(RGB565(), RGB332(), all8);
    // Three, three and two bits go to the top of fields of five, six and five bits, so white 0xFF
    // becomes only 0xE718.
    for (uint32_t p : all8)
        ASSERT_EQ(from332[p], ((p << 8) & 0xE000) | ((p << 6) & 0x0700) | ((p << 3) & 0x0018)) << p;
}

// Conversions between texture formats, worked out by hand from the memory layouts.
TEST(Blitter, TextureFormatConversionsGiveHandComputedPixels)
{
    // Bytes are listed in memory order, so the word 0x8421 appears as 0x21, 0x84. In ARGB4444 it
    // has alpha 8, red 4, green 2 and blue 1; in BGRA32 that is 10 20 40 for the colours and alpha
    // 0x88, because this is a fast pair. RGBA4444 to RGBA32 takes no such pair, and its alpha
    // nibble 7 becomes 0x70.
    struct Case
    {
        const char* name;
        TextureFormat src, dst;
        std::vector<uint8_t> in, expected;
    } cases[] = {
        {"RGB24 to RGBA32 adds opaque alpha", kTexFormatRGB24, kTexFormatRGBA32, {10, 20, 30}, {10, 20, 30, 255}},
        {"RGBA32 to RGB24 drops alpha", kTexFormatRGBA32, kTexFormatRGB24, {10, 20, 30, 40}, {10, 20, 30}},
        {"RGBA32 to ARGB32 moves alpha first", kTexFormatRGBA32, kTexFormatARGB32, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {"ARGB32 to BGRA32", kTexFormatARGB32, kTexFormatBGRA32, {4, 1, 2, 3}, {3, 2, 1, 4}},
        {"Alpha8 to RGBA32 keeps only alpha", kTexFormatAlpha8, kTexFormatRGBA32, {0x7B}, {0, 0, 0, 0x7B}},
        {"RGB24 to Alpha8 is opaque", kTexFormatRGB24, kTexFormatAlpha8, {10, 20, 30}, {255}},
        {"RGBA32 to Alpha8 copies alpha", kTexFormatRGBA32, kTexFormatAlpha8, {10, 20, 30, 99}, {99}},
        {"ARGB4444 0xF000 to BGRA32", kTexFormatARGB4444, kTexFormatBGRA32, {0x00, 0xF0}, {0, 0, 0, 0xFF}},
        {"ARGB4444 0x8421 to BGRA32", kTexFormatARGB4444, kTexFormatBGRA32, {0x21, 0x84}, {0x10, 0x20, 0x40, 0x88}},
        {"RGB565 0xFFFF to BGRA32 replicates no low bits", kTexFormatRGB565, kTexFormatBGRA32, {0xFF, 0xFF},
         {0xF8, 0xFC, 0xF8, 0xFF}},
        {"RGB24 to RGB565", kTexFormatRGB24, kTexFormatRGB565, {0xFF, 0x84, 0x0F}, {0x21, 0xFC}},
        {"RGBA32 to RGBA4444", kTexFormatRGBA32, kTexFormatRGBA4444, {0x12, 0x34, 0x56, 0x78}, {0x57, 0x13}},
        {"RGBA4444 to RGBA32", kTexFormatRGBA4444, kTexFormatRGBA32, {0x57, 0x13}, {0x10, 0x30, 0x50, 0x70}},
        {"ARGB4444 to RGBA4444", kTexFormatARGB4444, kTexFormatRGBA4444, {0x21, 0x84}, {0x18, 0x42}},
        {"RGB565 to RGB24", kTexFormatRGB565, kTexFormatRGB24, {0x21, 0xFC}, {0xF8, 0x84, 0x08}},
        {"BGRA32 to RGB565 (fast pair)", kTexFormatBGRA32, kTexFormatRGB565, {0x0F, 0x84, 0xFF, 0x00}, {0x21, 0xFC}},
        {"RGB565 to ARGB4444 (fast pair)", kTexFormatRGB565, kTexFormatARGB4444, {0x21, 0xFC}, {0x80, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two spare bytes of 0xEE follow the pixel, and the first of them is checked after the
        // blit.
        std::vector<uint8_t> out(c.expected.size() + 2, 0xEE);
        BlitSurface d, s;
        InitBlitSurface(d, 1, 1, int(c.expected.size()), GetBlitPixelFormat(c.dst), out.data());
        // The surface takes a non-const pixel pointer, for sources as well as destinations, hence
        // the cast.
        InitBlitSurface(s, 1, 1, int(c.in.size()), GetBlitPixelFormat(c.src), const_cast<uint8_t*>(c.in.data()));
        BlitSurfaces(d, s, kBlitNoScale);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.expected.size())), c.expected);
        EXPECT_EQ(out[c.expected.size()], 0xEE) << "wrote past the pixel";
    }
}

// Each channel's product is truncated before the sum, so white gives 76 + 149 + 29 = 254 and not
// 255. Rounding, or adding before truncating, would change the expected values.
TEST(Blitter, GreyConversionUsesTruncatedSinglePrecisionWeights)
{
    // A luminance format is built from two masks: intensity first, then alpha, which is empty
    // here.
    const BlitPixelFormat grey(8, 0xFF, 0, kInt);
    struct Case
    {
        uint32_t argb;
        uint32_t expected;
    } cases[] = {{0xFFFFFFFF, 254}, {0xFFFF0000, 76}, {0xFF00FF00, 149}, {0xFF0000FF, 29}, {0xFF000000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Convert1(grey, ARGB8888(), c.argb), c.expected) << std::hex << c.argb;

    // Every weight of every channel value.
    std::vector<uint32_t> reds, greens, blues;
    for (uint32_t v = 0; v < 256; ++v)
    {
        // With the other two channels zero, the grey result is this channel's weighted value
        // alone.
        reds.push_back(v << 16);
        greens.push_back(v << 8);
        blues.push_back(v);
    }
    std::vector<uint32_t> r = ConvertRow(grey, ARGB8888(), reds), g = ConvertRow(grey, ARGB8888(), greens),
                          b = ConvertRow(grey, ARGB8888(), blues);
    for (uint32_t v = 0; v < 256; ++v)
    {
        ASSERT_EQ(r[v], uint32_t(float(v) * 0.299f)) << v;
        ASSERT_EQ(g[v], uint32_t(float(v) * 0.587f)) << v;
        ASSERT_EQ(b[v], uint32_t(float(v) * 0.114f)) << v;
    }
    // A 16-bit luminance destination with its intensity in the high byte, and a 5-bit source.
    const BlitPixelFormat highGrey(16, 0xFF00, 0x00FF, kInt);
    // White gives 254, or 0xFE, in the high byte, and the source alpha 0x80 goes to the low byte.
    EXPECT_EQ(Convert1(highGrey, ARGB8888(), 0x80FFFFFF), 0xFE80u);
    // Full 5-bit red is first widened to 0xF8 = 248, so the result is 74 and not the 76 of an
    // 8-bit full red.
    EXPECT_EQ(Convert1(grey, RGB565(), 0xF800), uint32_t(float(0xF8) * 0.299f));
}

TEST(Blitter, SameFormatCopiesRowsByPitchInEveryMode)
{
    // A row has 12 bytes of pixels, less than either pitch, so a copy that used one pitch for both
    // surfaces or copied whole rows would be caught.
    const int w = 3, h = 2, srcPitch = 16, dstPitch = 20;
    std::vector<uint8_t> src(srcPitch * h), dst(dstPitch * h, 0xAA);
    // The 32 source bytes run from 1 to 218 in steps of 7; they all differ and none of them is
    // 0xAA, so padding cannot be mistaken for copied data.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 7 + 1);
    for (int mode : {int(kBlitNoScale), int(kBlitScaleNearest), int(kBlitScaleBilinear), 7})
    {
        SCOPED_TRACE(mode);
        // Filled again for each mode, or the result of the mode before would hide a blit that
        // wrote nothing.
        std::fill(dst.begin(), dst.end(), 0xAA);
        BlitSurface d, s;
        InitBlitSurface(d, w, h, dstPitch, GetBlitPixelFormat(kTexFormatRGBA32), dst.data());
        InitBlitSurface(s, w, h, srcPitch, GetBlitPixelFormat(kTexFormatRGBA32), src.data());
        BlitSurfaces(d, s, mode);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < dstPitch; ++x)
                EXPECT_EQ(dst[y * dstPitch + x], x < w * 4 ? src[y * srcPitch + x] : 0xAA) << x << "," << y;
    }
}

TEST(Blitter, NoScaleWritesOnlyTheOverlappingRectangle)
{
    // Smaller destination: its whole area comes from the source's top-left.
    std::vector<uint8_t> src(4 * 4), dst(2 * 2, 0);
    // Each byte is its own index, so the expected 0, 1, 4, 5 are the first two pixels of rows 0
    // and 1.
    for (int i = 0; i < 16; ++i)
        src[i] = uint8_t(i);
    BlitSurface d, s;
    InitBlitSurface(d, 2, 2, 2, GetBlitPixelFormat(kTexFormatAlpha8), dst.data());
    InitBlitSurface(s, 4, 4, 4, GetBlitPixelFormat(kTexFormatAlpha8), src.data());
    BlitSurfaces(d, s, kBlitNoScale);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 1, 4, 5}));

    // Larger destination, with a conversion: the rest stays untouched.
    std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> big(3 * 2 * 4, 0xEE);
    InitBlitSurface(d, 3, 2, 12, GetBlitPixelFormat(kTexFormatRGBA32), big.data());
    InitBlitSurface(s, 2, 1, 6, GetBlitPixelFormat(kTexFormatRGB24), rgb.data());
    BlitSurfaces(d, s, kBlitNoScale);
    std::vector<uint8_t> expected(big.size(), 0xEE);
    // Only the two converted pixels of the first row change. The third pixel and the whole second
    // row keep 0xEE.
    const uint8_t first[] = {1, 2, 3, 255, 4, 5, 6, 255};
    std::memcpy(expected.data(), first, sizeof(first));
    EXPECT_EQ(big, expected);
}

// A zero width or height on either side, or a null pixel pointer, makes the blit a silent no-op.
// For the null destination there is nothing to compare, so that case shows only that the call
// returns without logging.
TEST(Blitter, EmptyOrPixellessSurfacesWriteNothing)
{
    LogCapture log;
    uint8_t src[16] = {1, 2, 3, 4}, dst[16];
    std::memset(dst, 0x55, sizeof(dst));
    const BlitPixelFormat f = GetBlitPixelFormat(kTexFormatRGBA32);
    struct Case
    {
        int dw, dh, sw, sh;
        bool dstNull, srcNull;
    } cases[] = {{0, 1, 1, 1, false, false}, {1, 0, 1, 1, false, false}, {1, 1, 0, 1, false, false},
                 {1, 1, 1, 0, false, false}, {1, 1, 1, 1, true, false}, {1, 1, 1, 1, false, true}};
    for (const Case& c : cases)
    {
        BlitSurface d, s;
        InitBlitSurface(d, c.dw, c.dh, 4, f, c.dstNull ? nullptr : dst);
        InitBlitSurface(s, c.sw, c.sh, 4, GetBlitPixelFormat(kTexFormatRGB24), c.srcNull ? nullptr : src);
        BlitSurfaces(d, s, kBlitScaleBilinear);
    }
    for (uint8_t b : dst)
        EXPECT_EQ(b, 0x55);
    EXPECT_TRUE(log.NothingLogged());
}

TEST(Blitter, FloatConversionOrScalingIsRefusedWithOneError)
{
    // Eight floats are two pixels of 16 bytes, enough for the single row of at most two pixels
    // used below.
    std::vector<float> floats(8, 0.5f);
    std::vector<uint8_t> bytes(8 * 16, 0x33);
    const BlitPixelFormat f = GetBlitPixelFormat(kTexFormatARGBFloat);
    struct Case
    {
        const char* name;
        BlitPixelFormat dst, src;
        int dw, sw, mode;
    } cases[] = {
        {"float to RGBA32", GetBlitPixelFormat(kTexFormatRGBA32), f, 2, 2, kBlitNoScale},
        {"RGBA32 to float", f, GetBlitPixelFormat(kTexFormatRGBA32), 2, 2, kBlitNoScale},
        {"float scaled", f, f, 1, 2, kBlitScaleBilinear},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that exactly one error is counted per refused blit.
        LogCapture log;
        std::vector<uint8_t> before = bytes;
        BlitSurface d, s;
        // Only the float format has 16 bytes per pixel, so the size tells which buffer fits. In
        // the scaled case both surfaces lie on the same floats, which must stay unchanged because
        // the blit is refused.
        void* dstPixels = c.dst.GetBytesPerPixel() == 16 ? static_cast<void*>(floats.data()) : bytes.data();
        std::vector<float> floatsBefore = floats;
        InitBlitSurface(d, c.dw, 1, 64, c.dst, dstPixels);
        InitBlitSurface(s, c.sw, 1, 64, c.src, c.src.GetBytesPerPixel() == 16 ? static_cast<void*>(floats.data()) : bytes.data());
        BlitSurfaces(d, s, c.mode);
        EXPECT_TRUE(log.ExactlyOneError("Float blitting is not supported in the standalone player"));
        EXPECT_EQ(bytes, before);
        EXPECT_EQ(floats, floatsBefore);
    }
    // A same-format blit without scaling is still a plain copy.
    LogCapture log;
    // One pixel of four channels, the same size and format on both sides, is copied as bytes
    // without any arithmetic on the floats.
    std::vector<float> in = {1, 2, 3, 4}, out(4, 0);
    BlitSurface d, s;
    InitBlitSurface(d, 1, 1, 16, f, out.data());
    InitBlitSurface(s, 1, 1, 16, f, in.data());
    BlitSurfaces(d, s, kBlitNoScale);
    EXPECT_EQ(out, in);
    EXPECT_TRUE(log.NothingLogged());
}

TEST(Blitter, NearestScalingPicksSourceColumnsByCentredSteps)
{
    // Width 3 to 2: step 0x18000, positions 0xC000 and 0x24000, columns 0 and 2.
    for (BlitPixelFormat f : {GetBlitPixelFormat(kTexFormatAlpha8), GetBlitPixelFormat(kTexFormatRGB565)})
    {
        const int bpp = f.GetBytesPerPixel();
        // As RGB565 these are three pixels and column 2 is 30, 31. As Alpha8 only the first three
        // bytes are used, and column 2 is the byte 20.
        std::vector<uint8_t> src = {10, 11, 20, 21, 30, 31};
        std::vector<uint8_t> dst(size_t(2 * bpp), 0);
        BlitSurface d, s;
        InitBlitSurface(d, 2, 1, 2 * bpp, f, dst.data());
        InitBlitSurface(s, 3, 1, 3 * bpp, f, src.data());
        BlitSurfaces(d, s, kBlitScaleNearest);
        if (bpp == 1)
            EXPECT_EQ(dst, (std::vector<uint8_t>{10, 20}));
        else
            EXPECT_EQ(dst, (std::vector<uint8_t>{10, 11, 30, 31}));
    }
    // The byte-move conversions scale the same way.
    {
        const uint8_t rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        uint8_t rgba[8] = {};
        BlitSurface d, s;
        InitBlitSurface(d, 2, 1, 8, GetBlitPixelFormat(kTexFormatRGBA32), rgba);
        InitBlitSurface(s, 3, 1, 9, GetBlitPixelFormat(kTexFormatRGB24), const_cast<uint8_t*>(rgb));
        BlitSurfaces(d, s, kBlitScaleNearest);
        // Columns 0 and 2 again: the middle pixel 4, 5, 6 is skipped, and alpha is filled in as
        // 255.
        const uint8_t expected[8] = {1, 2, 3, 255, 7, 8, 9, 255};
        EXPECT_EQ(std::memcmp(rgba, expected, 8), 0);
    }
    // Converted nearest scaling of ARGB8888 to ARGB4444 keeps the alpha nibble, vertically too:
    // rows 0..3 to 2 rows pick rows 1 and 3 (step 0x20000, start 0x10000).
    std::vector<uint32_t> src = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    std::vector<uint16_t> dst(2);
    BlitSurface d, s;
    InitBlitSurface(d, 1, 2, 2, ARGB4444(), dst.data());
    InitBlitSurface(s, 1, 4, 4, ARGB8888(), src.data());
    BlitSurfaces(d, s, kBlitScaleBilinear); // a conversion samples nearest
    EXPECT_EQ(dst[0], 0x5678);
    EXPECT_EQ(dst[1], 0xDEF0);
    // Only the destination is set up again, now with the unknown format; the source surface is
    // reused. The generic loop has to pick the same rows and keep the same nibbles.
    InitBlitSurface(d, 1, 2, 2, Unknown(ARGB4444()), dst.data());
    BlitSurfaces(d, s, kBlitScaleNearest);
    EXPECT_EQ(dst[0], 0x5678);
    EXPECT_EQ(dst[1], 0xDEF0);
}

// A 4x4 image halved: each output channel is the average of a 2x2 block, truncated per pass.
TEST(Blitter, BilinearHalvingAveragesTwoByTwoBlocks)
{
    // BGRA32 equals ARGB8888 and so has fast loops, while the other two match no known layout. All
    // three have to give the same averages.
    for (TextureFormat format : {kTexFormatBGRA32, kTexFormatARGB32, kTexFormatRGBA32})
    {
        SCOPED_TRACE(format);
        uint8_t src[4][4][4];
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 4; ++c)
                    src[y][x][c] = uint8_t((x * 37 + y * 91 + c * 53) % 256);
        uint8_t dst[2][2][4];
        std::memset(dst, 0, sizeof(dst));
        BlitSurface d, s;
        InitBlitSurface(d, 2, 2, 8, GetBlitPixelFormat(format), dst);
        InitBlitSurface(s, 4, 4, 16, GetBlitPixelFormat(format), src);
        BlitSurfaces(d, s, kBlitScaleBilinear);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // Fraction 0x8000 on both axes: h = (l + r) / 2 truncated, then (top + bottom) / 2.
                    int top = (src[2 * y][2 * x][c] + src[2 * y][2 * x + 1][c]) / 2;
                    int bottom = (src[2 * y + 1][2 * x][c] + src[2 * y + 1][2 * x + 1][c]) / 2;
                    // Truncating in each pass shows in the result. The first block's channel 0
                    // holds 0, 37, 91 and 128: the rows give 18 and 109, and their average is 63,
                    // while dividing the whole sum 256 by 4 would give 64.
                    EXPECT_EQ(dst[y][x][c], (top + bottom) / 2) << x << "," << y << " channel " << c;
                }
    }
}

TEST(Blitter, BilinearEnlargementMakesFirstAndLastPixelsCoincide)
{
    // 2 to 4 pixels: step 0x5555, positions 0, 0x5555, 0xAAAA, 0xFFFF; 0 to 255 ends at 254.
    struct Case
    {
        const char* name;
        BlitPixelFormat format;
    } cases[] = {{"fast ARGB8888", ARGB8888()}, {"generic ARGB8888", Unknown(ARGB8888())}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Black to white gives equal values in the three colour channels, and alpha is 0xFF in
        // both pixels, so blending has to leave it at 0xFF.
        uint32_t src[2] = {0xFF000000, 0xFFFFFFFF};
        uint32_t dst[4] = {};
        BlitSurface d, s;
        InitBlitSurface(d, 4, 1, 16, c.format, dst);
        InitBlitSurface(s, 2, 1, 8, c.format, src);
        BlitSurfaces(d, s, kBlitScaleBilinear);
        // Fast: 255 x 0x55 >> 8 = 84, 255 x 0xAA >> 8 = 169, 255 x 0xFF >> 8 = 254.
        // Generic: 255 x 0x5555 >> 16 = 84, 255 x 0xAAAA >> 16 = 169, 255 x 0xFFFF >> 16 = 254.
        EXPECT_EQ(dst[0], 0xFF000000u);
        EXPECT_EQ(dst[1], 0xFF545454u);
        EXPECT_EQ(dst[2], 0xFFA9A9A9u);
        // The step 0x5555 is rounded down, so three steps end at 0xFFFF, just short of the second
        // pixel. That is why the last value is 254 and not 255.
        EXPECT_EQ(dst[3], 0xFFFEFEFEu);
    }
    // Growing 2 rows to 3: y positions 0, 0x8000, 0x10000; the last row pairs with itself.
    uint8_t column[2] = {0, 200};
    uint8_t out[3] = {};
    BlitSurface d, s;
    InitBlitSurface(d, 1, 3, 1, GetBlitPixelFormat(kTexFormatAlpha8), out);
    InitBlitSurface(s, 1, 2, 1, GetBlitPixelFormat(kTexFormatAlpha8), column);
    // The third position falls exactly on row 1, the last of the two source bytes. There is no row
    // below it, so it has to be blended with itself.
    BlitSurfaces(d, s, kBlitScaleBilinear);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 200);
}

TEST(Blitter, FastBilinearLoopsUseTheirWeightBits)
{
    // Halfway weights (fraction 0x8000) on one row: RGB565 and ARGB1555 use 5 bits (w = 16),
    // ARGB4444 4 bits (w = 8), RGB888 8 bits (w = 128). A row of 2 grown to 3 samples 0, 0x8000, 0x10000.
    struct Case
    {
        const char* name;
        BlitPixelFormat format;
        // Pixel words in the case's own layout. The middle one is the blend at the halfway
        // position, worked out field by field with the weight bits above: for ARGB4444, (15 x 8)
        // >> 4 = 7 in each nibble.
        uint32_t left, right, middle;
    } cases[] = {
        // 5-bit fields 0 and 31: (0 x 16 + 31 x 16) >> 5 = 15; 6-bit G 0 and 63: 31.
        {"RGB565", RGB565(), 0x0000, 0xFFFF, (15u << 11) | (31u << 5) | 15u},
        // Alpha of the left sample, not interpolated.
        {"ARGB1555", ARGB1555(), 0x0000, 0xFFFF, (15u << 10) | (15u << 5) | 15u},
        {"ARGB1555 alpha from left", ARGB1555(), 0x8000, 0x7FFF, 0x8000u | (15u << 10) | (15u << 5) | 15u},
        {"ARGB4444", ARGB4444(), 0x0000, 0xFFFF, 0x7777},
        {"RGB888", RGB888(), 0x000000, 0xFFFFFF, 0x7F7F7F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int bpp = c.format.GetBytesPerPixel();
        // Sized for the widest layout here, RGB888: two source pixels take 6 bytes and three
        // destination pixels take 9.
        uint8_t src[8] = {}, dst[12] = {};
        WriteWord(src, bpp, c.left);
        WriteWord(src + bpp, bpp, c.right);
        BlitSurface d, s;
        InitBlitSurface(d, 3, 1, 3 * bpp, c.format, dst);
        InitBlitSurface(s, 2, 1, 2 * bpp, c.format, src);
        BlitSurfaces(d, s, kBlitScaleBilinear);
        // Position 0 has fraction 0 and position 0x10000 is the right pixel itself, so both ends
        // must come back exactly, without loss from the few weight bits.
        EXPECT_EQ(ReadWord(dst, bpp), c.left);
        EXPECT_EQ(ReadWord(dst + bpp, bpp), c.middle);
        EXPECT_EQ(ReadWord(dst + 2 * bpp, bpp), c.right);
    }
}

// The single source pixel has no right neighbour, so reading one would go past the array. The
// height has to change, because a blit of equal size and format is a plain copy and would not
// reach the bilinear loops.
TEST(Blitter, SingleColumnSamplesItselfAsRightNeighbour)
{
    // Width 1 on both sides, height 1 to 2: horizontal step 0.
    for (BlitPixelFormat f : {ARGB8888(), Unknown(ARGB8888())})
    {
        // The four bytes all differ, so a swapped or mixed channel would show in the result.
        uint32_t src[1] = {0x80402010};
        uint32_t dst[2] = {};
        BlitSurface d, s;
        InitBlitSurface(d, 1, 2, 4, f, dst);
        InitBlitSurface(s, 1, 1, 4, f, src);
        BlitSurfaces(d, s, kBlitScaleBilinear);
        EXPECT_EQ(dst[0], 0x80402010u);
        EXPECT_EQ(dst[1], 0x80402010u);
    }
}

TEST(Blitter, GenericBilinearOfNibbleFormatKeepsTheFieldsApart)
{
    // RGBA4444 is not a known format; halving a row of two equal pixels must reproduce them.
    uint16_t src[2 * 2] = {0x1234, 0x1234, 0x1234, 0x1234};
    uint16_t dst[1] = {};
    BlitSurface d, s;
    InitBlitSurface(d, 1, 1, 2, GetBlitPixelFormat(kTexFormatRGBA4444), dst);
    InitBlitSurface(s, 2, 2, 4, GetBlitPixelFormat(kTexFormatRGBA4444), src);
    BlitSurfaces(d, s, kBlitScaleBilinear);
    // Blending equal pixels returns the same value in each field. Neighbouring nibbles differ, so
    // a bit carried from one field into the next would change the word.
    EXPECT_EQ(dst[0], 0x1234);
}

TEST(Blitter, SixteenBitConversionsHandleUnalignedRows)
{
    // Rows starting at an odd address convert exactly as aligned ones do.
    const int n = 9;
    // One spare byte at the front lets the row start at data() + 1, an odd address, since the
    // vector's own storage is aligned. The nine pixels after it take 18 bytes.
    std::vector<uint8_t> srcStore(2 * n + 1), dstStore(2 * n + 1), aligned(2 * n);
    for (int i = 0; i < 2 * n; ++i)
        srcStore[size_t(i) + 1] = uint8_t(i * 29 + 3);
    BlitSurface d, s;
    InitBlitSurface(s, n, 1, 2 * n, RGB565(), srcStore.data() + 1);
    InitBlitSurface(d, n, 1, 2 * n, ARGB1555(), dstStore.data() + 1);
    BlitSurfaces(d, s, kBlitNoScale);
    // The same 18 source bytes copied to the start of a vector, so the two conversions differ only
    // in alignment.
    std::vector<uint8_t> srcAligned(srcStore.begin() + 1, srcStore.end());
    InitBlitSurface(s, n, 1, 2 * n, RGB565(), srcAligned.data());
    InitBlitSurface(d, n, 1, 2 * n, ARGB1555(), aligned.data());
    BlitSurfaces(d, s, kBlitNoScale);
    EXPECT_EQ(std::vector<uint8_t>(dstStore.begin() + 1, dstStore.end()), aligned);
}

// The context receives the chosen loop along with the tables that loop reads.
TEST(Blitter, SelectionPrefersFastLoopsAndRefusesWideFormats)
{
    BlitContext fast, generic, none;
    SelectBlitLoop(fast, ARGB8888(), RGB565(), kBlitOpConvert);
    // Marking only the destination as unknown is enough to leave the fast loops.
    SelectBlitLoop(generic, Unknown(ARGB8888()), RGB565(), kBlitOpConvert);
    ASSERT_NE(fast.loop, nullptr);
    ASSERT_NE(generic.loop, nullptr);
    EXPECT_NE(fast.loop, generic.loop);
    // The generic path carries its channel maps; the fast one needs none.
    EXPECT_EQ(generic.red.left, 8u);
    // Red's top bit goes from 15 to 23, hence the shift of 8, and the mask keeps the five bits
    // that arrive there. RGB565 has no alpha, so the fill sets the destination's whole alpha byte.
    EXPECT_EQ(generic.red.mask, 0xF80000u);
    EXPECT_EQ(generic.alphaFill, 0xFF000000u);
    // Whole-byte layouts convert as byte moves: RGB24 to RGBA32 copies bytes 0-2 and sets byte 3.
    BlitContext bytes;
    SelectBlitLoop(bytes, GetBlitPixelFormat(kTexFormatRGBA32), GetBlitPixelFormat(kTexFormatRGB24), kBlitOpConvert);
    ASSERT_NE(bytes.loop, nullptr);
    // A keep byte of 0xFF takes the source byte named at the same index, and 0 leaves the place to
    // the constant. Entry 3 of the source indices is not compared, as that byte comes from the
    // constant 0xFF.
    const uint8_t keep[4] = {0xFF, 0xFF, 0xFF, 0}, from[3] = {0, 1, 2};
    EXPECT_EQ(std::memcmp(bytes.byteKeep, keep, 4), 0);
    EXPECT_EQ(std::memcmp(bytes.byteSource, from, 3), 0);
    EXPECT_EQ(bytes.byteConstant[3], 0xFF);
    // A format of 128 bits per pixel gets no loop, and the null pointer is how selection reports
    // that.
    SelectBlitLoop(none, GetBlitPixelFormat(kTexFormatARGBFloat), RGB565(), kBlitOpConvert);
    EXPECT_EQ(none.loop, nullptr);
    SelectBlitLoop(none, RGB565(), RGB565(), kBlitOpBilinear);
    EXPECT_EQ(none.loop, nullptr);
}

// Blits may come from any thread, and the first ones build the grey weights: run alone (as the
// thread-sanitizer build can), this is the process's first use of the table.
TEST(Blitter, ConcurrentGreyConversionsAgree)
{
    const BlitPixelFormat grey(8, 0xFF, 0, kInt);
    std::vector<uint32_t> in(4096);
    // The product is cut to 32 bits, which spreads the inputs over all channels and includes alpha
    // values that the grey result must ignore.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint32_t(i * 2654435761u);
    // Sized before the threads start, so each thread assigns its own element and the outer vector
    // never reallocates under them. The input is shared but only read.
    std::vector<std::vector<uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[size_t(t)] = ConvertRow(grey, ARGB8888(), in); });
    // The results may be read only after the joins, and a thread object destroyed while still
    // joinable would end the process.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < in.size(); ++i)
    {
        const uint32_t p = in[i];
        // Three separately truncated products, as in the single-threaded grey test. Their sum is
        // at most 254, so it fits the 8-bit destination.
        const uint32_t expected = uint32_t(float((p >> 16) & 0xFF) * 0.299f) + uint32_t(float((p >> 8) & 0xFF) * 0.587f) +
                                  uint32_t(float(p & 0xFF) * 0.114f);
        for (int t = 0; t < 4; ++t)
            ASSERT_EQ(results[size_t(t)][i], expected) << i;
    }
}

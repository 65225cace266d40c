/*
 * Copies, converts and scales pixel rectangles between surfaces. BlitSurfaces reduces a request to
 * operation flags, SelectBlitLoop turns these and the two formats into one inner loop plus the
 * maps it needs, and BlitSurfaces then calls that loop once per destination row with a BlitSpan.
 * Loops with compile-time shifts are preferred, then byte moves, then generic loops that read
 * their shifts from the BlitContext. Horizontal positions are 16.16 fixed point, stepped inside
 * the loops, while vertical positions are worked out per row outside them.
 */
#include "Runtime/Textures/Blitter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Pixel words: 1, 2 and 4 bytes as native little-endian words, 3 bytes as b0 | b1 << 8 | b2 << 16.
// memcpy keeps unaligned rows legal; it compiles to plain moves.
template <int N>
inline uint32_t ReadPixel(const uint8_t* p)
{
    // Sizes below 4 leave the upper bits of the result zero, so the masks of a narrow format never
    // meet stray bits.
    if constexpr (N == 1)
        return p[0];
    else if constexpr (N == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (N == 3)
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int N>
inline void WritePixel(uint8_t* p, uint32_t v)
{
    // Bits above the pixel size are dropped. The 3-byte case stores byte by byte, because a 4-byte
    // store would overwrite the first byte of the next pixel or run past the row.
    if constexpr (N == 1)
        p[0] = uint8_t(v);
    else if constexpr (N == 2)
    {
        uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if constexpr (N == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

// C++ leaves a 32-bit shift by 32 or more undefined, so both helpers return 0 for it.
inline uint32_t ShiftLeft(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v << s; }
inline uint32_t ShiftRight(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v >> s; }

// The conversion maps' shifts come from differences of top bits (or 7 minus a top bit), so they
// are always below 32: the hot loops can shift without the guard.
inline uint32_t ApplyMap(const BlitChannelMap& m, uint32_t pixel)
{
    // Right comes before left, and the mask is applied last, in destination position. A mask of 0
    // therefore makes the channel contribute nothing.
    return ((pixel >> m.right) << m.left) & m.mask;
}

// ---------------------------------------------------------------------------------------------
// Grey weights: for v = 0..255 the single-precision products v x 0.114, 0.587, 0.299 truncated.
// The weights of one colour sum to at most 254, so white becomes 254.
struct GreyWeight
{
    uint8_t blue, green, red, unused;
};

struct GreyWeightTable
{
    GreyWeight entries[256];
    GreyWeightTable()
    {
        for (int v = 0; v < 256; ++v)
        {
            // Each product is truncated by itself: 255 gives 29 for blue, 149 for green and 76 for
            // red, 254 together. The sum thus fits in 8 bits and needs no clamp.
            entries[v].blue = uint8_t(int(float(v) * 0.114f));
            entries[v].green = uint8_t(int(float(v) * 0.587f));
            entries[v].red = uint8_t(int(float(v) * 0.299f));
            entries[v].unused = 0;
        }
    }
};

// Built once; a function-local static is initialised exactly once even when the first blits
// race on several threads.
const GreyWeightTable& GetGreyWeightTable()
{
    static const GreyWeightTable table;
    return table;
}

// ---------------------------------------------------------------------------------------------
// Known formats with fast loops. Names list channels from the most significant bit down.
enum KnownFormatIndex
{
    // These values index kKnownFormats and both dimensions of the fast conversion tables, whose
    // macros spell them as the literals 0 to 5. A new or moved entry must be changed in all of
    // those places.
    kKnownRGB332,
    kKnownRGB565,
    kKnownRGB888,
    kKnownARGB1555,
    kKnownARGB4444,
    kKnownARGB8888,
    kKnownCount
};

struct KnownFormat
{
    uint32_t bits, red, green, blue, alpha;
};

// Rows stand in the order of KnownFormatIndex, with fields as bits, red, green, blue, alpha. An
// alpha mask of 0 means the format has no alpha, and FastConvertPixel then writes opaque alpha
// into a destination that has one.
constexpr KnownFormat kKnownFormats[kKnownCount] = {
    {8, 0xE0, 0x1C, 0x03, 0},
    {16, 0xF800, 0x07E0, 0x001F, 0},
    {24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
};

// A constant table: nothing to initialise at run time, so its first use is thread-safe.
int FindKnownFormat(const BlitPixelFormat& format)
{
    // The match is on exact masks, not on names. Of the layouts GetBlitPixelFormat returns,
    // RGB565, ARGB4444 and BGRA32 are found here, the last as kKnownARGB8888. RGB24 is not,
    // because its red sits in the lowest byte while kKnownRGB888 has red in the highest.
    for (int i = 0; i < kKnownCount; ++i)
    {
        const KnownFormat& k = kKnownFormats[i];
        BlitPixelFormat known(k.bits, k.red, k.green, k.blue, k.alpha, kBlitFormatInteger);
        if (EqualBlitPixelFormats(format, known))
            return i;
    }
    return -1;
}

// Returns 255 for an empty mask, as AnalyzeChannelMask does, which would give a meaningless shift.
// The callers therefore test for 0 first.
constexpr int TopBit(uint32_t mask) { return mask == 0 ? 255 : 31 - __builtin_clz(mask); }

// The top-aligned channel map: surplus low source bits are dropped, missing low destination bits
// become 0 (no bit replication).
constexpr BlitChannelMap MakeConvertMap(uint32_t source, uint32_t destination)
{
    BlitChannelMap m;
    if (source == 0 || destination == 0)
        return m;
    // Lines up the highest bits of the two channels. Red from RGB565 (top bit 15) to ARGB8888 (top
    // bit 23) gives left 8 and mask 0xF80000, so full red 0xF800 arrives as 0xF8, not 0xFF. The
    // other way gives right 8 and mask 0xF800, which drops the low three bits.
    int k = TopBit(destination) - TopBit(source);
    m.left = uint32_t(k > 0 ? k : 0);
    m.right = uint32_t(k < 0 ? -k : 0);
    m.mask = destination & ((source >> m.right) << m.left);
    return m;
}

// 8-bit extraction with the channel's top bit at bit 7.
constexpr BlitChannelMap MakeEightBitMap(uint32_t source)
{
    BlitChannelMap m;
    if (source == 0)
        return m;
    // RGB565 red has its top bit at 15, so it moves right by 8; blue has it at 4 and moves left by
    // 3. Both end with mask 0xF8, so the result is a valid index into the 256 grey weights.
    int k = 7 - TopBit(source);
    m.left = uint32_t(k > 0 ? k : 0);
    m.right = uint32_t(k < 0 ? -k : 0);
    m.mask = ((source >> m.right) << m.left) & 0xFF;
    return m;
}

// ---------------------------------------------------------------------------------------------
// Fast conversion loops between two known formats; shifts and masks are compile-time constants.
template <int S, int D>
inline uint32_t FastConvertPixel(uint32_t p)
{
    // Constexpr locals make the compiler work out the maps, so the shifts and masks in the loop
    // are constants. Alpha is handled apart below, because three of the format pairs widen it by
    // repeating bits, unlike the colours.
    constexpr KnownFormat s = kKnownFormats[S];
    constexpr KnownFormat d = kKnownFormats[D];
    constexpr BlitChannelMap r = MakeConvertMap(s.red, d.red);
    constexpr BlitChannelMap g = MakeConvertMap(s.green, d.green);
    constexpr BlitChannelMap b = MakeConvertMap(s.blue, d.blue);
    uint32_t out = (((p >> r.right) << r.left) & r.mask) | (((p >> g.right) << g.left) & g.mask) |
                   (((p >> b.right) << b.left) & b.mask);
    // The single alpha bit is spread over the whole destination alpha, so a set bit becomes fully
    // opaque; the plain map would set just the top bit.
    if constexpr (S == kKnownARGB1555 && D == kKnownARGB4444)
        out |= (p & 0x8000) ? 0xF000u : 0u;
    else if constexpr (S == kKnownARGB1555 && D == kKnownARGB8888)
        out |= (p & 0x8000) ? 0xFF000000u : 0u;
    else if constexpr (S == kKnownARGB4444 && D == kKnownARGB8888)
        out |= (((p >> 12) & 0xF) * 0x11u) << 24;
    else
    {
        constexpr BlitChannelMap a = MakeConvertMap(s.alpha, d.alpha);
        // A source without alpha counts as opaque, so the destination's alpha bits are all set.
        // Going from ARGB8888 to ARGB1555, the map keeps the top alpha bit, so 128 and above
        // become 1.
        constexpr uint32_t fill = s.alpha == 0 ? d.alpha : 0;
        out |= (((p >> a.right) << a.left) & a.mask) | fill;
    }
    return out;
}

template <int S, int D, bool Scaled>
void FastConvertLoop(const BlitContext&, const BlitSpan& span)
{
    constexpr int sb = int(kKnownFormats[S].bits / 8);
    constexpr int db = int(kKnownFormats[D].bits / 8);
    const uint8_t* src = span.source;
    uint8_t* dst = span.destination;
    const int count = span.count;
    if constexpr (Scaled)
    {
        // The upper 16 bits of x are the source column and the lower 16 the fraction, which
        // nearest sampling ignores. No clamp is needed because BlitSurfaces starts half a step in
        // and rounds the step down, which keeps the last sample inside the row.
        uint32_t x = span.xStart;
        const uint32_t step = span.xStep;
        for (int i = 0; i < count; ++i, x += step)
            WritePixel<db>(dst + i * db, FastConvertPixel<S, D>(ReadPixel<sb>(src + (x >> 16) * sb)));
    }
    else
    {
        for (int i = 0; i < count; ++i)
            WritePixel<db>(dst + i * db, FastConvertPixel<S, D>(ReadPixel<sb>(src + i * sb)));
    }
}

template <int S, int D, bool Scaled>
constexpr BlitInnerLoop FastConvertEntry()
{
    // The diagonal has no loop, since equal formats need no conversion. SelectBlitLoop tests for
    // null and falls through to the computed maps if it is asked for such a pair.
    if constexpr (S == D)
        return nullptr;
    else
        return &FastConvertLoop<S, D, Scaled>;
}

// One row holds a source format against the six destinations, written as literal indices in
// KnownFormatIndex order.
#define MIREL_FAST_ROW(S, Sc)                                                                          \
    {                                                                                                  \
        FastConvertEntry<S, 0, Sc>(), FastConvertEntry<S, 1, Sc>(), FastConvertEntry<S, 2, Sc>(),      \
            FastConvertEntry<S, 3, Sc>(), FastConvertEntry<S, 4, Sc>(), FastConvertEntry<S, 5, Sc>()   \
    }
#define MIREL_FAST_TABLE(Sc)                                                                           \
    {                                                                                                  \
        MIREL_FAST_ROW(0, Sc), MIREL_FAST_ROW(1, Sc), MIREL_FAST_ROW(2, Sc), MIREL_FAST_ROW(3, Sc),    \
            MIREL_FAST_ROW(4, Sc), MIREL_FAST_ROW(5, Sc)                                               \
    }
// [source][destination]
const BlitInnerLoop kFastConvert[kKnownCount][kKnownCount] = MIREL_FAST_TABLE(false);
const BlitInnerLoop kFastConvertScaled[kKnownCount][kKnownCount] = MIREL_FAST_TABLE(true);
#undef MIREL_FAST_TABLE
#undef MIREL_FAST_ROW

// ---------------------------------------------------------------------------------------------
// Fast bilinear loops: integer weights from the top bits of the 16-bit fractions, truncating after
// the horizontal and after the vertical pass.
struct Field
{
    // Position of the channel's lowest bit and its number of bits within the pixel word.
    int shift, width;
};

// The general template has no definition, so instantiating a layout that has no specialisation
// fails to compile. RGB332 has none, and FastBilinearFor returns null for it.
template <int F>
struct BilinearLayout;
template <>
struct BilinearLayout<kKnownRGB565>
{
    // kWeightBits sets the precision of the weights, here 32 steps between two samples. kFields
    // says how many kField entries are used; with three, the last entry is just padding.
    static constexpr int kBytes = 2, kWeightBits = 5, kFields = 3;
    static constexpr Field kField[4] = {{11, 5}, {5, 6}, {0, 5}, {0, 0}};
    static constexpr uint32_t kAlphaBit = 0;
};
template <>
struct BilinearLayout<kKnownARGB1555>
{
    static constexpr int kBytes = 2, kWeightBits = 5, kFields = 3;
    static constexpr Field kField[4] = {{10, 5}, {5, 5}, {0, 5}, {0, 0}};
    static constexpr uint32_t kAlphaBit = 0x8000; // taken from the top-left sample, not interpolated
};
template <>
struct BilinearLayout<kKnownARGB4444>
{
    // Alpha is the fourth field here and is interpolated like the colours, in 16 steps.
    static constexpr int kBytes = 2, kWeightBits = 4, kFields = 4;
    static constexpr Field kField[4] = {{8, 4}, {4, 4}, {0, 4}, {12, 4}};
    static constexpr uint32_t kAlphaBit = 0;
};
template <>
struct BilinearLayout<kKnownRGB888>
{
    static constexpr int kBytes = 3, kWeightBits = 8, kFields = 3;
    static constexpr Field kField[4] = {{16, 8}, {8, 8}, {0, 8}, {0, 0}};
    static constexpr uint32_t kAlphaBit = 0;
};
template <>
struct BilinearLayout<kKnownARGB8888>
{
    static constexpr int kBytes = 4, kWeightBits = 8, kFields = 4;
    static constexpr Field kField[4] = {{16, 8}, {8, 8}, {0, 8}, {24, 8}};
    static constexpr uint32_t kAlphaBit = 0;
};

// The 8-bit layouts interpolate two channel fields per multiplication: fields 16 bits apart
// (0x00FF00FF) hold products up to 255 x 256, which cannot reach the next field, and truncating
// the shifted sum per field gives exactly the per-channel result.
template <int N>
void FastBilinearLoop8(const BlitSpan& span)
{
    const uint8_t* top = span.source;
    const uint8_t* bottom = span.nextSource;
    uint8_t* dst = span.destination;
    // Keeps the top 8 bits of the fraction, so the weight runs from 0 to 255 out of 256 and the
    // second sample never takes over completely.
    const uint32_t wy = span.yFraction >> 8;
    const uint32_t last = uint32_t(span.lastSourceColumn);
    const uint32_t kFields = 0x00FF00FF;
    auto lerp = [kFields](uint32_t a, uint32_t b, uint32_t w) {
        // With a = 100, b = 200 and w = 64 a field becomes (100 x 192 + 200 x 64) >> 8 = 125. The
        // mask removes the fraction bits that the shift moves from the upper field into the lower
        // one.
        return ((a * (256 - w) + b * w) >> 8) & kFields;
    };
    uint32_t x = span.xStart;
    for (int i = 0; i < span.count; ++i, x += span.xStep)
    {
        const uint32_t c0 = x >> 16;
        // At the last column both samples are the same pixel, so nothing is read past the end of
        // the row.
        const uint32_t c1 = c0 < last ? c0 + 1 : last;
        const uint32_t w = (x >> 8) & 255;
        const uint32_t tl = ReadPixel<N>(top + c0 * N), tr = ReadPixel<N>(top + c1 * N);
        const uint32_t bl = ReadPixel<N>(bottom + c0 * N), br = ReadPixel<N>(bottom + c1 * N);
        const uint32_t low = lerp(lerp(tl & kFields, tr & kFields, w), lerp(bl & kFields, br & kFields, w), wy);
        // The other two bytes are moved down by 8 to get the same spacing, interpolated, and moved
        // back up when the pixel is written. For 3-byte pixels this half holds just the middle
        // byte.
        const uint32_t high = lerp(lerp((tl >> 8) & kFields, (tr >> 8) & kFields, w),
                                   lerp((bl >> 8) & kFields, (br >> 8) & kFields, w), wy);
        WritePixel<N>(dst + i * N, low | (high << 8));
    }
}

template <int F>
void FastBilinearLoop(const BlitContext&, const BlitSpan& span)
{
    // Whole-byte layouts take the paired-field loop; the 16-bit layouts continue below, one field
    // at a time.
    if constexpr (F == kKnownARGB8888 || F == kKnownRGB888)
    {
        FastBilinearLoop8<BilinearLayout<F>::kBytes>(span);
        return;
    }
    typedef BilinearLayout<F> L;
    constexpr int n = L::kBytes;
    constexpr int bits = L::kWeightBits;
    constexpr uint32_t one = 1u << bits;
    const uint8_t* top = span.source;
    const uint8_t* bottom = span.nextSource;
    uint8_t* dst = span.destination;
    // Takes the top bits of the fraction, to the same precision as the horizontal weight. A
    // fraction of 0x8000 with 5 weight bits gives 16 of 32, an even mix.
    const uint32_t wy = span.yFraction >> (16 - bits);
    const uint32_t last = uint32_t(span.lastSourceColumn);
    uint32_t x = span.xStart;
    for (int i = 0; i < span.count; ++i, x += span.xStep)
    {
        uint32_t c0 = x >> 16;
        uint32_t c1 = c0 < last ? c0 + 1 : last;
        uint32_t w = (x >> (16 - bits)) & (one - 1);
        uint32_t tl = ReadPixel<n>(top + c0 * n), tr = ReadPixel<n>(top + c1 * n);
        uint32_t bl = ReadPixel<n>(bottom + c0 * n), br = ReadPixel<n>(bottom + c1 * n);
        // Starts the output with the alpha bit that is copied instead of blended; it is 0 for
        // layouts without one.
        uint32_t out = tl & L::kAlphaBit;
        for (int f = 0; f < L::kFields; ++f)
        {
            const int shift = L::kField[f].shift;
            const uint32_t mask = (1u << L::kField[f].width) - 1;
            // The two weights add up to `one`, so equal samples keep their value exactly: 31 and
            // 31 give (31 x 32) >> 5 = 31.
            uint32_t ht = (((tl >> shift) & mask) * (one - w) + ((tr >> shift) & mask) * w) >> bits;
            uint32_t hb = (((bl >> shift) & mask) * (one - w) + ((br >> shift) & mask) * w) >> bits;
            uint32_t v = (ht * (one - wy) + hb * wy) >> bits;
            // An average cannot exceed the larger sample, so v fits its field and the OR cannot
            // disturb a neighbour.
            out |= v << shift;
        }
        WritePixel<n>(dst + i * n, out);
    }
}

BlitInnerLoop FastBilinearFor(int known)
{
    switch (known)
    {
    case kKnownRGB565: return &FastBilinearLoop<kKnownRGB565>;
    case kKnownRGB888: return &FastBilinearLoop<kKnownRGB888>;
    case kKnownARGB1555: return &FastBilinearLoop<kKnownARGB1555>;
    case kKnownARGB4444: return &FastBilinearLoop<kKnownARGB4444>;
    case kKnownARGB8888: return &FastBilinearLoop<kKnownARGB8888>;
    // RGB332 ends here, and SelectBlitLoop then uses the generic bilinear loop.
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Generic loops, chosen by pixel sizes; shifts and masks come from the context.
template <int S, int D, bool Luminance, bool Scaled>
void GenericConvertLoop(const BlitContext& c, const BlitSpan& span)
{
    const uint8_t* src = span.source;
    uint8_t* dst = span.destination;
    const GreyWeight* weights = GetGreyWeightTable().entries;
    // The maps are copied into locals because dst is a byte pointer, which may alias the context
    // as far as the compiler can tell; reading through c could then mean reloading the maps after
    // every write.
    const BlitChannelMap red = c.red, green = c.green, blue = c.blue, alpha = c.alpha, luminance = c.luminance;
    const uint32_t fill = c.alphaFill;
    const int count = span.count;
    uint32_t x = span.xStart;
    for (int i = 0; i < count; ++i)
    {
        uint32_t p;
        if constexpr (Scaled)
        {
            p = ReadPixel<S>(src + (x >> 16) * S);
            x += span.xStep;
        }
        else
            p = ReadPixel<S>(src + i * S);
        uint32_t out;
        if constexpr (Luminance)
        {
            // ComputeConvertMaps gives 8-bit extraction maps for a luminance destination, so these
            // results are valid table indices. Pure red 255 yields grey 76.
            uint32_t grey = uint32_t(weights[ApplyMap(red, p)].red) + weights[ApplyMap(green, p)].green +
                            weights[ApplyMap(blue, p)].blue;
            // Moves the 8-bit grey to the intensity mask's position, dropping low bits if that
            // mask is narrower.
            out = ApplyMap(luminance, grey);
        }
        else
            out = ApplyMap(red, p) | ApplyMap(green, p) | ApplyMap(blue, p);
        // At most one of the two terms is non-zero, since the fill is set just for a source
        // without alpha.
        out |= ApplyMap(alpha, p) | fill;
        WritePixel<D>(dst + i * D, out);
    }
}

// Extraction maps hold (left, right) with mask 0xFF; the write-back mask sits in `mask`.
template <int N, bool Luminance>
void GenericBilinearLoop(const BlitContext& c, const BlitSpan& span)
{
    const BlitChannelMap* maps[4];
    int channels = 0;
    // A luminance layout keeps its intensity in the blue slot, so red and green are left out.
    if (Luminance)
        maps[channels++] = &c.blue;
    else
    {
        maps[channels++] = &c.red;
        maps[channels++] = &c.green;
        maps[channels++] = &c.blue;
    }
    maps[channels++] = &c.alpha;

    const uint8_t* top = span.source;
    const uint8_t* bottom = span.nextSource;
    uint8_t* dst = span.destination;
    const uint32_t fy = span.yFraction;
    const uint32_t last = uint32_t(span.lastSourceColumn);
    uint32_t x = span.xStart;
    for (int i = 0; i < span.count; ++i, x += span.xStep)
    {
        uint32_t c0 = x >> 16;
        uint32_t c1 = c0 < last ? c0 + 1 : last;
        // All 16 fraction bits serve as the weight, unlike in the fast loops. The largest sum is
        // 255 x 0x10000, which still fits in 32 bits.
        uint32_t fx = x & 0xFFFF;
        uint32_t tl = ReadPixel<N>(top + c0 * N), tr = ReadPixel<N>(top + c1 * N);
        uint32_t bl = ReadPixel<N>(bottom + c0 * N), br = ReadPixel<N>(bottom + c1 * N);
        uint32_t out = 0;
        for (int k = 0; k < channels; ++k)
        {
            const BlitChannelMap& m = *maps[k];
            // Skips channels the format lacks, such as the intensity of Alpha8, where just the
            // alpha is interpolated.
            if (m.mask == 0)
                continue;
            auto c8 = [&m](uint32_t p) { return ShiftLeft(ShiftRight(p, m.right), m.left) & 0xFF; };
            uint32_t t = (c8(tl) * (0x10000 - fx) + c8(tr) * fx) >> 16;
            uint32_t b = (c8(bl) * (0x10000 - fx) + c8(br) * fx) >> 16;
            uint32_t v = (t * (0x10000 - fy) + b * fy) >> 16;
            // Undoes the extraction by swapping the shift amounts, then keeps just the bits that
            // belong to this channel.
            out |= ShiftLeft(ShiftRight(v, m.left), m.right) & m.mask;
        }
        WritePixel<N>(dst + i * N, out);
    }
}

template <int N>
void NearestCopyLoop(const BlitContext&, const BlitSpan& span)
{
    // Pixels are copied unchanged, N bytes at a time, so source and destination must share one
    // format. BlitSurfaces ensures this by requesting a scale without conversion just for equal
    // formats.
    uint32_t x = span.xStart;
    for (int i = 0; i < span.count; ++i, x += span.xStep)
        std::memcpy(span.destination + i * N, span.source + (x >> 16) * N, N);
}

#define MIREL_GENERIC_ROW(S, L, Sc)                                                                    \
    {                                                                                                  \
        &GenericConvertLoop<S, 1, L, Sc>, &GenericConvertLoop<S, 2, L, Sc>,                            \
            &GenericConvertLoop<S, 3, L, Sc>, &GenericConvertLoop<S, 4, L, Sc>                         \
    }
#define MIREL_GENERIC_TABLE(L, Sc)                                                                     \
    {                                                                                                  \
        MIREL_GENERIC_ROW(1, L, Sc), MIREL_GENERIC_ROW(2, L, Sc), MIREL_GENERIC_ROW(3, L, Sc),         \
            MIREL_GENERIC_ROW(4, L, Sc)                                                                \
    }
// [luminance destination][scaled][source bytes - 1][destination bytes - 1]
const BlitInnerLoop kGenericConvert[2][2][4][4] = {
    {MIREL_GENERIC_TABLE(false, false), MIREL_GENERIC_TABLE(false, true)},
    {MIREL_GENERIC_TABLE(true, false), MIREL_GENERIC_TABLE(true, true)},
};
#undef MIREL_GENERIC_TABLE
#undef MIREL_GENERIC_ROW

// Byte moves: conversions between layouts of whole 8-bit channels (RGB24, RGBA32, ARGB32,
// BGRA32, Alpha8 and their likes) without per-channel shifts.
template <int S, int D, bool Scaled>
void ByteShuffleLoop(const BlitContext& c, const BlitSpan& span)
{
    // For ARGB32 to RGBA32 the source indices are 1, 2, 3, 0. For RGB24 to RGBA32 they are 0, 1, 2
    // and a constant 255 for the last byte.
    uint8_t from[4], keep[4], constant[4];
    for (int j = 0; j < 4; ++j)
    {
        from[j] = c.byteSource[j];
        keep[j] = c.byteKeep[j];
        constant[j] = c.byteConstant[j];
    }
    const uint8_t* src = span.source;
    uint8_t* dst = span.destination;
    uint32_t x = span.xStart;
    for (int i = 0; i < span.count; ++i)
    {
        const uint8_t* s;
        if constexpr (Scaled)
        {
            s = src + (x >> 16) * S;
            x += span.xStep;
        }
        else
            s = src + i * S;
        uint8_t* d = dst + i * D;
        for (int j = 0; j < D; ++j)
            d[j] = uint8_t((s[from[j]] & keep[j]) | constant[j]);
    }
}

#define MIREL_SHUFFLE_ROW(S, Sc)                                                                       \
    {                                                                                                  \
        &ByteShuffleLoop<S, 1, Sc>, &ByteShuffleLoop<S, 2, Sc>, &ByteShuffleLoop<S, 3, Sc>,            \
            &ByteShuffleLoop<S, 4, Sc>                                                                 \
    }
// [scaled][source bytes - 1][destination bytes - 1]
const BlitInnerLoop kByteShuffle[2][4][4] = {
    {MIREL_SHUFFLE_ROW(1, false), MIREL_SHUFFLE_ROW(2, false), MIREL_SHUFFLE_ROW(3, false), MIREL_SHUFFLE_ROW(4, false)},
    {MIREL_SHUFFLE_ROW(1, true), MIREL_SHUFFLE_ROW(2, true), MIREL_SHUFFLE_ROW(3, true), MIREL_SHUFFLE_ROW(4, true)},
};
#undef MIREL_SHUFFLE_ROW

// The colour maps are bit moves: each output bit is a constant (from the fill) or a copy of input
// bits. When every destination byte is either constant or one whole source byte in order, fills
// the context's byte table and returns true.
bool AnalyzeByteShuffle(BlitContext& c, int srcBytes, int dstBytes)
{
    auto convert = [&c](uint32_t p) {
        return ApplyMap(c.red, p) | ApplyMap(c.green, p) | ApplyMap(c.blue, p) | ApplyMap(c.alpha, p) | c.alphaFill;
    };
    // Converting 0 shows the bits that are set whatever the input, which come from the alpha fill.
    const uint32_t base = convert(0);
    uint32_t image[32]; // output bits fed by each input bit
    for (int b = 0; b < 8 * srcBytes; ++b)
        image[b] = convert(1u << b) & ~base;
    for (int j = 0; j < dstBytes; ++j)
    {
        const uint32_t byteMask = 0xFFu << (8 * j);
        int source = -1;
        for (int b = 0; b < 8 * srcBytes; ++b)
        {
            const uint32_t into = image[b] & byteMask;
            if (!into)
                continue;
            // A bit must land on the same bit position of its byte, and all of one byte's bits
            // must come from one source byte.
            if (into != (1u << (8 * j + b % 8)) || (source >= 0 && source != b / 8))
                return false;
            source = b / 8;
        }
        if (source < 0)
        {
            // No input bit reaches this byte, so it takes its constant bits from the fill, or 0.
            // Alpha8 to RGBA32 makes the three colour bytes 0 this way.
            c.byteSource[j] = 0;
            c.byteKeep[j] = 0;
            c.byteConstant[j] = uint8_t(base >> (8 * j));
            continue;
        }
        // A byte that mixes fill bits with copied bits is left to the generic loop.
        if (base & byteMask)
            return false;
        // The whole byte must be carried over. RGB565 to RGBA32 fails here: red fills just bits 3
        // to 7 of the first byte, and bits 0 to 2 have no source.
        for (int t = 0; t < 8; ++t)
            if (!(image[8 * source + t] & (1u << (8 * j + t))))
                return false;
        c.byteSource[j] = uint8_t(source);
        c.byteKeep[j] = 0xFF;
        c.byteConstant[j] = 0;
    }
    return true;
}

const BlitInnerLoop kNearestCopy[4] = {&NearestCopyLoop<1>, &NearestCopyLoop<2>, &NearestCopyLoop<3>,
                                       &NearestCopyLoop<4>};
// [luminance kind][bytes - 1]
const BlitInnerLoop kGenericBilinear[2][4] = {
    {&GenericBilinearLoop<1, false>, &GenericBilinearLoop<2, false>, &GenericBilinearLoop<3, false>,
     &GenericBilinearLoop<4, false>},
    {&GenericBilinearLoop<1, true>, &GenericBilinearLoop<2, true>, &GenericBilinearLoop<3, true>,
     &GenericBilinearLoop<4, true>},
};

void ComputeConvertMaps(BlitContext& c, const BlitPixelFormat& dst, const BlitPixelFormat& src)
{
    // A luminance source supplies its intensity to red, green and blue alike, which makes it a
    // grey pixel in a colour destination.
    uint32_t sr = src.redMask, sg = src.greenMask, sb = src.blueMask;
    if (src.IsLuminance())
        sr = sg = sb = src.blueMask;
    if (dst.IsLuminance())
    {
        // The grey loop uses these results as table indices, so they go to 8 bits and not to a
        // destination mask.
        c.red = MakeEightBitMap(sr);
        c.green = MakeEightBitMap(sg);
        c.blue = MakeEightBitMap(sb);
        const uint32_t intensity = dst.blueMask;
        // Alpha8 has no intensity mask. TopBit would return 255 for it, so the luminance map is
        // left as the context was created.
        if (intensity != 0)
        {
            int k = TopBit(intensity) - 7;
            c.luminance.left = uint32_t(k > 0 ? k : 0);
            c.luminance.right = uint32_t(k < 0 ? -k : 0);
            c.luminance.mask = intensity & ((0xFFu >> c.luminance.right) << c.luminance.left);
        }
    }
    else
    {
        c.red = MakeConvertMap(sr, dst.redMask);
        c.green = MakeConvertMap(sg, dst.greenMask);
        c.blue = MakeConvertMap(sb, dst.blueMask);
    }
    c.alpha = MakeConvertMap(src.alphaMask, dst.alphaMask);
    // A source without alpha is treated as opaque. RGB24 to ARGB32 sets the fill to 0xFF, the
    // alpha byte of that layout.
    c.alphaFill = src.alphaMask == 0 ? dst.alphaMask : 0;
}

BlitChannelMap MakeBilinearMap(uint32_t mask)
{
    BlitChannelMap m = MakeEightBitMap(mask);
    // The mask is expressed in pixel position for the write-back. For mask 0x0F00 the shift is
    // right 4, and 0xFF moved back left by 4 is 0xFF0, which leaves 0x0F00.
    if (mask != 0)
        m.mask = mask & ShiftLeft(ShiftRight(0xFF, m.left), m.right);
    return m;
}

void ComputeBilinearMaps(BlitContext& c, const BlitPixelFormat& format)
{
    // Red and green stay unset for luminance layouts, because the luminance variant of the loop
    // does not look at them.
    if (!format.IsLuminance())
    {
        c.red = MakeBilinearMap(format.redMask);
        c.green = MakeBilinearMap(format.greenMask);
    }
    c.blue = MakeBilinearMap(format.blueMask);
    c.alpha = MakeBilinearMap(format.alphaMask);
}
} // namespace

void InitBlitSurface(BlitSurface& surface, int width, int height, int pitch, const BlitPixelFormat& format, void* pixels)
{
    // Stores the pointer without copying the pixels, so the caller's memory must outlive the
    // surface. The pitch is the distance in bytes from one row to the next.
    surface.width = width;
    surface.height = height;
    surface.pitch = pitch;
    surface.format = format;
    surface.pixels = pixels;
}

void SelectBlitLoop(BlitContext& context, const BlitPixelFormat& destination, const BlitPixelFormat& source,
                    uint32_t operation)
{
    // Starts from a fresh context, so maps or a loop from an earlier selection cannot survive. The
    // returns that choose no loop leave BlitSurfaces nothing to run.
    context = BlitContext();
    context.operation = operation;
    context.destinationFormat = destination;
    context.sourceFormat = source;

    if (destination.GetBitsPerPixel() > 32 || source.GetBitsPerPixel() > 32)
        return;
    const int dstBytes = destination.GetBytesPerPixel();
    const int srcBytes = source.GetBytesPerPixel();
    // The loop tables are indexed by byte count minus one and have four entries, so other sizes
    // must stop here. This also turns away the empty descriptor.
    if (dstBytes < 1 || dstBytes > 4 || srcBytes < 1 || srcBytes > 4)
        return;

    const int knownDst = FindKnownFormat(destination);
    const int knownSrc = FindKnownFormat(source);

    switch (operation)
    {
    case kBlitOpScale:
        // Chosen by the source size alone, which relies on both formats being equal.
        context.loop = kNearestCopy[srcBytes - 1];
        return;
    case kBlitOpConvert:
    case kBlitOpConvert | kBlitOpScale:
    {
        const bool scaled = (operation & kBlitOpScale) != 0;
        if (knownDst >= 0 && knownSrc >= 0)
        {
            // Null when both indices are the same, in which case the selection goes on with
            // computed maps.
            BlitInnerLoop fast = scaled ? kFastConvertScaled[knownSrc][knownDst] : kFastConvert[knownSrc][knownDst];
            if (fast)
            {
                context.loop = fast;
                return;
            }
        }
        // The maps must be ready before AnalyzeByteShuffle, which runs them on probe values. A
        // luminance destination skips that test, because its grey is a weighted sum and not a move
        // of bits.
        ComputeConvertMaps(context, destination, source);
        if (!destination.IsLuminance() && AnalyzeByteShuffle(context, srcBytes, dstBytes))
        {
            context.loop = kByteShuffle[scaled ? 1 : 0][srcBytes - 1][dstBytes - 1];
            return;
        }
        context.loop = kGenericConvert[destination.IsLuminance() ? 1 : 0][scaled ? 1 : 0][srcBytes - 1][dstBytes - 1];
        return;
    }
    case kBlitOpScale | kBlitOpBilinear:
        if (knownSrc >= 0)
        {
            if (BlitInnerLoop fast = FastBilinearFor(knownSrc))
            {
                context.loop = fast;
                return;
            }
        }
        // The maps come from the source format for both reading and writing, so this operation
        // also requires equal formats.
        ComputeBilinearMaps(context, source);
        context.loop = kGenericBilinear[source.IsLuminance() ? 1 : 0][srcBytes - 1];
        return;
    default:
        // Other flag combinations, such as a conversion with bilinear filtering, have no loop.
        // BlitSurfaces clears the bilinear flag before it asks for a conversion.
        return;
    }
}

void BlitSurfaces(const BlitSurface& dst, const BlitSurface& src, int mode)
{
    // Builds the table before the rows start, so the luminance loops find it ready.
    GetGreyWeightTable();

    if (dst.width <= 0 || dst.height <= 0 || dst.pixels == nullptr || src.width <= 0 || src.height <= 0 ||
        src.pixels == nullptr)
        return;

    const bool sizeDiffers = dst.width != src.width || dst.height != src.height;
    // Differing sizes add a scale flag just for the two scaling modes; otherwise the rectangle
    // common to both surfaces is processed.
    uint32_t op = EqualBlitPixelFormats(dst.format, src.format) ? 0u : uint32_t(kBlitOpConvert);
    if (mode == kBlitScaleBilinear && sizeDiffers)
        op |= kBlitOpScale | kBlitOpBilinear;
    if (mode == kBlitScaleNearest && sizeDiffers)
        op |= kBlitOpScale;

    uint8_t* dstRow = static_cast<uint8_t*>(dst.pixels);
    const uint8_t* srcBase = static_cast<const uint8_t*>(src.pixels);

    if (op == 0)
    {
        // Equal formats without scaling need no channel maps, so rows are copied as bytes. Float
        // formats pass this way too, since the integer test comes later. The rows must not
        // overlap, because memcpy does not allow it.
        const int rows = std::min(dst.height, src.height);
        const size_t bytes = size_t(std::min(dst.width, src.width)) * size_t(dst.format.GetBytesPerPixel());
        for (int y = 0; y < rows; ++y)
            std::memcpy(dstRow + ptrdiff_t(y) * dst.pitch, srcBase + ptrdiff_t(y) * src.pitch, bytes);
        return;
    }

    if (!dst.format.IsInteger() || !src.format.IsInteger())
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }

    // Converting with scaling always samples nearest.
    if (op & kBlitOpConvert)
        op &= ~uint32_t(kBlitOpBilinear);

    BlitContext context;
    // Selected once for the whole blit; the rows below change just the span.
    SelectBlitLoop(context, dst.format, src.format, op);
    if (!context.loop)
        return;

    BlitSpan span;
    if (!(op & kBlitOpScale))
    {
        // Without scaling, the smaller width and height limit the work, so neither surface is
        // overrun.
        span.count = std::min(dst.width, src.width);
        const int rows = std::min(dst.height, src.height);
        for (int y = 0; y < rows; ++y)
        {
            span.destination = dstRow + ptrdiff_t(y) * dst.pitch;
            span.source = srcBase + ptrdiff_t(y) * src.pitch;
            span.nextSource = span.source;
            context.loop(context, span);
        }
        return;
    }

    // 16.16 steps in signed 32-bit division (sizes below 32768).
    const bool bilinear = (op & kBlitOpBilinear) != 0;
    auto computeStep = [bilinear](int32_t srcSize, int32_t dstSize, int32_t& start, int32_t& step) {
        if (bilinear && dstSize < srcSize)
        {
            // Pixel centres map onto pixel centres.
            step = (srcSize << 16) / dstSize;
            // Going from 4 pixels to 2 gives step 0x20000 and start 0x8000, so the samples lie at
            // 0.5 and 2.5 and blend columns 0 with 1 and 2 with 3. The step is at least 0x10000
            // here, so the start is not negative.
            start = step / 2 - 0x8000;
        }
        else if (bilinear)
        {
            // The first and the last pixels coincide.
            step = ((srcSize << 16) - 0x10000) / (dstSize > 1 ? dstSize - 1 : 1);
            start = 0;
        }
        else
        {
            step = (srcSize << 16) / dstSize;
            // Starts at the centre of the first destination pixel. From 4 to 2 the positions are
            // 1.0 and 3.0, picking columns 1 and 3; from 2 to 4 the columns are 0, 0, 1, 1.
            start = int32_t(uint32_t(step) / 2);
        }
    };
    int32_t xStart, xStep, yStart, yStep;
    computeStep(src.width, dst.width, xStart, xStep);
    computeStep(src.height, dst.height, yStart, yStep);

    span.count = dst.width;
    span.xStart = uint32_t(xStart);
    span.xStep = uint32_t(xStep);
    // The bilinear loops clamp their right-hand sample to this column.
    span.lastSourceColumn = src.width - 1;
    for (int i = 0; i < dst.height; ++i)
    {
        const uint32_t y = uint32_t(yStart) + uint32_t(i) * uint32_t(yStep);
        int row = int(y >> 16);
        // Keeps the row inside the source before it is turned into an address.
        if (row > src.height - 1)
            row = src.height - 1;
        // The last source row serves as its own neighbour, so bilinear sampling does not read
        // below the image.
        const int next = row + 1 > src.height - 1 ? row : row + 1;
        span.destination = dstRow;
        // Source rows are addressed from the base, as scaling may repeat or skip them, while the
        // destination simply advances by one pitch per turn.
        span.source = srcBase + ptrdiff_t(row) * src.pitch;
        span.nextSource = srcBase + ptrdiff_t(next) * src.pitch;
        span.yFraction = y & 0xFFFF;
        context.loop(context, span);
        dstRow += dst.pitch;
    }
}

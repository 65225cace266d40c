#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Utilities/MemoryManager.h"

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 13) || (format >= 30 && format <= 40);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
}

bool IsImageTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || format == kTexFormatRGBA4444 || format == kTexFormatBGRA32;
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatARGB4444: return 2;
    case kTexFormatRGB24: return 3;
    case kTexFormatRGBA32: return 4;
    case kTexFormatARGB32: return 4;
    case kTexFormatARGBFloat: return 16;
    case kTexFormatRGB565: return 2;
    case kTexFormatRGB24Alt: return 3;
    case kTexFormatAlpha16: return 2;
    case kTexFormatRGBA4444: return 2;
    case kTexFormatBGRA32: return 4;
    default: return 0;
    }
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return width * GetBytesFromTextureFormat(format);
}

int GetTextureSizeAllowedMultiple(TextureFormat format)
{
    if ((format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
        (format >= kTexFormatETC_RGB4 && format <= kTexFormatATC_RGBA8))
        return 4;
    return 1;
}

size_t CalculateImageSize(int width, int height, TextureFormat format)
{
    const size_t w = size_t(std::max(width, 0));
    const size_t h = size_t(std::max(height, 0));
    const size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4: return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8: return blocks * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2: return (std::max<size_t>(w, 16) * 2 * std::max<size_t>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return (std::max<size_t>(w, 8) * 4 * std::max<size_t>(h, 8) + 7) / 8;
    case kTexFormatETC_RGB4: return (std::max<size_t>(w, 4) * 4 * std::max<size_t>(h, 4) + 7) / 8;
    case kTexFormatNoData38:
    case kTexFormatNoData39:
    case kTexFormatNoData40: return 0;
    default: return h * w * size_t(GetBytesFromTextureFormat(format));
    }
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = std::max(width, std::max(height, depth));
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    if (width == 0 || height == 0 || level <= 0)
        return 0;
    size_t offset = 0;
    for (int i = 0; i < level; ++i)
        offset += CalculateImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return offset;
}

size_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

namespace
{
// Formats of four 8-bit channels: the bilinear blit treats each of their bytes alike.
bool IsFourByteChannelFormat(TextureFormat format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatBGRA32;
}

// Per byte, floor((a + b) / 2): the bilinear blit's value at a weight of one half.
inline uint32_t HalfSum(uint32_t a, uint32_t b)
{
    return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

#if defined(__SSE2__)
inline __m128i HalfSum(__m128i a, __m128i b)
{
    // The rounding-up average, less one where the two bytes' sum is odd.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}
#endif

// The 2x2 halving of an image of four 8-bit channels, w x h to nw x nh where each side is halved
// (w == 2 nw) or stays 1. It gives what the bilinear blit gives for these sizes: every sample sits
// half-way between two source columns and two source rows, so each byte is the truncated average
// of the truncated averages of its two row pairs (a side of 1 pairs a pixel with itself). Whole
// rows go four result pixels at a time.
void HalveFourByteImage(const uint8_t* source, int w, int h, uint8_t* destination, int nw, int nh)
{
    const size_t sourcePitch = size_t(w) * 4;
    for (int y = 0; y < nh; ++y)
    {
        const uint8_t* top = source + sourcePitch * size_t(h == 1 ? 0 : 2 * y);
        const uint8_t* bottom = h == 1 ? top : top + sourcePitch;
        uint8_t* out = destination + size_t(nw) * 4 * size_t(y);
        int x = 0;
        if (w == 1)
        {
            uint32_t t, b;
            std::memcpy(&t, top, 4);
            std::memcpy(&b, bottom, 4);
            const uint32_t v = HalfSum(t, b);
            std::memcpy(out, &v, 4);
            continue;
        }
#if defined(__SSE2__)
        for (; x + 4 <= nw; x += 4)
        {
            const uint8_t* t = top + size_t(x) * 8;
            const uint8_t* b = bottom + size_t(x) * 8;
            const __m128 t0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
            const __m128 t1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16)));
            const __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
            const __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)));
            // Even and odd source pixels side by side (the shuffles only move bits).
            const __m128i topLeft = _mm_castps_si128(_mm_shuffle_ps(t0, t1, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i topRight = _mm_castps_si128(_mm_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m128i bottomLeft = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i bottomRight = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m128i v = HalfSum(HalfSum(topLeft, topRight), HalfSum(bottomLeft, bottomRight));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), v);
        }
#endif
        for (; x < nw; ++x)
        {
            uint32_t tl, tr, bl, br;
            std::memcpy(&tl, top + size_t(x) * 8, 4);
            std::memcpy(&tr, top + size_t(x) * 8 + 4, 4);
            std::memcpy(&bl, bottom + size_t(x) * 8, 4);
            std::memcpy(&br, bottom + size_t(x) * 8 + 4, 4);
            const uint32_t v = HalfSum(HalfSum(tl, tr), HalfSum(bl, br));
            std::memcpy(out + size_t(x) * 4, &v, 4);
        }
    }
}

// One level of the chain from the one above it: the bilinear blit, or its exact halving where the
// sizes allow it.
void ScaleMipLevel(const uint8_t* source, int w, int h, uint8_t* destination, int nw, int nh, TextureFormat format,
                   int bpp)
{
    const bool halvesX = w == 2 * nw || (w == 1 && nw == 1);
    const bool halvesY = h == 2 * nh || (h == 1 && nh == 1);
    if (IsFourByteChannelFormat(format) && halvesX && halvesY)
    {
        HalveFourByteImage(source, w, h, destination, nw, nh);
        return;
    }
    ImageReference dst(nw, nh, nw * bpp, format, destination);
    dst.BlitImage(ImageReference(w, h, w * bpp, format, const_cast<uint8_t*>(source)), kBlitScaleBilinear);
}
} // namespace

void CreateMipMap(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    if (!pixels || !IsImageTextureFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;
    const int bpp = GetBytesFromTextureFormat(format);
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* scratch = nullptr; // one slice of level 1, reused for every 3D level
    int w = width, h = height, d = depth;
    uint8_t* current = pixels;
    for (int level = 0; level + 1 < levels; ++level)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t sliceBytes = size_t(bpp) * w * h;
        const size_t nextSliceBytes = size_t(bpp) * nw * nh;
        uint8_t* next = current + sliceBytes * d;
        if (d < 2)
        {
            ScaleMipLevel(current, w, h, next, nw, nh, format, bpp);
        }
        else
        {
            if (!scratch)
                scratch = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemTexture, nextSliceBytes, 16));
            if (!scratch)
                return; // out of memory, reported by the memory manager: the lower levels stay as they were
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* slice = next + nextSliceBytes * j;
                ScaleMipLevel(current + sliceBytes * (2 * j), w, h, slice, nw, nh, format, bpp);
                ScaleMipLevel(current + sliceBytes * (2 * j + 1), w, h, scratch, nw, nh, format, bpp);
                for (size_t b = 0; b < nextSliceBytes; ++b)
                    slice[b] = uint8_t((slice[b] + scratch[b]) >> 1);
            }
        }
        current = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch)
        MIREL_FREE(kMemTexture, scratch);
}

void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    const size_t blockBytes =
        (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4) ? 8 : 16;
    const size_t srcRowBlocks = size_t((sourceWidth + 3) / 4);
    const size_t dstRowBlocks = size_t((destinationWidth + 3) / 4);
    const int srcBlockRows = (sourceHeight + 3) / 4;
    const int dstBlockRows = (destinationHeight + 3) / 4;
    const size_t srcRowBytes = srcRowBlocks * blockBytes;
    const size_t dstRowBytes = dstRowBlocks * blockBytes;
    // A destination smaller than the source takes what fits rather than being overrun.
    const size_t copyBytes = std::min(srcRowBytes, dstRowBytes);
    const int copyRows = std::min(srcBlockRows, dstBlockRows);
    for (int row = 0; row < copyRows; ++row)
    {
        uint8_t* dst = destination + dstRowBytes * row;
        std::memcpy(dst, source + srcRowBytes * row, copyBytes);
        if (zeroFill && dstRowBytes > srcRowBytes)
            std::memset(dst + srcRowBytes, 0, dstRowBytes - srcRowBytes);
    }
    if (zeroFill && dstBlockRows > copyRows)
        std::memset(destination + dstRowBytes * copyRows, 0, dstRowBytes * (dstBlockRows - copyRows));
}

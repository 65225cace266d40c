#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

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
            ImageReference dst(nw, nh, nw * bpp, format, next);
            dst.BlitImage(ImageReference(w, h, w * bpp, format, current), kBlitScaleBilinear);
        }
        else
        {
            if (!scratch)
                scratch = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemTexture, nextSliceBytes, 16));
            ImageReference scratchView(nw, nh, nw * bpp, format, scratch);
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* slice = next + nextSliceBytes * j;
                ImageReference dst(nw, nh, nw * bpp, format, slice);
                dst.BlitImage(ImageReference(w, h, w * bpp, format, current + sliceBytes * (2 * j)), kBlitScaleBilinear);
                scratchView.BlitImage(ImageReference(w, h, w * bpp, format, current + sliceBytes * (2 * j + 1)),
                                      kBlitScaleBilinear);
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

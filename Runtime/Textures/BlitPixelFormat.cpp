/*
 * Describes pixel layouts by channel masks and derives from each mask the bit count and top bit.
 * Both constructors store the masks and then run the same analysis, so the derived arrays match
 * the masks. GetBlitPixelFormat builds the descriptors, whose masks apply to a pixel read as a
 * little-endian word.
 */
#include "Runtime/Textures/BlitPixelFormat.h"

namespace
{
void AnalyzeAll(BlitPixelFormat& f)
{
    AnalyzeChannelMask(f.blueMask, f.bitCount[kBlitChannelBlue], f.topBit[kBlitChannelBlue]);
    AnalyzeChannelMask(f.greenMask, f.bitCount[kBlitChannelGreen], f.topBit[kBlitChannelGreen]);
    AnalyzeChannelMask(f.redMask, f.bitCount[kBlitChannelRed], f.topBit[kBlitChannelRed]);
    AnalyzeChannelMask(f.alphaMask, f.bitCount[kBlitChannelAlpha], f.topBit[kBlitChannelAlpha]);
}
} // namespace

void AnalyzeChannelMask(uint32_t mask, uint8_t& bitCount, uint8_t& topBit)
{
    // __builtin_clz and __builtin_ctz are undefined for 0, so an empty mask has to leave here.
    if (mask == 0)
    {
        bitCount = 0;
        topBit = 255;
        return;
    }
    // For 0x07E0 the top bit is 10 and the lowest is 5, which gives a count of 6.
    int top = 31 - __builtin_clz(mask);
    int low = __builtin_ctz(mask);
    topBit = uint8_t(top);
    bitCount = uint8_t(top - low + 1);
}

BlitPixelFormat::BlitPixelFormat(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t type)
    : format(bits | type | kBlitFormatColorMask), redMask(red), greenMask(green), blueMask(blue), alphaMask(alpha)
{
    AnalyzeAll(*this);
}

BlitPixelFormat::BlitPixelFormat(uint32_t bits, uint32_t intensity, uint32_t alpha, uint32_t type)
    : format(bits | type | kBlitFormatLuminance), redMask(0), greenMask(0), blueMask(intensity), alphaMask(alpha)
{
    AnalyzeAll(*this);
}

bool EqualBlitPixelFormats(const BlitPixelFormat& a, const BlitPixelFormat& b)
{
    return a.format == b.format && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

BlitPixelFormat GetBlitPixelFormat(TextureFormat format)
{
    const uint32_t kInt = kBlitFormatInteger;
    switch (format)
    {
    // Alpha8 is a luminance layout with an empty intensity mask: its one byte is alpha, and colour
    // is neither read nor written.
    case kTexFormatAlpha8: return BlitPixelFormat(8, 0, 0xFF, kInt);
    case kTexFormatARGB4444: return BlitPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kInt);
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt: return BlitPixelFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0, kInt);
    case kTexFormatRGBA32: return BlitPixelFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, kInt);
    // The bytes lie in memory as A, R, G, B, so alpha occupies the lowest byte of the word.
    case kTexFormatARGB32: return BlitPixelFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, kInt);
    // The float masks only mark channel positions: the blitter never converts this format.
    case kTexFormatARGBFloat: return BlitPixelFormat(128, 2, 4, 8, 1, kBlitFormatFloat);
    case kTexFormatRGB565: return BlitPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0, kInt);
    case kTexFormatRGBA4444: return BlitPixelFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kInt);
    case kTexFormatBGRA32: return BlitPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kInt);
    // The empty descriptor has no integer flag and 0 bytes per pixel, so it cannot take part in a
    // conversion.
    default: return BlitPixelFormat();
    }
}

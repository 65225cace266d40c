// BlitPixelFormat: how the pixel-format blitter sees a pixel layout (bits per pixel and one bit
// mask per channel), and the mapping from the engine's uncompressed texture formats onto it.
#pragma once

#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

enum : uint32_t
{
    kBlitFormatBitsMask = 0x0000FFFFu,
    kBlitFormatLuminance = 0x08000000u, // blue slot holds the intensity mask; red and green are 0
    kBlitFormatColorMask = 0x10000000u,
    kBlitFormatFloat = 0x20000000u,
    kBlitFormatInteger = 0x80000000u,
};

// Channel slots of bitCount and topBit.
enum BlitChannel
{
    kBlitChannelBlue = 0, // the intensity for the luminance kind
    kBlitChannelGreen = 1,
    kBlitChannelRed = 2,
    kBlitChannelAlpha = 3,
};

struct BlitPixelFormat
{
    uint32_t format = 0; // bits per pixel | kind | channel type
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0; // intensity mask for the luminance kind
    uint32_t alphaMask = 0;
    uint8_t bitCount[4] = {0, 0, 0, 0}; // blue (intensity), green, red, alpha
    uint8_t topBit[4] = {0, 0, 0, 0}; // 255 marks an empty mask once analysed

    BlitPixelFormat() {}
    // Colour-mask kind.
    BlitPixelFormat(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t type);
    // Luminance kind.
    BlitPixelFormat(uint32_t bits, uint32_t intensity, uint32_t alpha, uint32_t type);

    int GetBytesPerPixel() const { return int((format >> 3) & 0x1FFF); }
    bool IsLuminance() const { return (format & kBlitFormatLuminance) != 0; }
    bool IsInteger() const { return (format & kBlitFormatInteger) != 0; }
    int GetBitsPerPixel() const { return int(format & kBlitFormatBitsMask); }
};

// Bit count (lowest to highest set bit) and index of the highest set bit; 0 and 255 for mask 0.
void AnalyzeChannelMask(uint32_t mask, uint8_t& bitCount, uint8_t& topBit);

bool EqualBlitPixelFormats(const BlitPixelFormat& a, const BlitPixelFormat& b);

// The descriptor of an uncompressed texture format; all fields 0 for every other format.
BlitPixelFormat GetBlitPixelFormat(TextureFormat format);

/*
 * Decodes 4x4-texel compressed blocks into rows of RGBA bytes. The two public functions only check
 * the format, then hand over to DecodeBlockLevel, which walks the blocks of a level in row order.
 * For each block it fills 16 alpha values and a four-entry palette with 2-bit indices, and
 * WriteBlock combines the two into the destination. Nothing is kept between calls. The caller must
 * supply a source that holds every block and a destination that holds every pixel, since neither
 * size is passed in.
 */
#include "Runtime/GfxDevice/DXTDecompressor.h"

#include <algorithm>

namespace
{
// Member order is the byte order of the output pixel. WriteBlock takes alpha from the separate
// alpha array, so the palette's own alpha never reaches the destination.
struct RGBA
{
    uint8_t r, g, b, a;
};

// Widens each channel to 8 bits by repeating its top bits in the empty low ones, so that full
// intensity stays full: red 31 gives 248 | 7 = 255, where a plain shift would stop at 248. Red 16
// gives 128 | 4 = 132.
RGBA Expand565(uint16_t color)
{
    const int r = (color >> 11) & 31, g = (color >> 5) & 63, b = color & 31;
    return RGBA{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                static_cast<uint8_t>((b << 3) | (b >> 2)), 255};
}

// Works in int, so the weighted sum cannot overflow a byte, and the division drops the remainder.
// Mixing 255 and 0 with weights 2 and 1 over 3 gives 170.
uint8_t Mix(int a, int b, int weightA, int weightB, int divisor)
{
    return static_cast<uint8_t>((a * weightA + b * weightB) / divisor);
}

// The four colours of a colour block; DXT3/5 blocks always use the four-colour form.
void DecodeColorBlock(const uint8_t* block, bool alwaysFourColors, RGBA palette[4], uint32_t& indices)
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    const RGBA& p0 = palette[0];
    const RGBA& p1 = palette[1];
    // The order of the two packed 16-bit values selects the palette form, so they are compared
    // before expansion. Equal values fall into the three-colour form unless the caller forces
    // four.
    if (alwaysFourColors || c0 > c1)
    {
        palette[2] = RGBA{Mix(p0.r, p1.r, 2, 1, 3), Mix(p0.g, p1.g, 2, 1, 3), Mix(p0.b, p1.b, 2, 1, 3), 255};
        palette[3] = RGBA{Mix(p0.r, p1.r, 1, 2, 3), Mix(p0.g, p1.g, 1, 2, 3), Mix(p0.b, p1.b, 1, 2, 3), 255};
    }
    else
    {
        palette[2] = RGBA{Mix(p0.r, p1.r, 1, 1, 2), Mix(p0.g, p1.g, 1, 1, 2), Mix(p0.b, p1.b, 1, 1, 2), 255};
        palette[3] = RGBA{0, 0, 0, 255};
    }
    // Two bits per texel, with texel 0 in the lowest bits. Building the word byte by byte keeps
    // the result independent of the machine's byte order.
    indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
              (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
}

// The first two bytes are end values and their order picks the table. With 200 and 60, six steps
// lie between them, from (6 * 200 + 60) / 7 = 180 down to 80. With 50 and 200, only four steps are
// made, from 80 to 170, and the last two entries become exactly 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16])
{
    const int a0 = block[0], a1 = block[1];
    uint8_t table[8];
    table[0] = static_cast<uint8_t>(a0);
    table[1] = static_cast<uint8_t>(a1);
    if (a0 > a1)
        for (int i = 1; i <= 6; ++i)
            table[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    else
    {
        for (int i = 1; i <= 4; ++i)
            table[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        table[6] = 0;
        table[7] = 255;
    }
    // The sixteen 3-bit indices fill 48 bits and some cross a byte boundary, so the six bytes are
    // joined into one 64-bit word before any index is taken out.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = table[(bits >> (3 * i)) & 7];
}

// An ATC colour block: the first colour is 5:5:5 under a mode bit, the second 5:6:5. Mode 0 spans
// the two colours with steps at 3/8 and 5/8; mode 1 reaches below the first colour: black, the
// first colour less a quarter of the second, the first colour, the second.
void DecodeATCColorBlock(const uint8_t* block, RGBA palette[4], uint32_t& indices)
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    const auto expand5 = [](int v) { return (v << 3) | (v >> 2); };
    const int r0 = expand5((c0 >> 10) & 31), g0 = expand5((c0 >> 5) & 31), b0 = expand5(c0 & 31);
    const RGBA second = Expand565(c1);
    const int r1 = second.r, g1 = second.g, b1 = second.b;
    const auto rgb = [](int r, int g, int b) {
        return RGBA{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
    };
    // The top bit of the first colour is the mode, not part of red. In mode 0, red values of 255
    // and 0 give steps of 1275 / 8 = 159 and 765 / 8 = 95.
    if ((c0 & 0x8000) == 0)
    {
        palette[0] = rgb(r0, g0, b0);
        palette[1] = rgb((5 * r0 + 3 * r1) / 8, (5 * g0 + 3 * g1) / 8, (5 * b0 + 3 * b1) / 8);
        palette[2] = rgb((3 * r0 + 5 * r1) / 8, (3 * g0 + 5 * g1) / 8, (3 * b0 + 5 * b1) / 8);
        palette[3] = second;
    }
    else
    {
        palette[0] = rgb(0, 0, 0);
        // The subtraction can go below zero and would wrap when cast to a byte, hence the clamp:
        // 33 less 255 / 4 = 63 becomes 0.
        palette[1] = rgb(std::max(0, r0 - r1 / 4), std::max(0, g0 - g1 / 4), std::max(0, b0 - b1 / 4));
        palette[2] = rgb(r0, g0, b0);
        palette[3] = second;
    }
    indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
              (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t alpha[16])
{
    for (int i = 0; i < 16; ++i)
    {
        // Each byte holds two texels, the even one in the low four bits. Multiplying by 17 spreads
        // 0..15 evenly over 0..255, so 8 becomes 136 and 15 becomes 255.
        const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        alpha[i] = static_cast<uint8_t>(nibble * 17);
    }
}
} // namespace

namespace
{
void WriteBlock(const RGBA palette[4], uint32_t indices, const uint8_t alpha[16], int bx, int by, int width,
                int height, uint8_t* destination)
{
    // Only the texels inside the level are written: edge blocks of small levels are partial.
    for (int py = 0; py < 4 && by * 4 + py < height; ++py)
    {
        for (int px = 0; px < 4 && bx * 4 + px < width; ++px)
        {
            const int texel = py * 4 + px;
            const RGBA& color = palette[(indices >> (2 * texel)) & 3];
            // Destination rows are packed with no padding. The size_t cast makes the offset
            // arithmetic wide enough for large levels.
            uint8_t* out = destination + (static_cast<size_t>(by * 4 + py) * width + (bx * 4 + px)) * 4;
            out[0] = color.r;
            out[1] = color.g;
            out[2] = color.b;
            out[3] = alpha[texel];
        }
    }
}

// The five block formats share one layout: 8 bytes of colour, after 8 of alpha where they have alpha.
bool DecodeBlockLevel(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return false;
    const bool atc = format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8;
    const int blockBytes = format == kTexFormatDXT1 || format == kTexFormatATC_RGB4 ? 8 : 16;
    // Rounded up, so a level 5 texels wide has two blocks per row and a 1x1 level still has one
    // whole block in the source.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (static_cast<size_t>(by) * blocksX + bx) * blockBytes;
            uint8_t alpha[16];
            // Formats without alpha keep this fill and come out opaque.
            std::fill(alpha, alpha + 16, static_cast<uint8_t>(255));
            if (format == kTexFormatDXT3)
                DecodeExplicitAlpha(block, alpha);
            else if (format == kTexFormatDXT5 || format == kTexFormatATC_RGBA8)
                DecodeInterpolatedAlpha(block, alpha);
            const uint8_t* colour = blockBytes == 16 ? block + 8 : block;
            RGBA palette[4];
            uint32_t indices = 0;
            if (atc)
                DecodeATCColorBlock(colour, palette, indices);
            else
                DecodeColorBlock(colour, format != kTexFormatDXT1, palette, indices);
            WriteBlock(palette, indices, alpha, bx, by, width, height, destination);
        }
    }
    return true;
}
} // namespace

bool DecompressDXT(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    // The format has to be filtered here because DecodeBlockLevel refuses none: an unlisted one
    // would be read as 16-byte blocks.
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return false;
    return DecodeBlockLevel(format, width, height, source, destination);
}

bool DecompressATC(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    if (format != kTexFormatATC_RGB4 && format != kTexFormatATC_RGBA8)
        return false;
    return DecodeBlockLevel(format, width, height, source, destination);
}

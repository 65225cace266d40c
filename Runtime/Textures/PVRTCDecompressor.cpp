/*
 * Decompresses PVRTC blocks into four bytes per pixel, R, G, B, A. For each pixel, DecompressPVRTC
 * finds the 2x2 blocks whose centres surround it, blends their A colours and their B colours
 * bilinearly, and mixes the two results by the modulation weight of the pixel's own block.
 * UnpackBlock expands a block once, and the result is reused while the neighbourhood stays the
 * same. Coordinates wrap at the image edges, so border pixels also draw on blocks from the
 * opposite side.
 */
#include "Runtime/Textures/PVRTCDecompressor.h"

#include <cstring>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TwiddledAddress.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct Colour
{
    int r, g, b, a; // R, G, B: 5 bits; A: 4 bits
};

// Share of colour B in eighths, indexed by the 2-bit modulation value.
const int kStandardWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

Colour UnpackColour(uint32_t word, bool isColourA)
{
    Colour c;
    if (word & 0x8000)
    {
        c.r = int((word >> 10) & 0x1F);
        c.g = int((word >> 5) & 0x1F);
        c.b = int(word & 0x1F);
        c.a = 15;
        // Bit 0 of colour A's half holds the mode and was masked out, leaving four bits of blue.
        // The top bit fills the gap: 0x1E becomes 0x1F.
        if (isColourA)
            c.b |= c.b >> 4;
    }
    else
    {
        // Three bits of alpha reach at most 14; 15 is kept for the opaque form. The colours widen
        // by repeating their high bits, so a 4-bit 15 becomes 30 + 1 = 31. Blue of colour A has
        // three real bits: 14 becomes 28 | 3 = 31.
        c.a = int((word >> 12) & 0x7) * 2;
        const int r4 = int((word >> 8) & 0xF), g4 = int((word >> 4) & 0xF), b4 = int(word & 0xF);
        c.r = r4 * 2 + (r4 >> 3);
        c.g = g4 * 2 + (g4 >> 3);
        c.b = b4 * 2;
        c.b |= isColourA ? (c.b >> 3) : (c.b >> 4);
    }
    return c;
}

// One block, unpacked: its two colours, its mode bit and its 2-bit modulation values in raster
// order (x fastest); `stored` marks the pixels that carry a value of their own.
struct UnpackedBlock
{
    Colour a, b;
    bool mode;
    uint8_t value[32];
    bool stored[32];
};

void UnpackBlock(const uint8_t* block, bool twoBit, UnpackedBlock& out)
{
    const uint32_t modulation = ReadWord(block);
    const uint32_t colour = ReadWord(block + 4);
    out.mode = (colour & 1) != 0;
    out.a = UnpackColour(colour & 0xFFFE, true);
    out.b = UnpackColour(colour >> 16, false);
    if (!twoBit)
    {
        for (int i = 0; i < 16; ++i)
        {
            out.value[i] = uint8_t((modulation >> (2 * i)) & 3);
            out.stored[i] = true;
        }
    }
    else if (!out.mode)
    {
        for (int i = 0; i < 32; ++i)
        {
            // One bit per pixel picks an end of the weight table: 0 gives weight 0, 3 gives weight
            // 8.
            out.value[i] = ((modulation >> i) & 1) ? 3 : 0;
            out.stored[i] = true;
        }
    }
    else
    {
        // Sixteen 2-bit values cover a checkerboard of 32 pixels, and next counts the pixels that
        // have one. Row 0 takes values 0 to 3 at x = 0, 2, 4, 6; pixel (3, 1) takes value 5, from
        // bits 10 and 11.
        int next = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const int i = y * 8 + x;
                out.stored[i] = ((x + y) & 1) == 0;
                out.value[i] = 0;
                if (out.stored[i])
                {
                    out.value[i] = uint8_t((modulation >> (2 * next)) & 3);
                    ++next;
                }
            }
    }
}

// 4B times the bilinear value of one channel over the four blocks.
inline int Interpolate(int p, int q, int r, int s, int u, int v, int blockWidth)
{
    // Staying in integers, the division by 4B is left to the caller's shifts. With B = 4, p = r =
    // 0, q = s = 31, u = 2 and v = 0 the result is 248, which is 16 times 15.5.
    return blockWidth * 4 * p + u * 4 * (q - p) + v * (blockWidth * (r - p) + u * (s - r - q + p));
}

inline int Mod(int v, int m)
{
    int r = v % m;
    return r < 0 ? r + m : r;
}
} // namespace

bool DecompressPVRTC(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    // Relies on the PVRTC formats being numbered without gaps.
    if (format < kTexFormatPVRTC_RGB2 || format > kTexFormatPVRTC_RGBA4)
        return false;
    if (height <= 0 || width <= 0)
        return true;
    // The block addressing assumes power-of-two sides; other sizes would address blocks outside
    // the level's data.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorString(Format("DecompressPVRTC: image size %dx%d is not a power of two", width, height));
        return false;
    }

    const bool twoBit = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
    const int blockWidth = twoBit ? 8 : 4;
    // At least two blocks per side, so the source holds 32 bytes or more even for a 4x4 image.
    const int blocksX = (width / blockWidth) > 2 ? width / blockWidth : 2;
    const int blocksY = (height / 4) > 2 ? height / 4 : 2;
    const int* punch = kPunchThroughWeights;

    // The 2x2 neighbourhood of blocks P Q / R S, unpacked again only when it changes.
    UnpackedBlock blocks[2][2];
    int cachedX = -1, cachedY = -1;

    for (int y = 0; y < height; ++y)
    {
        // Blocks are blended between their centres, hence the shift by half a block. With height
        // 8, y = 0 gives block row 1 and v = 2, so the last row blends into the first.
        const int by0 = Mod(y - 2, height) / 4;
        const int v = (y + 2) % 4;
        uint8_t* out = destination + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, out += 4)
        {
            const int bx0 = Mod(x - blockWidth / 2, width) / blockWidth;
            const int u = (x + blockWidth / 2) % blockWidth;
            if (bx0 != cachedX || by0 != cachedY)
            {
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                    {
                        const int bx = (bx0 + i) % blocksX, by = (by0 + j) % blocksY;
                        UnpackBlock(source + 8 * size_t(TwiddledBlockAddress(bx, by, blocksX, blocksY)), twoBit, blocks[j][i]);
                    }
                cachedX = bx0;
                cachedY = by0;
            }
            const UnpackedBlock& P = blocks[0][0];
            const UnpackedBlock& Q = blocks[0][1];
            const UnpackedBlock& R = blocks[1][0];
            const UnpackedBlock& S = blocks[1][1];

            int colourA[4], colourB[4];
            colourA[0] = Interpolate(P.a.r, Q.a.r, R.a.r, S.a.r, u, v, blockWidth);
            colourA[1] = Interpolate(P.a.g, Q.a.g, R.a.g, S.a.g, u, v, blockWidth);
            colourA[2] = Interpolate(P.a.b, Q.a.b, R.a.b, S.a.b, u, v, blockWidth);
            colourA[3] = Interpolate(P.a.a, Q.a.a, R.a.a, S.a.a, u, v, blockWidth);
            colourB[0] = Interpolate(P.b.r, Q.b.r, R.b.r, S.b.r, u, v, blockWidth);
            colourB[1] = Interpolate(P.b.g, Q.b.g, R.b.g, S.b.g, u, v, blockWidth);
            colourB[2] = Interpolate(P.b.b, Q.b.b, R.b.b, S.b.b, u, v, blockWidth);
            colourB[3] = Interpolate(P.b.a, Q.b.a, R.b.a, S.b.a, u, v, blockWidth);
            // Brings the scaled sums to 8 bits. A full 5-bit 31 at B = 4 is 496, halved to 248,
            // plus 248 >> 5 = 7 makes 255; a full alpha of 240 gains 15. At B = 8 the sums are
            // twice as large, hence one more shift.
            const int colourShift = twoBit ? 2 : 1;
            const int alphaShift = twoBit ? 1 : 0;
            for (int c = 0; c < 3; ++c)
            {
                colourA[c] >>= colourShift;
                colourB[c] >>= colourShift;
                colourA[c] += colourA[c] >> 5;
                colourB[c] += colourB[c] >> 5;
            }
            colourA[3] >>= alphaShift;
            colourB[3] >>= alphaShift;
            colourA[3] += colourA[3] >> 4;
            colourB[3] += colourB[3] >> 4;

            // The pixel's place in the neighbourhood, 2B wide and 8 high: its own block is P's
            // column when u < B/2 and P's row when v < 2.
            const int lx = u + blockWidth / 2;
            const int ly = v + 2;
            auto valueAt = [&](int nx, int ny, bool& stored, bool& mode) {
                const UnpackedBlock& blk = blocks[ny / 4][nx / blockWidth];
                const int i = (ny % 4) * blockWidth + (nx % blockWidth);
                stored = blk.stored[i];
                mode = blk.mode;
                return int(blk.value[i]);
            };
            bool stored, mode;
            const int value = valueAt(lx, ly, stored, mode);
            int w;
            if (!twoBit)
                w = mode ? punch[value] : kStandardWeights[value];
            else if (stored)
                w = kStandardWeights[value];
            else
            {
                bool s, m;
                // The four neighbours have values of their own: block sides are even, so the
                // checkerboard continues across block borders, and blocks in the other mode store
                // every pixel. As lx runs from B/2 to 3B/2 - 1 and ly from 2 to 5, one step aside
                // stays within the 2x2 blocks.
                const int up = kStandardWeights[valueAt(lx, ly - 1, s, m)];
                const int down = kStandardWeights[valueAt(lx, ly + 1, s, m)];
                const int left = kStandardWeights[valueAt(lx - 1, ly, s, m)];
                const int right = kStandardWeights[valueAt(lx + 1, ly, s, m)];
                w = (up + down + left + right + 2) / 4;
            }
            // With A = 255, B = 0 and w = 3 this gives (2040 - 765) >> 3 = 159.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(((colourB[c] - colourA[c]) * w + 8 * colourA[c]) >> 3);
            // Value 2 in punch-through mode keeps the half-and-half colour but makes the pixel
            // fully transparent.
            if (!twoBit && mode && value == 2)
                out[3] = 0;
        }
    }
    return true;
}

// Formats outside the PVRTC range get false, with nothing written or logged.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source,
                                   uint8_t* destination)
{
    return DecompressPVRTC(format, width, height, source, destination);
}

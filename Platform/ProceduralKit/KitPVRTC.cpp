// The kit's PVRTC 4 bits-per-pixel encoder. Each 4x4 block stores two low-resolution colours (A,
// B) and a 2-bit weight per pixel; a decoder upsamples A and B bilinearly between block centres
// and mixes them by the pixel's weight (0, 3/8, 5/8 or 1). The encoder takes the two ends of the
// line each block's colours spread along as A and B, then picks, for every pixel, the weight whose mix
// of the upsampled colours lies closest to the pixel, computing the upsampled colours exactly as
// a decoder does. Blocks are stored in twiddled (Morton) order.
#include "Platform/ProceduralKit/KitGraph.h"
#include "Runtime/Utilities/TwiddledAddress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ProceduralKit
{
namespace
{
struct Colour
{
    int r, g, b, a; // R, G, B: 5 bits; A: 4 bits, as a decoder expands them
};

const int kWeights[4] = {0, 3, 5, 8};

// The block's colours spread along one line (their principal axis): its two ends, the lower-luminance
// one first, so that neighbouring blocks blend like with like.
template<class Texel>
void BlockEndpoints(const Texel& texel, int bx, int by, int low[4], int high[4])
{
    double mean[4] = {0, 0, 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                mean[c] += texel(bx * 4 + x, by * 4 + y)[c] / 16.0;
    double covariance[4][4] = {};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = texel(bx * 4 + x, by * 4 + y);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    covariance[i][j] += (p[i] - mean[i]) * (p[j] - mean[j]);
        }
    // Power iteration from the channel that varies most: never orthogonal to the principal axis
    // (a start of (1, 1, 1, 1) would be, for red turning into blue).
    int widest = 0;
    for (int i = 1; i < 4; ++i)
        if (covariance[i][i] > covariance[widest][widest])
            widest = i;
    double axis[4] = {0, 0, 0, 0};
    axis[widest] = 1;
    for (int iteration = 0; iteration < 12; ++iteration)
    {
        double next[4] = {0, 0, 0, 0}, length = 0;
        for (int i = 0; i < 4; ++i)
        {
            for (int j = 0; j < 4; ++j)
                next[i] += covariance[i][j] * axis[j];
            length = std::max(length, std::fabs(next[i]));
        }
        if (length < 1e-9)
            break;
        for (int i = 0; i < 4; ++i)
            axis[i] = next[i] / length;
    }
    // Low end first: luminance (with alpha) rises along the axis; where it does not change, the
    // largest component does.
    const double rise = 0.299 * axis[0] + 0.587 * axis[1] + 0.114 * axis[2] + axis[3];
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(axis[i]) > std::fabs(axis[largest]) + 1e-9)
            largest = i;
    if (rise < -1e-6 || (std::fabs(rise) <= 1e-6 && axis[largest] < 0))
        for (double& a : axis)
            a = -a;
    double axisLength = 0;
    for (double a : axis)
        axisLength += a * a;
    double lowest = 0, highest = 0;
    if (axisLength > 1e-12)
    {
        lowest = 1e300, highest = -1e300;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t* p = texel(bx * 4 + x, by * 4 + y);
                double t = 0;
                for (int c = 0; c < 4; ++c)
                    t += (p[c] - mean[c]) * axis[c];
                t /= axisLength;
                lowest = std::min(lowest, t);
                highest = std::max(highest, t);
            }
    }
    for (int c = 0; c < 4; ++c)
    {
        low[c] = std::clamp(int(std::lround(mean[c] + lowest * axis[c])), 0, 255);
        high[c] = std::clamp(int(std::lround(mean[c] + highest * axis[c])), 0, 255);
    }
}

int Quantize(int value, int levels)
{
    return std::clamp((value * levels + 127) / 255, 0, levels);
}

// The 15 bits of a colour (A keeps its lowest blue bit clear: it holds the block's mode there)
// and the colour a decoder reads back from them.
uint32_t PackColour(const int rgba[4], bool opaque, bool isColourA, Colour& decoded)
{
    uint32_t word;
    if (opaque)
    {
        const int r = Quantize(rgba[0], 31), g = Quantize(rgba[1], 31);
        const int b = isColourA ? Quantize(rgba[2], 15) << 1 : Quantize(rgba[2], 31);
        word = 0x8000u | uint32_t(r << 10) | uint32_t(g << 5) | uint32_t(b);
        decoded = Colour{r, g, isColourA ? (b | (b >> 4)) : b, 15};
    }
    else
    {
        const int a = Quantize(rgba[3], 7), r = Quantize(rgba[0], 15), g = Quantize(rgba[1], 15);
        const int b = isColourA ? Quantize(rgba[2], 7) << 1 : Quantize(rgba[2], 15);
        word = uint32_t(a << 12) | uint32_t(r << 8) | uint32_t(g << 4) | uint32_t(b);
        decoded.a = a * 2;
        decoded.r = r * 2 + (r >> 3);
        decoded.g = g * 2 + (g >> 3);
        decoded.b = b * 2;
        decoded.b |= isColourA ? (decoded.b >> 3) : (decoded.b >> 4);
    }
    return word;
}

inline int Interpolate(int p, int q, int r, int s, int u, int v)
{
    return 16 * p + u * 4 * (q - p) + v * (4 * (r - p) + u * (s - r - q + p));
}

inline int Mod(int v, int m)
{
    const int r = v % m;
    return r < 0 ? r + m : r;
}
} // namespace

size_t PVRTC4Size(int width, int height)
{
    return (size_t(std::max(width, 8)) * size_t(std::max(height, 8)) * 4 + 7) / 8;
}

void EncodePVRTC4(const uint8_t* rgba, int width, int height, uint8_t* out)
{
    const int blocksX = std::max(width / 4, 2), blocksY = std::max(height / 4, 2);
    std::vector<Colour> colourA(size_t(blocksX) * size_t(blocksY)), colourB(colourA.size());
    std::vector<uint32_t> colourWords(colourA.size()), modulation(colourA.size(), 0);
    const auto texel = [&](int x, int y) { return rgba + (size_t(Mod(y, height)) * size_t(width) + size_t(Mod(x, width))) * 4; };

    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            int low[4], high[4];
            BlockEndpoints(texel, bx, by, low, high);
            const bool opaque = low[3] == 255 && high[3] == 255;
            const size_t index = size_t(by) * size_t(blocksX) + size_t(bx);
            const uint32_t a = PackColour(low, opaque, true, colourA[index]);
            const uint32_t b = PackColour(high, opaque, false, colourB[index]);
            // Mode bit (bit 0) clear: the standard weights.
            colourWords[index] = (b << 16) | (a & 0xFFFEu);
        }

    // Each pixel's weight lives in its own block; its colours blend the 2x2 blocks around it.
    for (int y = 0; y < height; ++y)
    {
        const int by0 = Mod(y - 2, height) / 4, v = (y + 2) % 4;
        for (int x = 0; x < width; ++x)
        {
            const int bx0 = Mod(x - 2, width) / 4, u = (x + 2) % 4;
            const Colour* corner[2][2][2];
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    const size_t index = size_t((by0 + j) % blocksY) * size_t(blocksX) + size_t((bx0 + i) % blocksX);
                    corner[0][j][i] = &colourA[index];
                    corner[1][j][i] = &colourB[index];
                }
            int mixed[2][4];
            for (int k = 0; k < 2; ++k)
            {
                const Colour &P = *corner[k][0][0], &Q = *corner[k][0][1], &R = *corner[k][1][0], &S = *corner[k][1][1];
                mixed[k][0] = Interpolate(P.r, Q.r, R.r, S.r, u, v) >> 1;
                mixed[k][1] = Interpolate(P.g, Q.g, R.g, S.g, u, v) >> 1;
                mixed[k][2] = Interpolate(P.b, Q.b, R.b, S.b, u, v) >> 1;
                mixed[k][3] = Interpolate(P.a, Q.a, R.a, S.a, u, v);
                for (int c = 0; c < 3; ++c)
                    mixed[k][c] += mixed[k][c] >> 5;
                mixed[k][3] += mixed[k][3] >> 4;
            }
            const uint8_t* p = texel(x, y);
            int best = 0;
            long bestError = -1;
            for (int w = 0; w < 4; ++w)
            {
                long error = 0;
                for (int c = 0; c < 4; ++c)
                {
                    const int value = ((mixed[1][c] - mixed[0][c]) * kWeights[w] + 8 * mixed[0][c]) >> 3;
                    error += long(value - p[c]) * long(value - p[c]);
                }
                if (bestError < 0 || error < bestError)
                {
                    bestError = error;
                    best = w;
                }
            }
            // The block and the place in it that a decoder reads this pixel's weight from.
            const int lx = u + 2, ly = v + 2;
            const int bx = (bx0 + lx / 4) % blocksX, by = (by0 + ly / 4) % blocksY;
            const int place = (ly % 4) * 4 + (lx % 4);
            modulation[size_t(by) * size_t(blocksX) + size_t(bx)] |= uint32_t(best) << (2 * place);
        }
    }

    std::memset(out, 0, PVRTC4Size(width, height));
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const size_t index = size_t(by) * size_t(blocksX) + size_t(bx);
            uint8_t* block = out + 8 * size_t(TwiddledBlockAddress(bx, by, blocksX, blocksY));
            for (int i = 0; i < 4; ++i)
            {
                block[i] = uint8_t(modulation[index] >> (8 * i));
                block[4 + i] = uint8_t(colourWords[index] >> (8 * i));
            }
        }
}
} // namespace ProceduralKit

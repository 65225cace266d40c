// The twiddled (Morton) order that PVRTC stores its blocks in: y's bit k goes to bit 2k, x's bit
// k to bit 2k + 1, and the longer side's surplus bits above them. Shared by the decoder and the
// procedural kit's encoder, so that both address a level's blocks alike.
#pragma once

#include <cstdint>

inline uint32_t TwiddledBlockAddress(int bx, int by, int blocksX, int blocksY)
{
    const int shorter = blocksX < blocksY ? blocksX : blocksY;
    int n = 0;
    while ((1 << (n + 1)) <= shorter)
        ++n;
    uint32_t address = 0;
    for (int k = 0; k < n; ++k)
    {
        address |= uint32_t((by >> k) & 1) << (2 * k);
        address |= uint32_t((bx >> k) & 1) << (2 * k + 1);
    }
    if (blocksX > blocksY)
        address |= uint32_t(bx >> n) << (2 * n);
    else if (blocksY > blocksX)
        address |= uint32_t(by >> n) << (2 * n);
    return address;
}

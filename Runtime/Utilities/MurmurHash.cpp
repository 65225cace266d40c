/*
 * Folds the input into a 64-bit state eight bytes at a time, then mixes in the leftover bytes and
 * scrambles the state; equal bytes, length and seeds give equal hashes.
 */
#include "Runtime/Utilities/MurmurHash.h"

#include <cstring>

uint64_t MurmurHash64(const void* bytes, size_t length, uint32_t seedLow, uint32_t seedHigh)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    const uint64_t seed = (static_cast<uint64_t>(seedHigh) << 32) | seedLow;
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);

    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    const size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i)
    {
        uint64_t k;
        // Copying lets the data start at any alignment.
        std::memcpy(&k, data + i * 8, 8); // little-endian host
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    const uint8_t* tail = data + blocks * 8;
    const size_t rest = length & 7;
    // Length 11 leaves rest at 3: tail[2] enters at bit 16, tail[1] at bit 8, tail[0] at bit 0.
    if (rest > 0)
    {
        for (size_t i = rest; i-- > 0;)
            h ^= static_cast<uint64_t>(tail[i]) << (8 * i);
        h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

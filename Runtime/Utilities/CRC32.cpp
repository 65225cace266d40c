#include "Runtime/Utilities/CRC32.h"

#include <array>

namespace
{
constexpr uint32_t Reflect(uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i)
    {
        if (value & (1u << i))
            result |= 1u << (bits - 1 - i);
    }
    return result;
}

// Built at compile time: decompression threads check bundles concurrently, so a table filled
// lazily on first use would be a data race.
constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = Reflect(i, 8) << 24;
        for (int step = 0; step < 8; ++step)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : (value << 1);
        table[i] = Reflect(value, 32);
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();
static_assert(kTable[1] == 0x77073096u, "reflected CRC-32 table");
static_assert(kTable[255] == 0x2D02EF8Du, "reflected CRC-32 table");
}

uint32_t ComputeCRC32(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

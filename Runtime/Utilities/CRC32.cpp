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

// Slicing by eight: table k advances a byte through k further zero bytes, so eight input bytes
// are folded per step with eight independent lookups instead of a chain of eight.
constexpr std::array<std::array<uint32_t, 256>, 8> BuildSlicedTables()
{
    std::array<std::array<uint32_t, 256>, 8> tables{};
    tables[0] = kTable;
    for (int k = 1; k < 8; ++k)
    {
        for (int i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ kTable[tables[k - 1][i] & 0xFF];
    }
    return tables;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kSliced = BuildSlicedTables();
}

uint32_t ComputeCRC32(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length >= 8)
    {
        // Little-endian host: the first four bytes fold into the low end of the state.
        const uint32_t low = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        const uint32_t high = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
        crc = kSliced[7][low & 0xFF] ^ kSliced[6][(low >> 8) & 0xFF] ^ kSliced[5][(low >> 16) & 0xFF] ^
              kSliced[4][low >> 24] ^ kSliced[3][high & 0xFF] ^ kSliced[2][(high >> 8) & 0xFF] ^
              kSliced[1][(high >> 16) & 0xFF] ^ kSliced[0][high >> 24];
        p += 8;
        length -= 8;
    }
    for (size_t i = 0; i < length; ++i)
        crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

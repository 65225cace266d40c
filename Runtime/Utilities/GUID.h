#pragma once
// 128-bit random identifiers for unique temporary names, with the engine's text form.

#include <cstdint>
#include <string>

// 16 bytes, read as four 32-bit words in the processor's (little-endian) byte order.
struct GUID
{
    uint32_t data[4];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

// Fills the GUID from the system's random source.
void CreateGUID(GUID& guid);
// 32 lower-case hexadecimal characters, eight per word in word order, each word written from its
// least to its most significant nibble (0x12345678 reads "87654321").
std::string GUIDToString(const GUID& guid);

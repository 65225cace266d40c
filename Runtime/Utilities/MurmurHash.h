#pragma once
// 64-bit MurmurHash (the 64-bit variant of MurmurHash2, "64A") for spatial keys.

#include <cstddef>
#include <cstdint>

// The 64-bit seed is seedHigh * 2^32 + seedLow.
uint64_t MurmurHash64(const void* bytes, size_t length, uint32_t seedLow, uint32_t seedHigh);

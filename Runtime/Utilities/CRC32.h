#pragma once
// CRC-32 (the reflected IEEE 802.3 polynomial, as zlib's crc32) for the integrity check of
// downloaded bundles. Start with 0xFFFFFFFF, feed ranges in order, complement at the end.

#include <cstddef>
#include <cstdint>

uint32_t ComputeCRC32(uint32_t crc, const void* bytes, size_t length);

#include "Runtime/Utilities/CRC32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

// zlib's crc32 is the same reflected CRC-32, but it takes and returns the complemented state; ours
// is kept uncomplemented between ranges (the caller starts with 0xFFFFFFFF and complements at the
// end), so the state is complemented on the way in and out. zlib's tables are constant data, so
// concurrent first use on several decompression threads is safe.
uint32_t ComputeCRC32(uint32_t crc, const void* bytes, size_t length)
{
    const Bytef* p = static_cast<const Bytef*>(bytes);
    uLong state = ~crc & 0xFFFFFFFFu;
    // zlib's length is an unsigned int: feed ranges above 4 GB in pieces.
    while (length > 0)
    {
        const uInt part = static_cast<uInt>(std::min<size_t>(length, UINT_MAX));
        state = crc32(state, p, part);
        p += part;
        length -= part;
    }
    return ~static_cast<uint32_t>(state);
}

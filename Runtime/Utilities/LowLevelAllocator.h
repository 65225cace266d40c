// The raw layer under the templated heaps: the C library's malloc with a 16-byte prefix that holds
// the block's size, so blocks keep the C library's 16-byte alignment.
#pragma once

#include <cstddef>

class LowLevelAllocator
{
public:
    static constexpr size_t kPrefixBytes = 16;
#if defined(MIREL_SANITIZER_BUILD)
    // The sanitizers abort on requests above their limit instead of failing them; such requests are
    // answered null here, as the C library would answer them.
    static constexpr size_t kLargestRequest = size_t(1) << 40;
#else
    static constexpr size_t kLargestRequest = ~size_t(0) - kPrefixBytes;
#endif

    // Null when the C library has no memory or the size overflows.
    static void* Malloc(size_t size);
    // On failure answers null and leaves the block as it was.
    static void* Realloc(void* block, size_t size);
    static void Free(void* block);
    // count × elementSize bytes, zero-filled (prefix included).
    static void* Calloc(size_t count, size_t elementSize);
    // The size stored in the prefix.
    static size_t GetSize(const void* block);
};

// The raw layer under the engine's heaps: blocks with a 16-byte prefix that holds the block's size,
// so they keep 16-byte alignment. They come from mimalloc, in one range of address space reserved
// for the engine alone (an exclusive arena, served by one mimalloc heap per thread), so that whether
// an address is one of these blocks is answered without a shared structure: the range test rules out
// every address the C library, a stack or static data gave, and the prefix's second word, the
// block's address mixed with a per-process secret, marks the start of a live block.
// The C library's malloc stays the process's malloc: mimalloc is linked after it and serves only
// these calls.
#pragma once

#include <mimalloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(MIREL_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

// The calling thread's mimalloc heap in the engine's range; null until its first block, and again
// once the thread's thread-local objects are gone.
inline thread_local mi_heap_t* t_LowLevelHeap = nullptr;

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

    // Null when there is no memory or the size overflows.
    static void* Malloc(size_t size)
    {
        mi_heap_t* heap = t_LowLevelHeap;
        if (__builtin_expect(heap != nullptr && size <= kLargestRequest, 1))
            return Finish(mi_heap_malloc(heap, size + kPrefixBytes), size);
        return MallocSlow(size);
    }
    // A block whose address is a multiple of alignment (a power of two).
    static void* MallocAligned(size_t size, size_t alignment)
    {
        return alignment <= 16 ? Malloc(size) : MallocAlignedSlow(size, alignment);
    }
    // On failure answers null and leaves the block as it was. The block keeps 16-byte alignment
    // only, whatever it was allocated with.
    static void* Realloc(void* block, size_t size);
    static void Free(void* block)
    {
        if (block == nullptr)
            return;
        uintptr_t* prefix = static_cast<uintptr_t*>(block) - 2;
        prefix[1] = 0; // a freed block no longer reads as one
        ReleasedForReuse(prefix);
        mi_free(prefix);
    }
    // count × elementSize bytes, zero-filled (prefix included).
    static void* Calloc(size_t count, size_t elementSize);
    // The size stored in the prefix.
    static size_t GetSize(const void* block) { return static_cast<const size_t*>(block)[-2]; }
    // Bytes the block can hold, at least its size.
    static size_t UsableSize(const void* block);

    // Whether the address lies in the engine's reserved range. The bytes just before an address in
    // the range that has held a block can be read.
    static bool InRange(const void* address)
    {
        uintptr_t bytes = s_RangeBytes.load(std::memory_order_acquire);
        return reinterpret_cast<uintptr_t>(address) - s_RangeStart.load(std::memory_order_relaxed) < bytes;
    }
    // Whether the address is the start of a live block of this layer.
    static bool Owns(const void* address)
    {
        if ((reinterpret_cast<uintptr_t>(address) & 15) != 0 || !InRange(address))
            return false;
        return *WordBefore(address) == AddressCheck(address);
    }
    // The same for an address that the caller knows to be a multiple of 16 lying at most 16 bytes
    // before an address in the range (so its prefix can be read).
    static bool OwnsAtAlignedAddress(const void* address) { return *WordBefore(address) == AddressCheck(address); }
    // An address of unknown origin, hidden from the compiler's tracking of objects: the caller
    // checked it lies in the range, while the compiler would see a read before some other object.
    static const unsigned char* Opaque(const void* address)
    {
        uintptr_t number = reinterpret_cast<uintptr_t>(address);
        asm("" : "+r"(number));
        return reinterpret_cast<const unsigned char*>(number);
    }
    static const uintptr_t* WordBefore(const void* address)
    {
        return reinterpret_cast<const uintptr_t*>(Opaque(address) - sizeof(uintptr_t));
    }

    // Bytes of address space reserved for the engine's blocks; requests beyond it fail.
    static size_t RangeBytes() { return s_RangeBytes.load(std::memory_order_acquire); }

private:
    // The race detector cannot see how mimalloc hands a block freed on one thread to another:
    // each free is a release and each allocation an acquire of the raw address, as the C
    // library's own blocks are for it.
#if defined(MIREL_TSAN)
    static void ReleasedForReuse(void* raw) { __tsan_release(raw); }
    static void ReusedAfterRelease(void* raw) { __tsan_acquire(raw); }
#else
    static void ReleasedForReuse(void*) {}
    static void ReusedAfterRelease(void*) {}
#endif
    static void* MallocSlow(size_t size);
    static void* MallocAlignedSlow(size_t size, size_t alignment);
    // Writes the prefix of a new raw block and answers the block.
    static void* Finish(void* raw, size_t size)
    {
        if (raw == nullptr)
            return nullptr;
        ReusedAfterRelease(raw);
        uintptr_t* prefix = static_cast<uintptr_t*>(raw);
        void* block = prefix + 2;
        prefix[0] = size;
        prefix[1] = AddressCheck(block);
        return block;
    }
    static uintptr_t AddressCheck(const void* block)
    {
        return reinterpret_cast<uintptr_t>(block) ^ s_Secret.load(std::memory_order_relaxed);
    }

    // Set once, when the range is reserved; the size last, so a reader that sees it sees the rest.
    static std::atomic<uintptr_t> s_RangeStart;
    static std::atomic<uintptr_t> s_RangeBytes;
    static std::atomic<uintptr_t> s_Secret;
    friend struct LowLevelRange;
};

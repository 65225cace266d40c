#include "Runtime/Utilities/LowLevelAllocator.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <mutex>

static_assert(LowLevelAllocator::kPrefixBytes == 2 * sizeof(uintptr_t),
              "the prefix holds the size and the address check, and keeps 16-byte alignment");

std::atomic<uintptr_t> LowLevelAllocator::s_RangeStart(0);
std::atomic<uintptr_t> LowLevelAllocator::s_RangeBytes(0);
std::atomic<uintptr_t> LowLevelAllocator::s_Secret(0);

// The reserved range: address space mapped without a swap reservation, so its size costs nothing
// until pages are touched. It is reserved as committed: in a range reserved uncommitted, mimalloc
// decommits the memory of every segment handed back to it and commits it again on reuse, and with
// several threads each decommit interrupts every core to flush its address translations (a mixed
// pattern on eight threads ran 30 times slower than on mimalloc's own heaps). The cost is that
// pages once touched stay with the process. Asked for once, at the first block of the process.
struct LowLevelRange
{
    static constexpr size_t kLargestRange = size_t(1) << 36; // 64 GiB
    static constexpr size_t kSmallestRange = size_t(1) << 30;

    static mi_arena_id_t s_Arena;
    static std::once_flag s_Once;

    static void Reserve()
    {
        // mimalloc would print its own message on a failed request; the memory manager reports it.
        mi_option_disable(mi_option_show_errors);
        mi_option_disable(mi_option_verbose);
        uintptr_t secret = 0;
        if (getrandom(&secret, sizeof(secret), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(secret)))
            secret = reinterpret_cast<uintptr_t>(&secret) * 0x9E3779B97F4A7C15ull;
        LowLevelAllocator::s_Secret.store(secret | 1, std::memory_order_relaxed);
        // Committed where possible; a system that counts every mapped page against its commit limit
        // (strict overcommit) refuses that, and then gets the same size uncommitted.
        for (size_t bytes = kLargestRange; bytes >= kSmallestRange; bytes /= 2)
            for (bool commit : {true, false})
            {
                mi_arena_id_t arena;
                if (mi_reserve_os_memory_ex(bytes, commit, false, true, &arena) != 0)
                    continue;
                size_t reserved = 0;
                void* start = mi_arena_area(arena, &reserved);
                if (start == nullptr)
                    continue;
                s_Arena = arena;
                LowLevelAllocator::s_RangeStart.store(reinterpret_cast<uintptr_t>(start), std::memory_order_relaxed);
                LowLevelAllocator::s_RangeBytes.store(reserved, std::memory_order_release);
                return;
            }
        std::fprintf(stderr, "LowLevelAllocator: could not reserve address space for the engine's heaps\n");
    }
};

mi_arena_id_t LowLevelRange::s_Arena = 0;
std::once_flag LowLevelRange::s_Once;

namespace
{
// The calling thread's heap in the reserved range. mimalloc heaps serve only the thread that made
// them; any thread may free their blocks.
thread_local bool t_LowLevelHeapEnded = false;

// Forgets the thread's heap when its thread-local objects go: mimalloc deletes the heap itself
// when the thread ends (the blocks in it stay valid), and a heap pointer kept past that would be
// used after it was freed.
struct HeapRelease
{
    bool armed = false;
    ~HeapRelease()
    {
        t_LowLevelHeap = nullptr;
        t_LowLevelHeapEnded = true;
    }
};
thread_local HeapRelease t_LowLevelHeapRelease;

mi_heap_t* NewHeap()
{
    std::call_once(LowLevelRange::s_Once, LowLevelRange::Reserve);
    if (LowLevelAllocator::RangeBytes() == 0)
        return nullptr;
    return mi_heap_new_in_arena(LowLevelRange::s_Arena);
}

// Blocks asked for after the thread's thread-local objects are gone (from exit handlers) come from
// a heap made for the one call; deleting it hands its pages, blocks included, to the thread's
// backing heap, and they stay in the range.
template <class Call>
void* WithLateHeap(Call call)
{
    mi_heap_t* heap = NewHeap();
    if (heap == nullptr)
        return nullptr;
    void* block = call(heap);
    mi_heap_delete(heap);
    return block;
}

template <class Call>
void* WithHeap(Call call)
{
    mi_heap_t* heap = t_LowLevelHeap;
    if (__builtin_expect(heap != nullptr, 1))
        return call(heap);
    if (t_LowLevelHeapEnded)
        return WithLateHeap(call);
    heap = NewHeap();
    if (heap == nullptr)
        return nullptr;
    t_LowLevelHeapRelease.armed = true; // registers the release with the thread
    t_LowLevelHeap = heap;
    return call(heap);
}

void* RawOf(const void* block)
{
    return const_cast<char*>(static_cast<const char*>(block)) - LowLevelAllocator::kPrefixBytes;
}
} // namespace

void* LowLevelAllocator::MallocSlow(size_t size)
{
    if (size > kLargestRequest)
        return nullptr;
    size_t rawSize = size + kPrefixBytes;
    return Finish(WithHeap([rawSize](mi_heap_t* heap) { return mi_heap_malloc(heap, rawSize); }), size);
}

void* LowLevelAllocator::MallocAlignedSlow(size_t size, size_t alignment)
{
    if (size > kLargestRequest)
        return nullptr;
    size_t rawSize = size + kPrefixBytes;
    // Aligned at the prefix's end, where the block starts.
    return LowLevelAllocator::Finish(WithHeap([rawSize, alignment](mi_heap_t* heap) {
                      return mi_heap_malloc_aligned_at(heap, rawSize, alignment, kPrefixBytes);
                  }),
                  size);
}

void* LowLevelAllocator::Realloc(void* block, size_t size)
{
    if (block == nullptr)
        return Malloc(size);
    if (size > kLargestRequest)
        return nullptr;
    uintptr_t* prefix = static_cast<uintptr_t*>(RawOf(block));
    // The check word goes before the move, so that the old place, once free, no longer reads as a
    // block; a failed move puts it back.
    uintptr_t check = prefix[1];
    prefix[1] = 0;
    ReleasedForReuse(prefix);
    size_t rawSize = size + kPrefixBytes;
    void* raw = WithHeap([prefix, rawSize](mi_heap_t* heap) { return mi_heap_realloc(heap, prefix, rawSize); });
    if (raw == nullptr)
    {
        prefix[1] = check;
        return nullptr;
    }
    return LowLevelAllocator::Finish(raw, size);
}

void* LowLevelAllocator::Calloc(size_t count, size_t elementSize)
{
    if (elementSize != 0 && count > kLargestRequest / elementSize)
        return nullptr;
    size_t size = count * elementSize;
    size_t rawSize = size + kPrefixBytes;
    return LowLevelAllocator::Finish(WithHeap([rawSize](mi_heap_t* heap) { return mi_heap_zalloc(heap, rawSize); }), size);
}

size_t LowLevelAllocator::UsableSize(const void* block)
{
    return mi_usable_size(RawOf(block)) - kPrefixBytes;
}

// Allocation patterns through the memory manager's labelled allocators, glibc malloc and mimalloc,
// on one and eight threads; and the temporary stack allocator against malloc for short-lived blocks.
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Thread.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Mimalloc
{
    void* (*allocate)(size_t) = nullptr;
    void* (*reallocate)(void*, size_t) = nullptr;
    void (*release)(void*) = nullptr;
};

// mimalloc's shared library also defines malloc; loaded locally it serves only the calls made
// through these pointers. Aborts if the program's malloc is not glibc's, since the glibc column
// would then measure something else.
const Mimalloc& GetMimalloc()
{
    static Mimalloc mimalloc = [] {
        Mimalloc loaded;
        void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            std::fprintf(stderr, "bench_allocators: cannot load libmimalloc.so.2: %s\n", dlerror());
            std::abort();
        }
        loaded.allocate = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "mi_malloc"));
        loaded.reallocate = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(library, "mi_realloc"));
        loaded.release = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
        Dl_info info;
        void* programMalloc = dlsym(RTLD_DEFAULT, "malloc");
        if (programMalloc == reinterpret_cast<void*>(loaded.allocate) || dladdr(programMalloc, &info) == 0 ||
            std::strstr(info.dli_fname, "libc.so") == nullptr)
        {
            std::fprintf(stderr, "bench_allocators: malloc is not glibc's\n");
            std::abort();
        }
        return loaded;
    }();
    return mimalloc;
}

// The benchmark's main thread plays the engine's main thread, with the allocators initialised. A
// running engine's default heap always holds long-lived blocks; one anchor block stands for them, so
// the address bitmap's upper nodes are not released and rebuilt on every iteration.
struct EngineMemory
{
    EngineMemory()
    {
        Thread::InitializeMainThreadID();
        GetMemoryManager().ThreadInitialize();
        anchor = AllocateMemory(64, 16, kMemDefault);
    }
    void* anchor;
} s_EngineMemory;

// Worker threads of a multi-threaded run start like engine threads (their own stack allocator).
struct EngineThreadScope
{
    EngineThreadScope() { GetMemoryManager().ThreadInitialize(); }
    ~EngineThreadScope()
    {
        if (!CurrentThreadIsMainThread())
            GetMemoryManager().ThreadCleanup();
    }
};

struct MirelHeap
{
    static void* Allocate(size_t size) { return AllocateMemory(size, 16, kMemDefault); }
    static void* Reallocate(void* block, size_t size) { return ReallocateMemory(block, size, 16, kMemDefault); }
    static void Free(void* block) { FreeMemory(block, kMemDefault); }
};
// The global operators, which reach the "IOS new_delete" allocator under label NewDelete.
struct MirelNewDelete
{
    static void* Allocate(size_t size) { return ::operator new(size); }
    static void* Reallocate(void*, size_t) { return nullptr; }
    static void Free(void* block) { ::operator delete(block); }
};
struct MirelTemp
{
    static void* Allocate(size_t size) { return AllocateMemory(size, 16, kMemTempAlloc); }
    static void* Reallocate(void* block, size_t size) { return ReallocateMemory(block, size, 16, kMemTempAlloc); }
    static void Free(void* block) { FreeMemory(block, kMemTempAlloc); }
};
struct GlibcHeap
{
    static void* Allocate(size_t size) { return std::malloc(size); }
    static void* Reallocate(void* block, size_t size) { return std::realloc(block, size); }
    static void Free(void* block) { std::free(block); }
};
struct MimallocHeap
{
    static void* Allocate(size_t size) { return GetMimalloc().allocate(size); }
    static void* Reallocate(void* block, size_t size) { return GetMimalloc().reallocate(block, size); }
    static void Free(void* block) { GetMimalloc().release(block); }
};

// The same pseudo-random sizes for every implementation.
std::vector<size_t> MakeSizes(size_t count, size_t smallest, int octaves, uint32_t seed)
{
    std::vector<size_t> sizes(count);
    uint32_t state = seed;
    for (size_t& size : sizes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        size_t octave = smallest << (state % static_cast<uint32_t>(octaves));
        size = octave + (state >> 8) % octave;
    }
    return sizes;
}

// 64 blocks of 16..511 bytes, allocated, touched and freed in allocation order.
template <class Heap>
void SmallAllocFree(benchmark::State& state)
{
    EngineThreadScope scope;
    const std::vector<size_t> sizes = MakeSizes(64, 16, 5, 7 + state.thread_index());
    void* blocks[64];
    for (auto _ : state)
    {
        for (size_t i = 0; i < 64; ++i)
        {
            blocks[i] = Heap::Allocate(sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        for (size_t i = 0; i < 64; ++i)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// A window of 256 live blocks of 16 bytes .. 64 KB, each replaced out of order.
template <class Heap>
void MixedAllocFree(benchmark::State& state)
{
    EngineThreadScope scope;
    const std::vector<size_t> sizes = MakeSizes(4096, 16, 12, 11 + state.thread_index());
    std::vector<void*> live(256, nullptr);
    size_t next = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            size_t slot = (next * 97) % live.size();
            Heap::Free(live[slot]);
            live[slot] = Heap::Allocate(sizes[next % sizes.size()]);
            static_cast<char*>(live[slot])[0] = 1;
            ++next;
        }
    }
    for (void*& block : live)
        Heap::Free(block);
    state.SetItemsProcessed(state.iterations() * 64);
}

// The mixed pattern across threads, as the engine's loading thread and workers hand blocks to the
// main thread: each thread replaces blocks of its window as above, but a quarter of the blocks it
// lets go are freed by the next thread instead (passed through a single-producer ring), and it
// frees what the previous thread passed to it.
constexpr int kMaxHandOffThreads = 8;
constexpr size_t kHandOffRingSize = 1024;
struct alignas(64) HandOffRing
{
    std::atomic<size_t> head{0}; // written by the consumer
    alignas(64) std::atomic<size_t> tail{0}; // written by the producer
    void* blocks[kHandOffRingSize];

    bool Push(void* block)
    {
        size_t t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) == kHandOffRingSize)
            return false;
        blocks[t % kHandOffRingSize] = block;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
    void* Pop()
    {
        size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire))
            return nullptr;
        void* block = blocks[h % kHandOffRingSize];
        head.store(h + 1, std::memory_order_release);
        return block;
    }
};
HandOffRing s_HandOffRings[kMaxHandOffThreads];

template <class Heap>
void MixedCrossThread(benchmark::State& state)
{
    EngineThreadScope scope;
    const int threads = std::min(state.threads(), kMaxHandOffThreads);
    const int me = state.thread_index() % threads;
    HandOffRing& mine = s_HandOffRings[me];
    HandOffRing& next = s_HandOffRings[(me + 1) % threads];
    const std::vector<size_t> sizes = MakeSizes(4096, 16, 12, 13 + state.thread_index());
    std::vector<void*> live(256, nullptr);
    size_t step = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            size_t slot = (step * 97) % live.size();
            if (live[slot] != nullptr && (step % 4 != 0 || !next.Push(live[slot])))
                Heap::Free(live[slot]);
            live[slot] = Heap::Allocate(sizes[step % sizes.size()]);
            static_cast<char*>(live[slot])[0] = 1;
            if (void* passed = mine.Pop())
                Heap::Free(passed);
            ++step;
        }
    }
    for (void*& block : live)
        Heap::Free(block);
    // The threads leave the timed loop together, so nothing more is pushed: the ring can be emptied.
    while (void* passed = mine.Pop())
        Heap::Free(passed);
    state.SetItemsProcessed(state.iterations() * 64);
}

// A growing buffer: 16 bytes up to 64 KB by half again each step, then freed.
template <class Heap>
void ReallocGrow(benchmark::State& state)
{
    EngineThreadScope scope;
    for (auto _ : state)
    {
        void* block = nullptr;
        for (size_t size = 16; size <= 65536; size += size / 2)
        {
            block = Heap::Reallocate(block, size);
            static_cast<char*>(block)[size - 1] = 1;
        }
        Heap::Free(block);
    }
}

// Short-lived temporaries freed in reverse order: the stack allocator's pattern.
template <class Heap>
void TempLifo(benchmark::State& state)
{
    EngineThreadScope scope;
    const std::vector<size_t> sizes = MakeSizes(16, 32, 6, 3);
    void* blocks[16];
    for (auto _ : state)
    {
        for (size_t i = 0; i < 16; ++i)
        {
            blocks[i] = Heap::Allocate(sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        for (size_t i = 16; i-- > 0;)
            Heap::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}

#define MIREL_ALLOCATOR_BENCHMARK(workload, ours)                                              \
    BENCHMARK_TEMPLATE(workload, ours)->Name(#workload "@mirel")->Threads(1)->Threads(8);     \
    BENCHMARK_TEMPLATE(workload, GlibcHeap)->Name(#workload "@glibc")->Threads(1)->Threads(8); \
    BENCHMARK_TEMPLATE(workload, MimallocHeap)->Name(#workload "@mimalloc")->Threads(1)->Threads(8)

MIREL_ALLOCATOR_BENCHMARK(SmallAllocFree, MirelHeap);
// The same workload through operator new and delete (the glibc and mimalloc columns are malloc).
BENCHMARK_TEMPLATE(SmallAllocFree, MirelNewDelete)->Name("SmallNewDelete@mirel")->Threads(1)->Threads(8);
BENCHMARK_TEMPLATE(SmallAllocFree, GlibcHeap)->Name("SmallNewDelete@glibc")->Threads(1)->Threads(8);
BENCHMARK_TEMPLATE(SmallAllocFree, MimallocHeap)->Name("SmallNewDelete@mimalloc")->Threads(1)->Threads(8);
MIREL_ALLOCATOR_BENCHMARK(MixedAllocFree, MirelHeap);
BENCHMARK_TEMPLATE(MixedCrossThread, MirelHeap)->Name("MixedCrossThread@mirel")->Threads(8);
BENCHMARK_TEMPLATE(MixedCrossThread, GlibcHeap)->Name("MixedCrossThread@glibc")->Threads(8);
BENCHMARK_TEMPLATE(MixedCrossThread, MimallocHeap)->Name("MixedCrossThread@mimalloc")->Threads(8);
MIREL_ALLOCATOR_BENCHMARK(ReallocGrow, MirelHeap);
MIREL_ALLOCATOR_BENCHMARK(TempLifo, MirelTemp);
} // namespace

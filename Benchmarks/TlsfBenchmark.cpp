// Allocation patterns on the TLSF pool and on MemoryPool, each beside glibc's malloc/free running
// the same seeded sequence of sizes and frees.
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/TlsfPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr size_t kPoolBytes = 8 << 20;
constexpr int kLiveBlocks = 256;
constexpr int kSequenceLength = 4096;

// Mixed sizes as the fallback heap sees them: mostly small, some up to a few kilobytes.
std::vector<size_t> MakeSizes()
{
    std::mt19937 rng(1234);
    std::vector<size_t> sizes(kSequenceLength);
    for (size_t& s : sizes)
        s = (rng() % 8 == 0) ? 256 + rng() % 4096 : 8 + rng() % 248;
    return sizes;
}

// The order in which live blocks are replaced: a random slot each step.
std::vector<int> MakeSlots()
{
    std::mt19937 rng(99);
    std::vector<int> slots(kSequenceLength);
    for (int& s : slots)
        s = int(rng() % kLiveBlocks);
    return slots;
}

struct TlsfHeap
{
    TlsfHeap() : memory(static_cast<char*>(std::aligned_alloc(16, kPoolBytes))), pool(TlsfCreate(memory, kPoolBytes)) {}
    ~TlsfHeap() { std::free(memory); }
    void* Allocate(size_t size) { return TlsfAllocate(pool, size); }
    void Free(void* p) { TlsfFree(pool, p); }
    char* memory;
    TlsfPool pool;
};

struct GlibcHeap
{
    void* Allocate(size_t size) { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
};

// Keeps kLiveBlocks blocks alive; each iteration frees one at a random slot and allocates a new
// block of the next size in its place.
template <class Heap>
void AllocFree(benchmark::State& state)
{
    static const std::vector<size_t> sizes = MakeSizes();
    static const std::vector<int> slots = MakeSlots();
    Heap heap;
    std::vector<void*> live(kLiveBlocks);
    for (int i = 0; i < kLiveBlocks; ++i)
        live[i] = heap.Allocate(sizes[i]);
    size_t step = 0;
    for (auto _ : state)
    {
        const int slot = slots[step % kSequenceLength];
        heap.Free(live[slot]);
        live[slot] = heap.Allocate(sizes[step % kSequenceLength]);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (void* p : live)
        heap.Free(p);
    state.SetItemsProcessed(state.iterations());
}

// A burst of allocations released in reverse order, as temporary work does.
template <class Heap>
void BurstLifo(benchmark::State& state)
{
    static const std::vector<size_t> sizes = MakeSizes();
    Heap heap;
    void* blocks[64];
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
            blocks[i] = heap.Allocate(sizes[i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 63; i >= 0; --i)
            heap.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

struct NodePool
{
    NodePool() : pool(true, "bench", 24, 32768) {}
    void* Allocate(size_t) { return pool.AllocateBlock(); }
    void Free(void* p) { pool.Deallocate(p); }
    MemoryPool pool;
};

// Fixed-size 24-byte nodes, freed in a shuffled order and allocated again, as node containers do.
template <class Heap>
void NodeAllocFree(benchmark::State& state)
{
    static const std::vector<int> slots = MakeSlots();
    Heap heap;
    std::vector<void*> live(kLiveBlocks);
    for (int i = 0; i < kLiveBlocks; ++i)
        live[i] = heap.Allocate(24);
    size_t step = 0;
    for (auto _ : state)
    {
        const int slot = slots[step % kSequenceLength];
        heap.Free(live[slot]);
        live[slot] = heap.Allocate(24);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (void* p : live)
        heap.Free(p);
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK_TEMPLATE(AllocFree, TlsfHeap)->Name("TlsfAllocFree@mirel");
BENCHMARK_TEMPLATE(AllocFree, GlibcHeap)->Name("TlsfAllocFree@glibc");
BENCHMARK_TEMPLATE(BurstLifo, TlsfHeap)->Name("TlsfBurstLifo@mirel");
BENCHMARK_TEMPLATE(BurstLifo, GlibcHeap)->Name("TlsfBurstLifo@glibc");
BENCHMARK_TEMPLATE(NodeAllocFree, NodePool)->Name("PoolNodeAllocFree@mirel");
BENCHMARK_TEMPLATE(NodeAllocFree, GlibcHeap)->Name("PoolNodeAllocFree@glibc");

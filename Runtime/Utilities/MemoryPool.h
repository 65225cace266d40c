#pragma once
// Fixed-size blocks handed out from large chunks ("bubbles") taken from the memory manager, with a
// free list threaded through the free blocks. Serves records made and destroyed in great numbers
// (event-list nodes, remapping entries, the nodes of node-based containers); gives memory back
// only when destroyed or emptied with DeallocateAll. No lock: one thread at a time per pool.

#include "Runtime/Utilities/MemoryLabels.h"
#include "Runtime/Utilities/StartupRegistry.h" // the same module owns the start-up registry
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class MemoryPool
{
public:
    // A free block holds the next free block's address in its first bytes, so no block is smaller
    // than a pointer.
    enum { kMinBlockSize = sizeof(void*) };

    // `threadCheck` is kept for callers' sake; no operation reads it. `name` is for diagnostics.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemoryLabel label = kMemPoolAlloc);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One block, or null (with a logged error) when `size` exceeds the block size or no bubble can
    // be had.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(size_t(m_BlockSize)); }
    // Back to the head of the free list; null is ignored. The block must come from this pool.
    void Deallocate(void* block);
    // Frees every bubble; every block handed out becomes invalid.
    void DeallocateAll();

    void SetAllocateMemoryAutomatically(bool automatic) { m_AllocateMemoryAutomatically = automatic; }

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

private:
    void AllocateBubble();

    int m_BlockSize;       // bytes per block, at least kMinBlockSize
    int m_BubbleSize;      // bytes per bubble, at least one block
    int m_BlocksPerBubble; // bubble size / block size; the remainder of a bubble is never used
    dynamic_array<void*> m_Bubbles; // every bubble so far, under m_Label
    void* m_HeadOfFreeList;         // null when no block is free
    bool m_AllocateMemoryAutomatically;
    MemoryLabel m_Label;
    const char* m_Name; // static text
};

// Appends the pool to the process-wide pool registry, which destroys it (DeallocateAll, then the
// record itself, freed under "PoolAlloc") when the start-up registry's clean-ups run. The pool
// must have been made with MIREL_NEW under kMemPoolAlloc. `slot`, when given, is cleared then.
void RegisterMemoryPool(MemoryPool* pool, std::atomic<MemoryPool*>* slot = nullptr);
// Number of registered pools (diagnostics and tests).
size_t GetRegisteredMemoryPoolCount();

// Creates the registry's vector; registered with the start-up registry. Registering a pool before
// it runs creates the vector on the spot.
void InitializeMemoryPoolRegistry();
// Destroys every registered pool, then the registry.
void CleanupMemoryPoolRegistry();

namespace MemoryPoolDetail
{
// The pool of one element type, made and registered on first use under a lock.
MemoryPool* CreateElementPool(std::atomic<MemoryPool*>& slot, int elementSize);
} // namespace MemoryPoolDetail

// Allocator of the engine's node-based containers (lists, maps, sets): single nodes come from one
// "mempoolalloc" pool per element type (32,768-byte bubbles), so that containers never reach the
// general allocator per element; arrays of n ≠ 1 elements go to the memory manager directly.
template <class T>
class memory_pool_allocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    template <class U>
    struct rebind
    {
        using other = memory_pool_allocator<U>;
    };

    enum { kBubbleSize = 32768 };

    memory_pool_allocator() noexcept = default;
    template <class U>
    memory_pool_allocator(const memory_pool_allocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        void* block;
        if (count == 1)
        {
            MemoryPool* pool = GetPool();
            block = pool ? pool->Allocate(sizeof(T)) : nullptr;
        }
        else if (count > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        else
            block = AllocateMemory(count * sizeof(T), kAlignment, kMemPoolAlloc, kAllocateOptionNone, "", __LINE__);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        if (count == 1)
        {
            // After the registry's clean-up the pool and its bubbles are gone: the node's memory
            // went with them, so there is nothing to give back.
            if (MemoryPool* pool = s_Pool.load(std::memory_order_acquire))
                pool->Deallocate(pointer);
        }
        else
        {
            FreeMemory(pointer, kMemPoolAlloc);
        }
    }

    template <class U>
    bool operator==(const memory_pool_allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const memory_pool_allocator<U>&) const noexcept
    {
        return false;
    }

    // The element type's pool (made on first use; null only when the memory manager has none left).
    static MemoryPool* GetPool()
    {
        MemoryPool* pool = s_Pool.load(std::memory_order_acquire);
        return pool ? pool : MemoryPoolDetail::CreateElementPool(s_Pool, int(sizeof(T)));
    }

private:
    static_assert(alignof(T) <= 16, "pool bubbles are 16-byte aligned");
    static constexpr int kAlignment = 16;
    // Constant-initialised to null, so containers used from static initialisers find it unset.
    static inline std::atomic<MemoryPool*> s_Pool{nullptr};
};

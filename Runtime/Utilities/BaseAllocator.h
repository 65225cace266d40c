// Abstract interface of every allocator the memory manager routes labels to, with the statistics
// the out-of-memory report prints.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    // Takes the next identifier from a process-wide counter that starts at 16.
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Alignment: a power of two, at least 16 (the memory manager rounds it).
    virtual void* Allocate(size_t size, int alignment) = 0;
    // Answers null when it cannot; the old block then stays valid and unchanged.
    virtual void* Reallocate(void* block, size_t size, int alignment);
    virtual void Deallocate(void* block) = 0;
    virtual bool Contains(const void* pointer) = 0;
    virtual bool IsReadyOnThisThread() { return true; }
    virtual bool VerifyHeap() { return true; }
    virtual size_t UsedBytes() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    virtual size_t UsedBytesWithOverhead() const
    {
        return m_UsedBytes.load(std::memory_order_relaxed) + m_OverheadBytes.load(std::memory_order_relaxed);
    }
    virtual size_t ReservedBytes() const { return m_ReservedBytes.load(std::memory_order_relaxed); }
    virtual size_t PeakUsedBytes() const { return m_PeakUsedBytes.load(std::memory_order_relaxed); }
    virtual void CountFreeBlocksBySize(int* counts, int bucketCount);
    virtual void CountUsedBlocksBySize(int* counts, int bucketCount);
    // The requested size of a block this allocator made.
    virtual size_t BlockSize(const void* block) const;
    virtual void* ExtraHeaderOf(void* block);
    virtual bool AlwaysTrue() { return true; }
    virtual const char* Name() const { return m_Name; }
    virtual void BindThreadAllocator(BaseAllocator* allocator);

    int32_t GetIdentifier() const { return m_Identifier; }
    // Virtual for allocators that keep their statistics elsewhere (the lock-free default heap).
    virtual int32_t AllocationCount() const { return m_AllocationCount.load(std::memory_order_relaxed); }
    virtual size_t OverheadBytes() const { return m_OverheadBytes.load(std::memory_order_relaxed); }

protected:
    // For allocators that serialise their own changes (under their lock, or owned by one thread):
    // plain loads and stores, no read-modify-write. The statistics are atomic all the same, so any
    // thread may read them.
    void CountIn(size_t size, size_t overhead)
    {
        size_t used = m_UsedBytes.load(std::memory_order_relaxed) + size;
        m_UsedBytes.store(used, std::memory_order_relaxed);
        m_OverheadBytes.store(m_OverheadBytes.load(std::memory_order_relaxed) + overhead, std::memory_order_relaxed);
        if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
            m_PeakUsedBytes.store(used, std::memory_order_relaxed);
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void CountOut(size_t size, size_t overhead)
    {
        m_UsedBytes.store(m_UsedBytes.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
        m_OverheadBytes.store(m_OverheadBytes.load(std::memory_order_relaxed) - overhead, std::memory_order_relaxed);
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    // Sizes are pointer-sized so that blocks above 4 GB are counted correctly on 64-bit.
    const char* m_Name; // static text; never freed
    int32_t m_Identifier;
    std::atomic<size_t> m_UsedBytes;     // requested sizes of the live blocks
    std::atomic<size_t> m_ReservedBytes; // memory held from the layer below
    std::atomic<size_t> m_OverheadBytes; // headers of the live blocks plus bookkeeping
    std::atomic<size_t> m_PeakUsedBytes;
    std::atomic<int32_t> m_AllocationCount;
};

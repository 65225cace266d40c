// General-purpose heap ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"): raw
// blocks from the raw layer with a block header, and an address bitmap that answers ownership.
// Every engine thread allocates here, so no lock is taken: the raw layer is the thread-safe C
// library, the bitmap is lock-free and the statistics are atomic counters on their own cache lines.
#pragma once

#include "Runtime/Utilities/AtomicAddressBitmap.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/BlockHeader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// Statistics slots per default heap, and the calling thread's slot: a live thread owns one of the
// slots 1..kMirelDefaultAllocatorSlots - 1, claimed at its first call and given back when it ends;
// threads beyond them, and a thread whose slot was given back, answer the shared slot 0.
constexpr int kMirelDefaultAllocatorSlots = 32;
int MirelDefaultAllocatorThreadSlot();

// LLAlloc is the raw layer (LowLevelAllocator in the engine; tests substitute one that can fail).
template <class LLAlloc>
class MirelDefaultAllocator : public BaseAllocator
{
public:
    explicit MirelDefaultAllocator(const char* name);
    // Blocks still live are not freed.
    ~MirelDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t UsedBytes() const override { return m_Used.load(std::memory_order_relaxed); }
    size_t PeakUsedBytes() const override { return m_Peak.load(std::memory_order_relaxed); }
    size_t UsedBytesWithOverhead() const override { return UsedBytes() + OverheadBytes(); }
    // Each live block holds its raw size, s + a + 15: its size plus its counted overhead.
    size_t ReservedBytes() const override { return UsedBytesWithOverhead(); }
    size_t OverheadBytes() const override;
    int32_t AllocationCount() const override;
    size_t BlockSize(const void* block) const override;
    void* ExtraHeaderOf(void* block) override { return block; }

    // Bytes of the ownership bitmap's nodes. They are kept for the allocator's lifetime (a node
    // freed under a concurrent lookup would be read after free), so they are not counted in the
    // overhead of the live blocks.
    size_t BitmapBytes() const { return m_Bitmap.NodeBytes(); }

private:
    void CountIn(size_t size, size_t overhead);
    void CountOut(size_t size, size_t overhead);

    // The block counts and header overheads, which nothing compares, are kept per thread: each live
    // thread owns a slot of every default heap and counts there with plain stores, so threads
    // neither contend on one cache line nor pay for read-modify-writes. A block freed on another
    // thread is counted out in that thread's slot, so a single slot may go below zero; the sum is
    // exact. Slot 0 is shared (read-modify-writes) by the threads beyond the owned slots.
    struct alignas(64) Slot
    {
        std::atomic<int64_t> overheadBytes;
        std::atomic<int64_t> count;
    };
    static void Add(std::atomic<int64_t>& counter, int64_t delta, bool owned)
    {
        if (owned)
            counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        else
            counter.fetch_add(delta, std::memory_order_relaxed);
    }

    AtomicAddressBitmap m_Bitmap;
    // One counter for the used bytes: every value they reach is the result of one fetch-add, which
    // raises the peak to it, so the peak is exact under concurrency. Each on its own cache line, so
    // that the writes do not evict the fields every call reads.
    alignas(64) std::atomic<size_t> m_Used;
    alignas(64) std::atomic<size_t> m_Peak;
    Slot m_Slots[kMirelDefaultAllocatorSlots];
};

// Implementation (a template over the raw layer).

template <class LLAlloc>
inline MirelDefaultAllocator<LLAlloc>::MirelDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Used(0), m_Peak(0), m_Slots()
{
}

template <class LLAlloc>
inline MirelDefaultAllocator<LLAlloc>::~MirelDefaultAllocator()
{
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::CountIn(size_t size, size_t overhead)
{
    size_t used = m_Used.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = m_Peak.load(std::memory_order_relaxed);
    while (used > peak && !m_Peak.compare_exchange_weak(peak, used, std::memory_order_relaxed))
    {
    }
    int index = MirelDefaultAllocatorThreadSlot();
    Slot& slot = m_Slots[index];
    Add(slot.overheadBytes, static_cast<int64_t>(overhead), index != 0);
    Add(slot.count, 1, index != 0);
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::CountOut(size_t size, size_t overhead)
{
    m_Used.fetch_sub(size, std::memory_order_relaxed);
    int index = MirelDefaultAllocatorThreadSlot();
    Slot& slot = m_Slots[index];
    Add(slot.overheadBytes, -static_cast<int64_t>(overhead), index != 0);
    Add(slot.count, -1, index != 0);
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::OverheadBytes() const
{
    int64_t sum = 0;
    for (const Slot& slot : m_Slots)
        sum += slot.overheadBytes.load(std::memory_order_relaxed);
    return sum > 0 ? static_cast<size_t>(sum) : 0; // a sum read while blocks move may dip below zero
}

template <class LLAlloc>
inline int32_t MirelDefaultAllocator<LLAlloc>::AllocationCount() const
{
    int64_t sum = 0;
    for (const Slot& slot : m_Slots)
        sum += slot.count.load(std::memory_order_relaxed);
    return sum > 0 ? static_cast<int32_t>(sum) : 0;
}

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    size_t rawSize = BlockHeader::RawSize(size, static_cast<size_t>(alignment));
    if (rawSize == 0)
        return nullptr;
    void* raw = LLAlloc::Malloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* block = BlockHeader::Write(raw, size, static_cast<size_t>(alignment), m_Identifier);
    if (!m_Bitmap.Set(block))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    CountIn(size, BlockHeader::Overhead(static_cast<size_t>(alignment)));
    return block;
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    size_t size = BlockHeader::GetSize(block);
    size_t alignment = BlockHeader::GetAlignment(block);
    void* raw = BlockHeader::GetRaw(block);
    // The bit is cleared before the raw free: once the C library has the memory back, another
    // thread may be handed the same address and set its bit.
    m_Bitmap.Clear(block);
    CountOut(size, BlockHeader::Overhead(alignment));
    LLAlloc::Free(raw);
}

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t newAlignment = static_cast<size_t>(alignment);
    size_t rawSize = BlockHeader::RawSize(size, newAlignment);
    if (rawSize == 0)
        return nullptr;
    size_t oldSize = BlockHeader::GetSize(block);
    size_t oldAlignment = BlockHeader::GetAlignment(block);
    size_t oldPad = BlockHeader::GetPad(block);
    void* oldRaw = BlockHeader::GetRaw(block);

    // The bit is cleared before the raw realloc, since the block may move; a failure puts it back.
    // The kept bytes must survive the raw realloc at their old offset, which can lie further in than
    // the new pad when the alignment shrinks.
    size_t keptEnd = oldPad + BlockHeader::kHeaderBytes + std::min(oldSize, size);
    m_Bitmap.Clear(block);
    void* raw = LLAlloc::Realloc(oldRaw, std::max(rawSize, keptEnd));
    if (raw == nullptr)
    {
        // The block's leaf is never released, so its bit can always be set again.
        m_Bitmap.Set(block);
        return nullptr;
    }
    size_t newPad = BlockHeader::PadFor(raw, newAlignment);
    if (newPad != oldPad)
    {
        unsigned char* base = static_cast<unsigned char*>(raw);
        std::memmove(base + newPad + BlockHeader::kHeaderBytes, base + oldPad + BlockHeader::kHeaderBytes,
                     std::min(oldSize, size));
    }
    void* moved = BlockHeader::Write(raw, size, newAlignment, m_Identifier);
    CountOut(oldSize, BlockHeader::Overhead(oldAlignment));
    if (!m_Bitmap.Set(moved))
    {
        // No bitmap node for the new address: the block cannot be owned, so it is given up.
        LLAlloc::Free(raw);
        return nullptr;
    }
    CountIn(size, BlockHeader::Overhead(newAlignment));
    return moved;
}

template <class LLAlloc>
inline bool MirelDefaultAllocator<LLAlloc>::Contains(const void* pointer)
{
    return m_Bitmap.Test(pointer);
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::BlockSize(const void* block) const
{
    return BlockHeader::GetSize(block);
}

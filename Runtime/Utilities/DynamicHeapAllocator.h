// Heap of TLSF pools (the fallback heap "ALLOC_FALLBACK"): requests are served from pools taken
// from the raw layer, the pool that last succeeded first; requests of a quarter of the pool size or
// more that the first pool cannot serve go straight to the raw layer as large blocks.
#pragma once

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/BlockHeader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/TlsfPool.h"

#include <algorithm>
#include <cstring>

// LLAlloc is the raw layer (LowLevelAllocator in the engine; tests substitute one that can fail).
template <class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool threadSafe, const char* name);
    // Frees every pool (blocks inside are lost); large blocks still live are not freed.
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* pointer) override;
    bool VerifyHeap() override;
    void CountFreeBlocksBySize(int* counts, int bucketCount) override;
    void CountUsedBlocksBySize(int* counts, int bucketCount) override;
    size_t BlockSize(const void* block) const override { return BlockHeader::GetSize(block); }
    void* ExtraHeaderOf(void* block) override { return block; }

    // The raw size a request of s bytes with alignment a takes from a pool: s + a + 15, rounded up
    // to 1/32 of its highest power of two when above 32.
    static size_t PoolRequestSize(size_t size, size_t alignment);

    // Introspection for statistics and tests.
    int PoolCount() const;
    int LargeBlockCount() const;

private:
    // One raw-layer allocation run by TLSF, linked into a ring with the other pools of its list.
    // The record lies outside the memory it describes, so each is freed separately.
    struct HeapPool
    {
        HeapPool* previous;
        HeapPool* next;
        TlsfPool tlsf;
        void* memory;
        // Bytes really obtained, which can be m_PoolSize halved one or more times; FindPoolIn
        // takes the end of the address range from it.
        size_t size;
        // Deallocate frees the pool when this falls to zero, so a block handed out must be counted
        // here.
        int liveBlocks;
        // Sum of the requested sizes, without header, padding or rounding.
        size_t liveBytes;
    };
    struct LargeBlockRecord
    {
        LargeBlockRecord* next;
        // Address to give back to the raw layer, and the key Deallocate searches by; `block` is
        // the caller's address behind the header, which Contains compares.
        void* memory;
        void* block;
        size_t size;
    };

    // Holds the mutex for a scope only when asked to. Inner AutoLocks take the same mutex again on
    // the same thread, so Mutex must allow recursive locking.
    struct Locker
    {
        Locker(Mutex& mutex, bool active) : m_Mutex(mutex), m_Active(active)
        {
            if (m_Active)
                m_Mutex.Lock();
        }
        ~Locker()
        {
            if (m_Active)
                m_Mutex.Unlock();
        }
        Mutex& m_Mutex;
        bool m_Active;
    };

    // The rounded raw size decides, not the requested one: with a split of 128, a raw size of 127
    // goes to the small pools and 128 to the large ones. Returning a reference lets a change of
    // head reach the member.
    HeapPool*& ListFor(size_t rawSize) { return rawSize < m_SplitSize ? m_SmallPools : m_LargePools; }
    static void MoveToFront(HeapPool*& list, HeapPool* pool);
    static void Unlink(HeapPool*& list, HeapPool* pool);
    static void PushFront(HeapPool*& list, HeapPool* pool);
    HeapPool* FindPool(const void* raw) const;
    HeapPool* FindPoolIn(HeapPool* list, const void* raw) const;
    void* AllocateFromPools(HeapPool*& list, size_t rawSize, size_t size);
    void ReleasePool(HeapPool*& list, HeapPool* pool);
    void CountBlocksBySize(int* counts, int bucketCount, bool used);

    size_t m_SplitSize;
    HeapPool* m_SmallPools; // circular; the head is the pool that last succeeded
    HeapPool* m_LargePools;
    Mutex m_Mutex;
    bool m_ThreadSafe;
    size_t m_PoolSize;
    LargeBlockRecord* m_LargeBlocks; // newest first
};

// Implementation (a template over the raw layer).

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool threadSafe,
                                                     const char* name)
    : BaseAllocator(name), m_SplitSize(splitSize), m_SmallPools(nullptr), m_LargePools(nullptr),
      m_ThreadSafe(threadSafe), m_PoolSize(poolSize), m_LargeBlocks(nullptr)
{
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (HeapPool** list : {&m_SmallPools, &m_LargePools})
    {
        while (*list != nullptr)
        {
            HeapPool* pool = *list;
            Unlink(*list, pool);
            TlsfDestroy(pool->tlsf);
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::PoolRequestSize(size_t size, size_t alignment)
{
    size_t raw = BlockHeader::RawSize(size, alignment);
    // Below 32 the shift count would be negative, so small values stay as they are. For raw =
    // 1000, Log2 gives 9, the step is 1 << 4 = 16 and the result is 1008; from 33 to 63 the step
    // is 1 and nothing changes.
    if (raw > 32)
    {
        size_t step = size_t(1) << (BlockHeader::Log2(raw) - 5);
        // Rounding up would wrap past SIZE_MAX; 0 makes Allocate refuse the request.
        if (raw > SIZE_MAX - step)
            return 0;
        raw = (raw + step - 1) & ~(step - 1);
    }
    return raw;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(HeapPool*& list, HeapPool* pool)
{
    if (list == nullptr)
    {
        // A single pool is its own neighbour on both sides, which is how Unlink recognises the
        // last one.
        pool->previous = pool->next = pool;
    }
    else
    {
        pool->next = list;
        pool->previous = list->previous;
        list->previous->next = pool;
        list->previous = pool;
    }
    list = pool;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(HeapPool*& list, HeapPool* pool)
{
    if (pool->next == pool)
    {
        list = nullptr;
        return;
    }
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    if (list == pool)
        list = pool->next;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::MoveToFront(HeapPool*& list, HeapPool* pool)
{
    if (list == pool)
        return;
    Unlink(list, pool);
    PushFront(list, pool);
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::HeapPool* DynamicHeapAllocator<LLAlloc>::FindPoolIn(HeapPool* list,
                                                                                           const void* raw) const
{
    if (list == nullptr)
        return nullptr;
    const char* address = static_cast<const char*>(raw);
    HeapPool* pool = list;
    do
    {
        const char* start = static_cast<const char*>(pool->memory);
        if (address >= start && address < start + pool->size)
            return pool;
        pool = pool->next;
    } while (pool != list);
    return nullptr;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::HeapPool* DynamicHeapAllocator<LLAlloc>::FindPool(const void* raw) const
{
    HeapPool* pool = FindPoolIn(m_SmallPools, raw);
    return pool != nullptr ? pool : FindPoolIn(m_LargePools, raw);
}

// Returns a raw block and leaves its pool at the head of the list, or returns null, which makes
// Allocate try a large block. Allocate charges the block to the head, so a new success path must
// keep that rule.
template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(HeapPool*& list, size_t rawSize, size_t size)
{
    if (list != nullptr)
    {
        if (void* raw = TlsfAllocate(list->tlsf, rawSize))
            return raw;
    }
    // With a 1 MB pool size, a request of 256 KB or more gives up here after trying the head
    // alone. Below this limit 2 * size cannot overflow, and a full-size pool is more than four
    // times the request.
    if (size >= m_PoolSize / 4)
        return nullptr;

    // Walk from the last pool back towards the first (which has just failed).
    if (list != nullptr)
    {
        for (HeapPool* pool = list->previous; pool != list; pool = pool->previous)
        {
            if (void* raw = TlsfAllocate(pool->tlsf, rawSize))
            {
                // Returning at once matters, because the move changes the head that the loop
                // condition compares with.
                MoveToFront(list, pool);
                return raw;
            }
        }
    }

    // A new pool: the full size if the raw layer has it, else halves while still above twice the request.
    void* memory = nullptr;
    size_t poolBytes = m_PoolSize;
    // For a 1 MB pool size and a 100 KB request, the tries are 1 MB, 512 KB and 256 KB; 128 KB is
    // not above 200 KB and ends the loop. kTlsfPoolBytesMin can end it sooner.
    while (poolBytes > 2 * size && poolBytes >= kTlsfPoolBytesMin)
    {
        memory = LLAlloc::Malloc(poolBytes);
        if (memory != nullptr)
            break;
        poolBytes /= 2;
    }
    if (memory == nullptr)
        return nullptr;
    HeapPool* pool = static_cast<HeapPool*>(LLAlloc::Calloc(1, sizeof(HeapPool)));
    TlsfPool tlsf = pool != nullptr ? TlsfCreate(memory, poolBytes) : nullptr;
    if (tlsf == nullptr)
    {
        LLAlloc::Free(pool);
        LLAlloc::Free(memory);
        return nullptr;
    }
    pool->tlsf = tlsf;
    pool->memory = memory;
    pool->size = poolBytes;
    m_ReservedBytes += poolBytes;
    m_OverheadBytes += sizeof(HeapPool);
    {
        // Locked even when m_ThreadSafe is false, because VerifyHeap, the block counts by size and
        // Contains off the main thread take the mutex before they follow the links.
        Mutex::AutoLock lock(m_Mutex);
        PushFront(list, pool);
    }
    return TlsfAllocate(pool->tlsf, rawSize);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    Locker locker(m_Mutex, m_ThreadSafe);
    size_t align = static_cast<size_t>(alignment);
    size_t rawSize = PoolRequestSize(size, align);
    if (rawSize == 0)
        return nullptr;

    HeapPool*& list = ListFor(rawSize);
    void* raw = AllocateFromPools(list, rawSize, size);
    LargeBlockRecord* record = nullptr;
    if (raw != nullptr)
    {
        // The head is now the pool that served the block, whichever path AllocateFromPools took.
        ++list->liveBlocks;
        list->liveBytes += size;
    }
    else
    {
        // The record comes first, so a failed block leaves just the record to give back. The block
        // is taken with the plain raw size, since the extra rounding applies to pool requests.
        record = static_cast<LargeBlockRecord*>(LLAlloc::Malloc(sizeof(LargeBlockRecord)));
        raw = record != nullptr ? LLAlloc::Malloc(BlockHeader::RawSize(size, align)) : nullptr;
        if (raw == nullptr)
        {
            LLAlloc::Free(record);
            PrintfConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            return nullptr;
        }
        record->memory = raw;
        record->size = size;
        m_ReservedBytes += size;
        m_OverheadBytes += sizeof(LargeBlockRecord);
        Mutex::AutoLock lock(m_Mutex);
        record->next = m_LargeBlocks;
        m_LargeBlocks = record;
    }

    void* block = BlockHeader::Write(raw, size, align, m_Identifier);
    CountIn(size, BlockHeader::Overhead(align));
    if (record != nullptr)
        record->block = block;
    return block;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(HeapPool*& list, HeapPool* pool)
{
    {
        // The pool leaves the ring before its memory goes, so a walk that holds the mutex cannot
        // reach a pool half taken down.
        Mutex::AutoLock lock(m_Mutex);
        Unlink(list, pool);
    }
    TlsfDestroy(pool->tlsf);
    LLAlloc::Free(pool->memory);
    m_ReservedBytes -= pool->size;
    m_OverheadBytes -= sizeof(HeapPool);
    LLAlloc::Free(pool);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    Locker locker(m_Mutex, m_ThreadSafe);
    // The header must be read before anything is freed, as the memory then returns to the pool or
    // the raw layer. The pointer must therefore have a BlockHeader in front of it.
    void* raw = BlockHeader::GetRaw(block);
    size_t size = BlockHeader::GetSize(block);
    size_t overhead = BlockHeader::Overhead(BlockHeader::GetAlignment(block));

    // Searched by address, not through ListFor: Reallocate can take a block's size across
    // m_SplitSize while it stays in its pool, so the size does not tell which list holds it.
    HeapPool* pool = FindPoolIn(m_SmallPools, raw);
    HeapPool** list = &m_SmallPools;
    if (pool == nullptr)
    {
        pool = FindPoolIn(m_LargePools, raw);
        list = &m_LargePools;
    }
    if (pool != nullptr)
    {
        CountOut(size, overhead);
        --pool->liveBlocks;
        pool->liveBytes -= size;
        TlsfFree(pool->tlsf, raw);
        // An emptied pool is not held in reserve: even the last one of a list goes, and a later
        // small request has to make a new one.
        if (pool->liveBlocks == 0)
            ReleasePool(*list, pool);
        return;
    }

    Mutex::AutoLock lock(m_Mutex);
    // `link` points at the pointer that leads to the record, so the head and later records are
    // unlinked in the same way.
    LargeBlockRecord** link = &m_LargeBlocks;
    while (*link != nullptr && (*link)->memory != raw)
        link = &(*link)->next;
    if (*link == nullptr)
    {
        // Not one of ours: statistics stay as they are and nothing is freed.
        ErrorString("Could not find reallocpointer in LargeAllocationlist");
        return;
    }
    LargeBlockRecord* record = *link;
    CountOut(size, overhead);
    *link = record->next;
    LLAlloc::Free(record->memory);
    m_ReservedBytes -= record->size;
    m_OverheadBytes -= sizeof(LargeBlockRecord);
    LLAlloc::Free(record);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t align = static_cast<size_t>(alignment);
    size_t oldSize = BlockHeader::GetSize(block);
    {
        // This scope ends before the fallback below, where Allocate and Deallocate lock for
        // themselves.
        Locker locker(m_Mutex, m_ThreadSafe);
        size_t rawSize = BlockHeader::RawSize(size, align);
        if (rawSize == 0)
            return nullptr;
        size_t oldPad = BlockHeader::GetPad(block);
        size_t oldOverhead = BlockHeader::Overhead(BlockHeader::GetAlignment(block));
        void* oldRaw = BlockHeader::GetRaw(block);
        HeapPool* pool = FindPool(oldRaw);
        if (pool != nullptr)
        {
            // The kept bytes must survive at their old offset, which lies further in than the new
            // pad when the alignment shrinks.
            size_t keptEnd = oldPad + BlockHeader::kHeaderBytes + std::min(oldSize, size);
            // Shrinking from 200 to 100 bytes with an old pad of 48 asks for at least 148 bytes
            // plus the header.
            void* raw = TlsfReallocate(pool->tlsf, oldRaw, std::max(rawSize, keptEnd));
            if (raw != nullptr)
            {
                // The block may have moved to an address with another remainder, so the pad is
                // worked out anew even when the alignment is unchanged.
                size_t newPad = BlockHeader::PadFor(raw, align);
                if (newPad != oldPad)
                {
                    unsigned char* base = static_cast<unsigned char*>(raw);
                    std::memmove(base + newPad + BlockHeader::kHeaderBytes,
                                 base + oldPad + BlockHeader::kHeaderBytes, std::min(oldSize, size));
                }
                // Written after the move: with a larger pad, the new header can lie over bytes of
                // the old contents.
                void* moved = BlockHeader::Write(raw, size, align, m_Identifier);
                CountOut(oldSize, oldOverhead);
                CountIn(size, BlockHeader::Overhead(align));
                pool->liveBytes = pool->liveBytes - oldSize + size;
                return moved;
            }
        }
    }
    // A large block, or the pool cannot serve the new size: move it.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(oldSize, size));
    Deallocate(block);
    return moved;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* pointer)
{
    Locker locker(m_Mutex, m_ThreadSafe || !CurrentThreadIsMainThread());
    // A pool matches for any address inside it, including headers and free space, while a large
    // block matches only by the exact address handed to the caller.
    if (FindPool(pointer) != nullptr)
        return true;
    for (LargeBlockRecord* record = m_LargeBlocks; record != nullptr; record = record->next)
        if (record->block == pointer)
            return true;
    return false;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::VerifyHeap()
{
    Mutex::AutoLock lock(m_Mutex);
    // Large blocks have no TLSF structure, so only the two rings are checked.
    for (HeapPool* list : {m_SmallPools, m_LargePools})
    {
        if (list == nullptr)
            continue;
        HeapPool* pool = list;
        do
        {
            TlsfCheckPool(pool->tlsf);
            pool = pool->next;
        } while (pool != list);
    }
    return true;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::CountBlocksBySize(int* counts, int bucketCount, bool used)
{
    if (counts == nullptr || bucketCount <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::fill(counts, counts + bucketCount, 0);
    struct Walk
    {
        int* counts;
        int bucketCount;
        bool used;
    } walk = {counts, bucketCount, used};
    TlsfWalker walker = [](void*, size_t size, int isUsed, void* user) {
        Walk* w = static_cast<Walk*>(user);
        if ((isUsed != 0) != w->used)
            return;
        // Bucket n takes sizes from 2^n to 2^(n+1) - 1, and the last bucket also takes everything
        // larger: 1000 bytes goes to bucket 9, or to bucket 7 when there are 8. A size of 0 has no
        // logarithm and goes to bucket 0.
        int bucket = size == 0 ? 0 : BlockHeader::Log2(size);
        ++w->counts[std::min(bucket, w->bucketCount - 1)];
    };
    for (HeapPool* list : {m_SmallPools, m_LargePools})
    {
        if (list == nullptr)
            continue;
        HeapPool* pool = list;
        do
        {
            TlsfWalkPool(pool->tlsf, walker, &walk);
            pool = pool->next;
        } while (pool != list);
    }
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::CountFreeBlocksBySize(int* counts, int bucketCount)
{
    CountBlocksBySize(counts, bucketCount, false);
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::CountUsedBlocksBySize(int* counts, int bucketCount)
{
    CountBlocksBySize(counts, bucketCount, true);
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::PoolCount() const
{
    // Counts without taking the mutex, so the caller must keep other threads from changing the
    // lists during the walk.
    int count = 0;
    for (HeapPool* list : {m_SmallPools, m_LargePools})
    {
        if (list == nullptr)
            continue;
        HeapPool* pool = list;
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != list);
    }
    return count;
}

template <class LLAlloc>
int DynamicHeapAllocator<LLAlloc>::LargeBlockCount() const
{
    int count = 0;
    for (LargeBlockRecord* record = m_LargeBlocks; record != nullptr; record = record->next)
        ++count;
    return count;
}

#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <mutex>

static_assert(MemoryPool::kMinBlockSize == sizeof(void*), "a free block must hold the free-list link");
static_assert(MemoryPool::kMinBlockSize == 8, "free-list links are 8-byte pointers on this platform");

namespace
{
// Links are read and written with memcpy: a pool's block size need not be a multiple of the
// pointer size (12-byte records), so a link may sit at an address that is not 8-byte aligned.
inline void* ReadLink(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}
inline void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

struct RegisteredPool
{
    MemoryPool* pool;
    std::atomic<MemoryPool*>* slot; // cleared when the pool is destroyed; may be null
};

// Created by the start-up registry's initialiser, or by the first registration if that comes first
// (a container used from a static initialiser). std::mutex is constant-initialised, so it is
// usable from any static initialiser.
dynamic_array<RegisteredPool>* s_PoolRegistry = nullptr;
std::mutex s_PoolRegistryMutex;

void InitializeRegistryLocked()
{
    if (!s_PoolRegistry)
        s_PoolRegistry = MIREL_NEW(dynamic_array<RegisteredPool>, kMemPoolAlloc)(kMemPoolAlloc);
}

StaticInitAndCleanupRegistration s_PoolRegistryRegistration(InitializeMemoryPoolRegistry, CleanupMemoryPoolRegistry);
} // namespace

MemoryPool::MemoryPool(bool, const char* name, int blockSize, int bubbleSize, MemoryLabel label)
    : m_BlockSize(blockSize < int(kMinBlockSize) ? int(kMinBlockSize) : blockSize),
      m_BubbleSize(bubbleSize),
      m_Bubbles(label),
      m_HeadOfFreeList(nullptr),
      m_AllocateMemoryAutomatically(true),
      m_Label(label),
      m_Name(name ? name : "")
{
    if (m_BubbleSize < m_BlockSize)
    {
        // A bubble without room for one block would hand out memory past its end.
        ErrorString(Format("MemoryPool::MemoryPool: bubble size %d of pool '%s' is smaller than its block size %d; "
                           "using one block per bubble",
                           bubbleSize, m_Name, m_BlockSize));
        m_BubbleSize = m_BlockSize;
    }
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > size_t(m_BlockSize))
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                           m_BlockSize));
        return nullptr;
    }
    if (!m_HeadOfFreeList)
    {
        AllocateBubble();
        if (!m_HeadOfFreeList)
            return nullptr;
    }
    void* block = m_HeadOfFreeList;
    m_HeadOfFreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (!block)
        return;
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        FreeMemory(bubble, m_Label);
    m_Bubbles.clear();
    m_Bubbles.shrink_to_fit();
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::AllocateBubble()
{
    if (!m_AllocateMemoryAutomatically)
        return;
    // Without the quiet-null option, so the memory manager's out-of-memory report comes first.
    char* bubble = static_cast<char*>(MIREL_MALLOC_ALIGNED(m_Label, size_t(m_BubbleSize), 16));
    if (bubble)
    {
        m_Bubbles.push_back(bubble);
        // Address order, so consecutive allocations from a fresh bubble are adjacent.
        char* block = bubble;
        for (int k = 0; k < m_BlocksPerBubble - 1; ++k, block += m_BlockSize)
            WriteLink(block, block + m_BlockSize);
        WriteLink(block, m_HeadOfFreeList);
        m_HeadOfFreeList = bubble;
    }
    if (!m_HeadOfFreeList)
        ErrorString("out of memory!");
}

void RegisterMemoryPool(MemoryPool* pool, std::atomic<MemoryPool*>* slot)
{
    if (!pool)
        return;
    std::lock_guard<std::mutex> lock(s_PoolRegistryMutex);
    InitializeRegistryLocked();
    s_PoolRegistry->push_back(RegisteredPool{pool, slot});
}

size_t GetRegisteredMemoryPoolCount()
{
    std::lock_guard<std::mutex> lock(s_PoolRegistryMutex);
    return s_PoolRegistry ? s_PoolRegistry->size() : 0;
}

void InitializeMemoryPoolRegistry()
{
    std::lock_guard<std::mutex> lock(s_PoolRegistryMutex);
    InitializeRegistryLocked();
}

void CleanupMemoryPoolRegistry()
{
    std::lock_guard<std::mutex> lock(s_PoolRegistryMutex);
    if (!s_PoolRegistry)
        return;
    for (RegisteredPool& entry : *s_PoolRegistry)
    {
        if (entry.slot)
            entry.slot->store(nullptr, std::memory_order_release);
        MIREL_DELETE(entry.pool, kMemPoolAlloc);
    }
    MIREL_DELETE(s_PoolRegistry, kMemPoolAlloc);
    s_PoolRegistry = nullptr;
}

MemoryPool* MemoryPoolDetail::CreateElementPool(std::atomic<MemoryPool*>& slot, int elementSize)
{
    // Two threads may reach a type's first use together: the lock makes one of them create it.
    static std::mutex s_CreateMutex;
    std::lock_guard<std::mutex> lock(s_CreateMutex);
    MemoryPool* pool = slot.load(std::memory_order_acquire);
    if (pool)
        return pool;
    pool = MIREL_NEW(MemoryPool, kMemPoolAlloc)(true, "mempoolalloc", elementSize, 32768, kMemPoolAlloc);
    if (!pool)
        return nullptr;
    RegisterMemoryPool(pool, &slot);
    slot.store(pool, std::memory_order_release);
    return pool;
}

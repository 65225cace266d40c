/*
 * Routes each call to the allocator that the calling thread has bound at this instance's slot
 * index. Indices are shared by the whole process through one atomic mask, while the slot arrays
 * are thread-local and need no lock. A thread binds its allocator before allocating, and unbinds
 * it before its array can be released.
 */
#include "Runtime/Utilities/TLSAllocator.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <atomic>

namespace
{
// Slot indices in use, one bit each, so that an index is free again once its allocator is gone.
std::atomic<uint32_t> s_UsedSlots(0);

int32_t ClaimSlotIndex()
{
    uint32_t used = s_UsedSlots.load();
    for (;;)
    {
        int32_t index = 0;
        while (index < TLSAllocator::kMaxSlots && (used & (1u << index)) != 0)
            ++index;
        MIREL_ASSERT(index < TLSAllocator::kMaxSlots);
        if (index >= TLSAllocator::kMaxSlots)
            return TLSAllocator::kMaxSlots - 1;
        // Fails if another thread changed the mask meanwhile, and then reloads used, so the search
        // starts afresh. With bits 0, 1 and 3 taken, index 2 is claimed.
        if (s_UsedSlots.compare_exchange_weak(used, used | (1u << index)))
            return index;
    }
}
} // namespace

TLSAllocator::TLSAllocator(const char* name) : BaseAllocator(name), m_SlotIndex(ClaimSlotIndex()) {}

TLSAllocator::~TLSAllocator()
{
    // Only the index is given back. Threads should have unbound by now, since an entry left behind
    // would be seen by the next instance that claims this index.
    s_UsedSlots.fetch_and(~(1u << m_SlotIndex));
}

void TLSAllocator::EnsureThreadSlots()
{
    if (t_ThreadSlots == nullptr)
        t_ThreadSlots = static_cast<BaseAllocator**>(
            AllocateZeroed(kMaxSlots, sizeof(BaseAllocator*), 16, kMemThread, kAllocateOptionNone, "", 24));
}

void TLSAllocator::ReleaseThreadSlots()
{
    BaseAllocator** slots = t_ThreadSlots;
    if (slots == nullptr)
        return;
    // The array serves all instances, so one entry still bound keeps it alive.
    for (int i = 0; i < kMaxSlots; ++i)
        if (slots[i] != nullptr)
            return;
    // Cleared as well, so that a thread that initialises again gets a fresh array.
    t_ThreadSlots = nullptr;
    FreeMemory(slots, kMemThread);
}

BaseAllocator* TLSAllocator::UnbindThreadAllocator()
{
    BaseAllocator** slots = t_ThreadSlots;
    if (slots == nullptr)
        return nullptr;
    // The allocator itself is not destroyed; the caller takes it over.
    BaseAllocator* bound = slots[m_SlotIndex];
    slots[m_SlotIndex] = nullptr;
    return bound;
}

void TLSAllocator::BindThreadAllocator(BaseAllocator* allocator)
{
    EnsureThreadSlots();
    BaseAllocator** slots = t_ThreadSlots;
    if (slots != nullptr && slots[m_SlotIndex] == nullptr)
        slots[m_SlotIndex] = allocator;
}

void* TLSAllocator::Allocate(size_t size, int alignment)
{
    return GetThreadAllocator()->Allocate(size, alignment);
}

void* TLSAllocator::Reallocate(void* block, size_t size, int alignment)
{
    return GetThreadAllocator()->Reallocate(block, size, alignment);
}

void TLSAllocator::Deallocate(void* block)
{
    // The block must belong to the calling thread's allocator; a StackAllocator takes blocks from
    // other threads through FreeFromOtherThread.
    GetThreadAllocator()->Deallocate(block);
}

bool TLSAllocator::Contains(const void* pointer)
{
    BaseAllocator* bound = GetThreadAllocator();
    return bound != nullptr && bound->Contains(pointer);
}

size_t TLSAllocator::BlockSize(const void* block) const
{
    return GetThreadAllocator()->BlockSize(block);
}

void* TLSAllocator::ExtraHeaderOf(void* block)
{
    return GetThreadAllocator()->ExtraHeaderOf(block);
}

// Covers the calling thread's allocator alone, not a sum over threads, and is 0 when none is
// bound.
size_t TLSAllocator::UsedBytes() const
{
    BaseAllocator* bound = GetThreadAllocator();
    return bound != nullptr ? bound->UsedBytes() : 0;
}

size_t TLSAllocator::UsedBytesWithOverhead() const
{
    BaseAllocator* bound = GetThreadAllocator();
    return bound != nullptr ? bound->UsedBytesWithOverhead() : 0;
}

size_t TLSAllocator::ReservedBytes() const
{
    BaseAllocator* bound = GetThreadAllocator();
    return bound != nullptr ? bound->ReservedBytes() : 0;
}

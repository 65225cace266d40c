// Stands in the memory manager's label table for every temporary label and forwards each call to
// the calling thread's own stack allocator, found through a thread-local slot array.
#pragma once

#include "Runtime/Utilities/BaseAllocator.h"

class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxSlots = 10;

    // Takes the next slot index; at most kMaxSlots instances may exist at once.
    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Gives the calling thread its zero-filled slot array (label Thread) if it has none.
    static void EnsureThreadSlots();
    // Frees the calling thread's slot array once none of its entries is bound.
    static void ReleaseThreadSlots();
    // Hands over the calling thread's slot array (null when none) without freeing it; the thread
    // has none afterwards.
    static BaseAllocator** TakeThreadSlots()
    {
        BaseAllocator** slots = t_ThreadSlots;
        t_ThreadSlots = nullptr;
        return slots;
    }

    int32_t SlotIndex() const { return m_SlotIndex; }
    // The allocator bound to the calling thread, null when none.
    BaseAllocator* GetThreadAllocator() const
    {
        BaseAllocator** slots = t_ThreadSlots;
        return slots != nullptr ? slots[m_SlotIndex] : nullptr;
    }
    // Clears the calling thread's entry and answers what was bound there.
    BaseAllocator* UnbindThreadAllocator();

    // An occupied entry does not change.
    void BindThreadAllocator(BaseAllocator* allocator) override;
    bool IsReadyOnThisThread() override { return GetThreadAllocator() != nullptr; }

    // Forwarded to the thread's allocator; callers reach them only when it is ready.
    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t BlockSize(const void* block) const override;
    void* ExtraHeaderOf(void* block) override;
    size_t UsedBytes() const override;
    size_t UsedBytesWithOverhead() const override;
    size_t ReservedBytes() const override;

private:
    // The calling thread's slot array; a trivially initialised thread-local is ready before any
    // static initialiser runs.
    static inline thread_local BaseAllocator** t_ThreadSlots = nullptr;

    int32_t m_SlotIndex;
};

#include "Runtime/Utilities/MirelDefaultAllocator.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

// The engine's heaps all stand on the C library's raw layer.
template class MirelDefaultAllocator<LowLevelAllocator>;

namespace
{
constexpr int kOwnedSlots = kMirelDefaultAllocatorSlots - 1;
std::atomic<bool> s_SlotTaken[kOwnedSlots];

// -1 until the thread's first call; 0 (shared) when no slot was free or after it was given back.
thread_local int t_Slot = -1;

// Gives the thread's slot back when the thread ends. The counts stay in the slot: they are the
// thread's share of the totals, which the next owner carries on from. Frees made later in the
// thread's exit count in the shared slot.
struct SlotRelease
{
    int index = 0;
    ~SlotRelease()
    {
        if (index != 0)
            s_SlotTaken[index - 1].store(false, std::memory_order_release);
        t_Slot = 0;
    }
};
thread_local SlotRelease t_SlotRelease;

int ClaimSlot()
{
    for (int i = 0; i < kOwnedSlots; ++i)
    {
        bool expected = false;
        // Acquire: the counts the previous owner stored are seen before this thread adds to them.
        if (!s_SlotTaken[i].load(std::memory_order_relaxed) &&
            s_SlotTaken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
        {
            t_SlotRelease.index = i + 1;
            return i + 1;
        }
    }
    return 0;
}
} // namespace

int MirelDefaultAllocatorThreadSlot()
{
    int slot = t_Slot;
    if (__builtin_expect(slot >= 0, 1))
        return slot;
    t_Slot = ClaimSlot();
    return t_Slot;
}

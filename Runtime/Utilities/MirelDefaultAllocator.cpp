#include "Runtime/Utilities/MirelDefaultAllocator.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

// The engine's heaps all stand on the engine's raw layer.
template class MirelDefaultAllocator<LowLevelAllocator>;

namespace
{
constexpr int kOwnedSlots = kMirelDefaultAllocatorSlots - 1;
std::atomic<bool> s_SlotTaken[kOwnedSlots];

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
        t_MirelDefaultAllocatorSlot = 0;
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

int MirelDefaultAllocatorClaimSlot()
{
    t_MirelDefaultAllocatorSlot = ClaimSlot();
    return t_MirelDefaultAllocatorSlot;
}

// General-purpose heap ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"): raw
// blocks from the raw layer with a block header. Every engine thread allocates here, so nothing is
// shared that each call writes: the raw layer serves each thread from its own heap, ownership is
// read from the block itself, and the statistics are counted per thread and summed when read.
//
// Work per call on the fast path (a block of 16-byte alignment, reached through the memory
// manager), besides mimalloc's own allocation or free:
// - Routing: one load from the manager's flat table indexed by label (the heap's address and
//   kind in one word) and one load of the manager's deferred-free flag.
// - Allocate: the raw layer takes s + 31 bytes plus its 16-byte prefix from the calling thread's
//   mimalloc heap (one thread-local load) and writes the prefix (size, address check: two
//   stores); the header (pad, size word, identifier, tag) is one 16-byte store and the guard a
//   second store.
// - Deallocate: the range test (two loads), one 16-byte read of the header compared with this
//   heap's word for a 16-byte-aligned block and the pad, the raw prefix's check and size words;
//   then the tag and the prefix check cleared (two stores) and mi_free of the raw address, from
//   which mimalloc finds its own heap. No second lookup: the header names the heap and gives the
//   raw address.
// - Statistics: the thread's own slot (a thread-local index) counts used bytes, overhead and
//   blocks with plain loads and stores, and keeps its peak; no lock and no atomic
//   read-modify-write, except one shared addition when a thread's used bytes pass its quota
//   (once per kPeakQuotaBytes of growth) and on the shared slot of threads beyond the slots.
// Other alignments read and check the header field by field (ReadOwnHeader); foreign blocks,
// temporary labels and the fallback heap take the manager's general path.
#pragma once

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/BlockHeader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// Statistics slots per default heap, and the calling thread's slot: a live thread owns one of the
// slots 1..kMirelDefaultAllocatorSlots - 1, claimed at its first call and given back when it ends;
// threads beyond them, and a thread whose slot was given back, answer the shared slot 0.
constexpr int kMirelDefaultAllocatorSlots = 32;
// -1 until the thread's first call; 0 (shared) when no slot was free or after it was given back.
inline thread_local int t_MirelDefaultAllocatorSlot = -1;
int MirelDefaultAllocatorClaimSlot();
inline int MirelDefaultAllocatorThreadSlot()
{
    int slot = t_MirelDefaultAllocatorSlot;
    if (__builtin_expect(slot >= 0, 1))
        return slot;
    return MirelDefaultAllocatorClaimSlot();
}

// LLAlloc is the raw layer (LowLevelAllocator in the engine; tests substitute one that can fail).
// Besides its allocation calls it answers Owns(raw): whether an address is the start of one of its
// live blocks, true for no address outside its own memory (and OwnsAtAlignedAddress, the same
// without the range and alignment tests, for an address the caller has placed).
//
// Statistics: the used bytes, overhead and block count are exact (sums of per-thread slots). The
// peak is an upper bound, never below the highest total the used bytes reached, and exact while a
// single thread allocates and frees: each slot keeps the highest value its own count reached, and
// the heap also keeps the highest total of the quotas the slots draw in steps of kPeakQuotaBytes
// ahead of their counts; the answer is the smaller of the two sums. It exceeds the true peak by at
// most 2 × kPeakQuotaBytes per slot in use.
template <class LLAlloc>
class MirelDefaultAllocator : public BaseAllocator
{
public:
    static constexpr int64_t kPeakQuotaBytes = 256 * 1024;

    explicit MirelDefaultAllocator(const char* name);
    // Blocks still live are not freed.
    ~MirelDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    // True for the start of every live block of this heap; false for every address outside the
    // raw layer's memory (C-library blocks, stacks, static data), for other heaps' blocks, freed
    // blocks and the places blocks moved from: the header names the heap (its tag is cleared when
    // the block is freed) and leads back to a live raw block. Inside a live block it is false
    // unless the block's own bytes reproduce a header and the raw layer's address check.
    bool Contains(const void* pointer) override;
    size_t UsedBytes() const override;
    size_t PeakUsedBytes() const override;
    size_t UsedBytesWithOverhead() const override { return UsedBytes() + OverheadBytes(); }
    // Each live block holds its raw size, s + a + 15: its size plus its counted overhead.
    size_t ReservedBytes() const override { return UsedBytesWithOverhead(); }
    size_t OverheadBytes() const override;
    int32_t AllocationCount() const override;
    size_t BlockSize(const void* block) const override;
    void* ExtraHeaderOf(void* block) override { return block; }
    // Contains and Deallocate in one reading of the header: false, and nothing done, for a block
    // that Contains refuses.
    bool DeallocateIfOwned(void* block);
    void* Allocate16(size_t size);

private:
    struct OwnedBlock
    {
        size_t size, alignment;
        void* raw;
    };
    // The checks of Contains; on success the block's size, alignment and raw address.
    bool ReadOwnHeader(const void* pointer, OwnedBlock& block) const;
    void CountIn(size_t size, size_t overhead);
    void CountOut(size_t size, size_t overhead);
    void RaiseQuotaPeak(int64_t total);

    // Each live thread owns a slot of every default heap and counts there with plain stores, so
    // threads neither contend on one cache line nor pay for read-modify-writes. A block freed on
    // another thread is counted out in that thread's slot, so a single slot may go below zero; the
    // sums are exact. Slot 0 is shared (read-modify-writes) by the threads beyond the owned slots.
    struct alignas(64) Slot
    {
        std::atomic<int64_t> used;
        std::atomic<int64_t> peak;  // highest value of used
        std::atomic<int64_t> quota; // drawn from m_QuotaTotal; never below used
        std::atomic<int64_t> overheadBytes;
        std::atomic<int64_t> count;
    };
    __attribute__((always_inline)) static void Add(std::atomic<int64_t>& counter, int64_t delta, bool owned)
    {
        if (owned)
            counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        else
            counter.fetch_add(delta, std::memory_order_relaxed);
    }

    // The identifier and tag of a 16-byte-aligned block of this heap, as the header's last word;
    // and the framing of such a block (pad 4, header, guard).
    uint32_t m_IdentifierAndTag16;
    static constexpr size_t kFraming16 = 4 + BlockHeader::kHeaderBytes + BlockHeader::kGuardBytes;

    // Sum of the slots' quotas, so never below the used bytes, and the highest value it reached.
    alignas(64) std::atomic<int64_t> m_QuotaTotal;
    std::atomic<int64_t> m_QuotaPeak;
    Slot m_Slots[kMirelDefaultAllocatorSlots];
};

// Implementation (a template over the raw layer).

template <class LLAlloc>
inline MirelDefaultAllocator<LLAlloc>::MirelDefaultAllocator(const char* name)
    : BaseAllocator(name), m_IdentifierAndTag16(BlockHeader::IdentifierAndTag(m_Identifier, 16)), m_QuotaTotal(0),
      m_QuotaPeak(0), m_Slots()
{
}

template <class LLAlloc>
inline MirelDefaultAllocator<LLAlloc>::~MirelDefaultAllocator()
{
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::RaiseQuotaPeak(int64_t total)
{
    int64_t peak = m_QuotaPeak.load(std::memory_order_relaxed);
    while (total > peak && !m_QuotaPeak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
    {
    }
}

template <class LLAlloc>
__attribute__((always_inline)) inline void MirelDefaultAllocator<LLAlloc>::CountIn(size_t size, size_t overhead)
{
    int index = MirelDefaultAllocatorThreadSlot();
    Slot& slot = m_Slots[index];
    int64_t delta = static_cast<int64_t>(size);
    if (index != 0)
    {
        int64_t used = slot.used.load(std::memory_order_relaxed) + delta;
        int64_t quota = slot.quota.load(std::memory_order_relaxed);
        // The quota is drawn before the count rises, so the quotas' total covers every count.
        if (used > quota)
        {
            int64_t draw = used - quota + kPeakQuotaBytes;
            RaiseQuotaPeak(m_QuotaTotal.fetch_add(draw, std::memory_order_relaxed) + draw);
            slot.quota.store(quota + draw, std::memory_order_relaxed);
        }
        slot.used.store(used, std::memory_order_relaxed);
        if (used > slot.peak.load(std::memory_order_relaxed))
            slot.peak.store(used, std::memory_order_relaxed);
    }
    else
    {
        // The shared slot draws exactly what it counts.
        RaiseQuotaPeak(m_QuotaTotal.fetch_add(delta, std::memory_order_relaxed) + delta);
        int64_t used = slot.used.fetch_add(delta, std::memory_order_relaxed) + delta;
        int64_t peak = slot.peak.load(std::memory_order_relaxed);
        while (used > peak && !slot.peak.compare_exchange_weak(peak, used, std::memory_order_relaxed))
        {
        }
    }
    Add(slot.overheadBytes, static_cast<int64_t>(overhead), index != 0);
    Add(slot.count, 1, index != 0);
}

template <class LLAlloc>
__attribute__((always_inline)) inline void MirelDefaultAllocator<LLAlloc>::CountOut(size_t size, size_t overhead)
{
    int index = MirelDefaultAllocatorThreadSlot();
    Slot& slot = m_Slots[index];
    int64_t delta = static_cast<int64_t>(size);
    if (index != 0)
    {
        int64_t used = slot.used.load(std::memory_order_relaxed) - delta;
        slot.used.store(used, std::memory_order_relaxed);
        // Quota well above the count is handed back after the count fell, keeping one step in hand.
        int64_t quota = slot.quota.load(std::memory_order_relaxed);
        if (quota - used > 2 * kPeakQuotaBytes)
        {
            int64_t release = quota - used - kPeakQuotaBytes;
            slot.quota.store(quota - release, std::memory_order_relaxed);
            m_QuotaTotal.fetch_sub(release, std::memory_order_relaxed);
        }
    }
    else
    {
        slot.used.fetch_sub(delta, std::memory_order_relaxed);
        m_QuotaTotal.fetch_sub(delta, std::memory_order_relaxed);
    }
    Add(slot.overheadBytes, -static_cast<int64_t>(overhead), index != 0);
    Add(slot.count, -1, index != 0);
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::UsedBytes() const
{
    int64_t sum = 0;
    for (const Slot& slot : m_Slots)
        sum += slot.used.load(std::memory_order_relaxed);
    return sum > 0 ? static_cast<size_t>(sum) : 0; // a sum read while blocks move may dip below zero
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::PeakUsedBytes() const
{
    int64_t slotPeaks = 0;
    for (const Slot& slot : m_Slots)
        slotPeaks += slot.peak.load(std::memory_order_relaxed);
    int64_t peak = std::min(slotPeaks, m_QuotaPeak.load(std::memory_order_relaxed));
    return peak > 0 ? static_cast<size_t>(peak) : 0;
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::OverheadBytes() const
{
    int64_t sum = 0;
    for (const Slot& slot : m_Slots)
        sum += slot.overheadBytes.load(std::memory_order_relaxed);
    return sum > 0 ? static_cast<size_t>(sum) : 0;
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
__attribute__((always_inline)) inline void* MirelDefaultAllocator<LLAlloc>::Allocate16(size_t size)
{
    // Allocate for the common alignment, whose sizes and header word are constants.
    constexpr size_t kOverhead = BlockHeader::Overhead(16);
    if (size > SIZE_MAX - kOverhead)
        return nullptr;
    void* raw = LLAlloc::Malloc(size + kOverhead);
    if (raw == nullptr)
        return nullptr;
    void* block = BlockHeader::Write(raw, size, 16, m_IdentifierAndTag16);
    CountIn(size, kOverhead);
    return block;
}

template <class LLAlloc>
__attribute__((always_inline)) inline void* MirelDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    if (__builtin_expect(alignment == 16, 1))
        return Allocate16(size);
    size_t rawSize = BlockHeader::RawSize(size, static_cast<size_t>(alignment));
    if (rawSize == 0)
        return nullptr;
    void* raw = LLAlloc::Malloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* block = BlockHeader::Write(raw, size, static_cast<size_t>(alignment),
                                     alignment == 16 ? m_IdentifierAndTag16
                                                     : BlockHeader::IdentifierAndTag(m_Identifier, size_t(alignment)));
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
    // A freed block no longer reads as one, even before its memory is handed out again.
    BlockHeader::ClearTag(block);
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

    // The kept bytes must survive the raw realloc at their old offset, which can lie further in than
    // the new pad when the alignment shrinks. The old header's tag is cleared first, so that the old
    // place does not read as a block once the raw layer has moved it; a failure restores it.
    size_t keptEnd = oldPad + BlockHeader::kHeaderBytes + std::min(oldSize, size);
    uint16_t oldTag = BlockHeader::GetTag(block);
    BlockHeader::ClearTag(block);
    void* raw = LLAlloc::Realloc(oldRaw, std::max(rawSize, keptEnd));
    if (raw == nullptr)
    {
        BlockHeader::SetTag(block, oldTag);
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
    CountIn(size, BlockHeader::Overhead(newAlignment));
    return moved;
}

template <class LLAlloc>
inline bool MirelDefaultAllocator<LLAlloc>::ReadOwnHeader(const void* pointer, OwnedBlock& block) const
{
    // The raw layer's range first: outside it nothing before the pointer is read. The header is
    // read through the address's number, since to the compiler the pointer may be any object; its
    // 16 bytes are read once, as two words.
    if ((reinterpret_cast<uintptr_t>(pointer) & 15) != 0 || !LLAlloc::InRange(pointer))
        return false;
    const unsigned char* bytes = LLAlloc::Opaque(pointer);
    uint64_t words[2];
    std::memcpy(words, bytes - 16, 16);
    const uint32_t idAndTag = static_cast<uint32_t>(words[1] >> 32);
    const uint32_t tag = idAndTag >> 16;
    if ((tag & 0xFFF0) != BlockHeader::kTag || (tag & 0xF) < 4 || (idAndTag & 0xFFFF) != (m_Identifier & 0xFFFF))
        return false;
    // The header must lead back to the start of a live raw block whose pad it is.
    const uint64_t sizeWord = (words[0] >> 32) | (words[1] << 32);
    block.alignment = size_t(1) << (tag & 0xF);
    const size_t pad = (sizeWord & 1) != 0 ? static_cast<uint32_t>(words[0]) : 0;
    block.size = static_cast<size_t>(sizeWord >> 1);
    if (pad >= block.alignment)
        return false;
    block.raw = const_cast<unsigned char*>(bytes) - BlockHeader::kHeaderBytes - pad;
    if (BlockHeader::PadFor(block.raw, block.alignment) != pad || !LLAlloc::Owns(block.raw))
        return false;
    const size_t framing = pad + BlockHeader::kHeaderBytes + BlockHeader::kGuardBytes;
    const size_t rawSize = LLAlloc::GetSize(block.raw);
    return rawSize >= framing && rawSize - framing >= block.size;
}

template <class LLAlloc>
inline bool MirelDefaultAllocator<LLAlloc>::Contains(const void* pointer)
{
    OwnedBlock block;
    return ReadOwnHeader(pointer, block);
}

template <class LLAlloc>
__attribute__((always_inline)) inline bool MirelDefaultAllocator<LLAlloc>::DeallocateIfOwned(void* pointer)
{
    OwnedBlock block;
    // The common block first, with the checks of ReadOwnHeader that its header already settles:
    // 16-byte alignment, a pad of 4 (the raw block then starts 16 bytes before the block, on a
    // multiple of 16, since the block is on one) and this heap's identifier; then the raw layer's
    // address check and size as for any block.
    if ((reinterpret_cast<uintptr_t>(pointer) & 15) == 0 && LLAlloc::InRange(pointer))
    {
        const unsigned char* bytes = LLAlloc::Opaque(pointer);
        uint64_t words[2];
        std::memcpy(words, bytes - 16, 16);
        if ((words[0] & 0x1FFFFFFFFull) == 0x100000004ull && (words[1] >> 32) == m_IdentifierAndTag16)
        {
            block.size = static_cast<size_t>(((words[0] >> 32) | (words[1] << 32)) >> 1);
            block.raw = const_cast<unsigned char*>(bytes) - 16;
            if (!LLAlloc::OwnsAtAlignedAddress(block.raw) ||
                LLAlloc::GetSize(block.raw) - kFraming16 < block.size || LLAlloc::GetSize(block.raw) < kFraming16)
                return false;
            BlockHeader::ClearTag(pointer);
            CountOut(block.size, BlockHeader::Overhead(16));
            LLAlloc::Free(block.raw);
            return true;
        }
    }
    if (!ReadOwnHeader(pointer, block))
        return false;
    // A freed block no longer reads as one, even before its memory is handed out again.
    BlockHeader::ClearTag(pointer);
    CountOut(block.size, BlockHeader::Overhead(block.alignment));
    LLAlloc::Free(block.raw);
    return true;
}

template <class LLAlloc>
inline size_t MirelDefaultAllocator<LLAlloc>::BlockSize(const void* block) const
{
    return BlockHeader::GetSize(block);
}

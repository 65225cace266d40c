/*
 * Serves temporary memory as a stack whose blocks are linked from the top downwards through the
 * headers in front of them. Allocate pushes a block, in the fixed block if it fits and in a heap
 * room otherwise; Release pops it, or only marks it while something lies above. Frees from other
 * threads wait in a small locked queue, which the owner empties before it allocates, frees or
 * resizes. Apart from that queue the state has no lock, so the other operations that change the
 * stack belong to the owning thread.
 */
#include "Runtime/Utilities/StackAllocator.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LowLevelAllocator.h"
#include "Runtime/Utilities/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
inline uintptr_t RoundUp(uintptr_t value, size_t alignment)
{
    // Works only for a power-of-two alignment, since the mask clears the low bits: 100 with
    // alignment 16 gives 115, then 112.
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}
} // namespace

// The header sits right below each block, so a block may never be aligned less than the header
// itself; callers asking for 1, 2 or 4 bytes get the header's alignment.
size_t StackAllocator::EffectiveAlignment(int alignment)
{
    return std::max(static_cast<size_t>(alignment > 0 ? alignment : 1), alignof(Header));
}

// If the fixed block cannot be had, its size is recorded as 0, so no address counts as inside it
// and each request goes to the heap.
StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize))),
      m_BlockSize(m_Block != nullptr ? blockSize : 0), m_Top(nullptr), m_RemoteCount(0), m_RemoteFrees()
{
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    // The queue goes first, while the headers it points at still exist; the loop below gives
    // overflow rooms back to the heap.
    DrainRemoteFrees();
    while (m_Top != nullptr)
        Release(m_Top);
    LowLevelAllocator::Free(m_Block);
}

bool StackAllocator::FreeFromOtherThread(void* block)
{
    Mutex::AutoLock lock(m_RemoteMutex);
    int count = m_RemoteCount.load(std::memory_order_relaxed);
    if (count >= kMaxRemoteFrees)
        return false;
    m_RemoteFrees[count] = block;
    // The release store pairs with the acquire load in DrainRemoteFrees, which looks at the count
    // before it takes the lock.
    m_RemoteCount.store(count + 1, std::memory_order_release);
    return true;
}

void StackAllocator::DrainRemoteFrees()
{
    // Keeps the usual case free of the lock. A block queued just after this check waits for the
    // next drain.
    if (m_RemoteCount.load(std::memory_order_acquire) == 0)
        return;
    void* pending[kMaxRemoteFrees];
    int count;
    {
        // The entries are copied out so that the lock is not held while Release walks the stack or
        // frees heap rooms. The count is read again because more blocks may have arrived since the
        // check.
        Mutex::AutoLock lock(m_RemoteMutex);
        count = m_RemoteCount.load(std::memory_order_relaxed);
        std::copy(m_RemoteFrees, m_RemoteFrees + count, pending);
        m_RemoteCount.store(0, std::memory_order_relaxed);
    }
    for (int i = 0; i < count; ++i)
        Release(pending[i]);
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    DrainRemoteFrees();
    size_t align = EffectiveAlignment(alignment);
    // The next block starts after the top's requested size, rounded up. With alignment 16, an
    // empty stack and a fixed block at 0x1000, a request for 100 bytes has a header area of 32 and
    // a total of 144: the payload is at 0x1020 and ends at 0x1084, so the next room starts at
    // 0x1090.
    uintptr_t end = m_Top != nullptr ? reinterpret_cast<uintptr_t>(m_Top) + (HeaderOf(m_Top)->sizeWord >> 1)
                                     : reinterpret_cast<uintptr_t>(m_Block);
    uintptr_t start = RoundUp(end, align);
    size_t headerArea = HeaderArea(align);
    // Keeps the sum and the rounding below from wrapping round to a small total.
    if (size > SIZE_MAX - headerArea - align)
        return nullptr;
    size_t total = RoundUp(size + headerArea, align);

    uintptr_t blockStart = reinterpret_cast<uintptr_t>(m_Block);
    uintptr_t blockEnd = blockStart + m_BlockSize;
    void* room;
    // The start is checked before the subtraction, which would otherwise wrap. The comparison with
    // total is strict so that even a zero-size payload has its address inside the fixed block; at
    // the very end, Release would take it for an overflow block and free its room.
    if (start >= blockStart && start < blockEnd && total < blockEnd - start)
    {
        room = reinterpret_cast<void*>(start);
    }
    else
    {
        // Quiet: the memory manager reports a failure once, for the caller's label and options.
        room = AllocateMemory(total, alignment, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", 64);
        if (room == nullptr)
            return nullptr;
    }
    void* block = static_cast<char*>(room) + headerArea;
    Header* header = HeaderOf(block);
    // The low bit is left clear for the freed mark: 100 bytes are stored as 200, and as 201 once
    // freed below the top.
    header->sizeWord = size * 2;
    header->previous = m_Top;
    header->room = room;
    m_Top = block;
    CountIn(size, kHeaderBytes);
    return block;
}

void StackAllocator::Release(void* block)
{
    Header* header = HeaderOf(block);
    // A marked block has already been counted out, so the totals are reduced just once.
    if ((header->sizeWord & 1) == 0)
    {
        CountOut(header->sizeWord >> 1, kHeaderBytes);
    }
    // With A, B and C stacked in that order, freeing B only marks it; freeing C then pops C and B
    // and stops at A, which is live.
    if (block != m_Top)
    {
        header->sizeWord |= 1;
        return;
    }
    // Release the top, then every block below it that was already freed.
    while (m_Top != nullptr)
    {
        Header* top = HeaderOf(m_Top);
        // Read before the room is freed, because the header lies inside that room.
        void* previous = top->previous;
        if (!InFixedBlock(m_Top))
            FreeMemory(top->room, kMemTempOverflow);
        m_Top = previous;
        if (m_Top == nullptr || (HeaderOf(m_Top)->sizeWord & 1) == 0)
            break;
    }
}

void StackAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    DrainRemoteFrees();
    Release(block);
}

// Inside the fixed block any address matches, live or not, as long as the stack is not empty. For
// overflow blocks only the exact payload address matches, and the walk ends at the first block
// that lies in the fixed block.
bool StackAllocator::Contains(const void* pointer)
{
    if (m_Top == nullptr)
        return false;
    if (InFixedBlock(pointer))
        return true;
    for (void* block = m_Top; block != nullptr && !InFixedBlock(block); block = HeaderOf(block)->previous)
        if (block == pointer)
            return true;
    return false;
}

size_t StackAllocator::BlockSize(const void* block) const
{
    return HeaderOf(block)->sizeWord >> 1;
}

void* StackAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    DrainRemoteFrees();
    size_t align = EffectiveAlignment(alignment);
    Header* header = HeaderOf(block);
    size_t oldSize = header->sizeWord >> 1;
    uintptr_t address = reinterpret_cast<uintptr_t>(block);

    if (InFixedBlock(block))
    {
        // In place when the block keeps its alignment and either shrinks or is the top with room above.
        uintptr_t topEnd = reinterpret_cast<uintptr_t>(m_Top) + (HeaderOf(m_Top)->sizeWord >> 1);
        // Signed, because rounding the top's end up can pass the end of the fixed block. With a
        // top block of 100 bytes and 50 bytes above it, sizes up to 149 stay in place.
        intptr_t roomAbove = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize) -
                             static_cast<intptr_t>(RoundUp(topEnd, align));
        bool aligned = (address & (align - 1)) == 0;
        if (aligned && (block == m_Top || size <= oldSize) && roomAbove >= 0 &&
            size < static_cast<size_t>(roomAbove) + oldSize)
        {
            header->sizeWord = size * 2 + (header->sizeWord & 1);
            CountOut(oldSize, kHeaderBytes);
            CountIn(size, kHeaderBytes);
            return block;
        }
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        // The old block is freed only after the copy, and stays untouched if Allocate fails. It
        // now lies below the new one, so its space comes back only when the new one is released.
        std::memcpy(moved, block, std::min(oldSize, size));
        Deallocate(block);
        return moved;
    }

    // An overflow block: its room is a heap block that can be reallocated as a whole.
    size_t headerArea = HeaderArea(align);
    if (size > SIZE_MAX - headerArea - align)
        return nullptr;
    size_t oldHeaderArea = static_cast<size_t>(static_cast<char*>(block) - static_cast<char*>(header->room));
    if (oldHeaderArea != headerArea)
    {
        // A different alignment moves the header: take a new block instead.
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        std::memcpy(moved, block, std::min(oldSize, size));
        Deallocate(block);
        return moved;
    }
    size_t total = RoundUp(size + headerArea, align);
    // The header area is unchanged, so the payload keeps its offset in the room, and the header's
    // link to the block below is carried along with the contents.
    void* room = ReallocateMemory(header->room, total, alignment, kMemTempOverflow,
                                  kAllocateOptionReturnNullIfOutOfMemory, "", 108);
    if (room == nullptr)
        return nullptr;
    void* moved = static_cast<char*>(room) + headerArea;
    Header* movedHeader = HeaderOf(moved);
    movedHeader->sizeWord = size * 2;
    movedHeader->room = room;
    if (block == m_Top)
    {
        m_Top = moved;
    }
    else
    {
        // Links only point downwards, so the block above has to be found by walking from the top;
        // its link would otherwise still name the old address.
        void* above = m_Top;
        while (above != nullptr && HeaderOf(above)->previous != block)
            above = HeaderOf(above)->previous;
        if (above != nullptr)
            HeaderOf(above)->previous = moved;
        else
            DebugLogMessage("Allocation no found in temp allocation list", 0, "", __LINE__, kLogModeFatal, 0, 0);
    }
    CountOut(oldSize, kHeaderBytes);
    CountIn(size, kHeaderBytes);
    return moved;
}

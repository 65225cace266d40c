/*
 * Hands out memory by moving a cursor through a linked list of blocks, adding a block when the
 * current one is too full. Single allocations are not returned; Release frees the whole chain and
 * ends the life of every pointer handed out. Reserve sizes the first block and so matters only
 * before the first allocation.
 */
#include "Runtime/Animation/motivar/ChainedAllocator.h"

#include <algorithm>

#include "Runtime/Utilities/MemoryManager.h"

namespace motivar
{
namespace memory
{
ChainedAllocator::BlockHeader* ChainedAllocator::MakeBlock(size_t capacity)
{
    // Header, then up to 15 bytes lost to aligning the usable start to 16. Sizes can come from
    // files, so an impossible request gives null instead of stopping the program.
    const size_t overhead = sizeof(BlockHeader) + 15;
    if (capacity > SIZE_MAX - overhead)
        return nullptr;
    void* raw = AllocateMemory(capacity + overhead, 16, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!raw)
        return nullptr;
    BlockHeader* block = static_cast<BlockHeader*>(raw);
    block->next = nullptr;
    block->start = static_cast<char*>(AlignPtr(static_cast<char*>(raw) + sizeof(BlockHeader), 16));
    block->capacity = capacity;
    return block;
}

bool ChainedAllocator::Reserve(size_t size)
{
    if (m_FirstBlock)
        return true;
    BlockHeader* block = MakeBlock(std::max<size_t>(m_MinimumBlockCapacity, size));
    if (!block)
        return false;
    m_FirstBlock = m_CurrentBlock = block;
    m_Cursor = block->start;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    // Only powers of two up to 16 are accepted, as block starts are aligned to no more than that.
    if (alignment == 0 || alignment > 16 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (!m_FirstBlock && !Reserve(m_MinimumBlockCapacity))
        return nullptr;
    const size_t used = size_t(m_Cursor - m_CurrentBlock->start);
    const size_t left = m_CurrentBlock->capacity - used;
    // Counts the worst padding: 8 bytes aligned to 8 need 15 left. The unused tail of the old
    // block is abandoned.
    if (size > SIZE_MAX - alignment || size + alignment - 1 > left)
    {
        // The new start is already aligned to 16, so size alone is enough capacity.
        BlockHeader* block = MakeBlock(std::max<size_t>(m_MinimumBlockCapacity, size));
        if (!block)
            return nullptr;
        m_CurrentBlock->next = block;
        m_CurrentBlock = block;
        m_Cursor = block->start;
    }
    char* result = static_cast<char*>(AlignPtr(m_Cursor, alignment));
    m_Cursor = result + size;
    return result;
}

void ChainedAllocator::Release()
{
    for (BlockHeader* block = m_FirstBlock; block;)
    {
        // Must be read before the block that holds it is freed.
        BlockHeader* next = block->next;
        FreeMemory(block, kMemAnimation);
        block = next;
    }
    m_FirstBlock = m_CurrentBlock = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const BlockHeader* block = m_FirstBlock; block; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::GetBlockCapacity(size_t index) const
{
    const BlockHeader* block = m_FirstBlock;
    for (; block && index; --index)
        block = block->next;
    // An index past the last block gives 0.
    return block ? block->capacity : 0;
}
} // namespace memory
} // namespace motivar

// motivar::memory::ChainedAllocator: bump allocation from a chain of heap blocks of at least a
// minimum capacity; single blocks are never given back, only the whole chain at once. Each
// AnimationClip embeds one for its runtime clip constant.
#pragma once

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace memory
{
class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(uint32_t minimumBlockCapacity) : m_MinimumBlockCapacity(minimumBlockCapacity) {}
    ~ChainedAllocator() { Release(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // Alignments above 16 are refused (null): a block's usable start is only 16-aligned.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

    // Makes the first block with room for size bytes when there is none yet; false when the block
    // cannot be obtained.
    bool Reserve(size_t size);
    // Frees every block; the next Allocate starts a new chain.
    void Release();

    uint32_t GetMinimumBlockCapacity() const { return m_MinimumBlockCapacity; }
    void SetMinimumBlockCapacity(uint32_t capacity) { m_MinimumBlockCapacity = capacity; }
    // Blocks of the chain in order and their capacities, for accounting and tests.
    size_t GetBlockCount() const;
    size_t GetBlockCapacity(size_t index) const;

private:
    struct BlockHeader
    {
        BlockHeader* next;   // null at the end of the chain
        char* start;         // usable space, 16-aligned
        size_t capacity;     // bytes of usable space
    };
    // One heap block of the capacity after a header, or null (the allocator is then unchanged).
    BlockHeader* MakeBlock(size_t capacity);

    BlockHeader* m_FirstBlock = nullptr;
    BlockHeader* m_CurrentBlock = nullptr;
    char* m_Cursor = nullptr;
    uint32_t m_MinimumBlockCapacity;
};
} // namespace memory
} // namespace motivar

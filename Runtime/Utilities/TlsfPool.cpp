#include "Runtime/Utilities/TlsfPool.h"

#include <cstdio>
#include <cstring>

namespace
{
// 32 second-level classes per first-level class.
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
constexpr int kAlignSizeLog2 = 3;
// Below kSmallBlockSize every list holds one size (a multiple of 8); above, the first level is
// the power of two and the second level splits it in 32.
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;
constexpr int kFlIndexMax = 30;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;

constexpr size_t kBlockFreeBit = 1;
constexpr size_t kBlockPrevFreeBit = 2;

// A block's header. Only `size` belongs to the block itself while it is used: `prevPhysical`
// is the last word of the previous block's payload (meaningful only while that block is free),
// and the free-list links overlap this block's payload.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

struct Control
{
    // Ends every free list; its links point at itself.
    BlockHeader nullBlock;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);

static_assert(sizeof(void*) == 8, "the layout below is computed for 64-bit pointers");
static_assert(sizeof(BlockHeader) == 32, "block header: four pointer-sized words");
static_assert(kBlockStartOffset == 16, "payload starts after the previous-block word and the size");
static_assert(kTlsfBlockOverhead == sizeof(size_t), "a used block costs its size word");
// The smallest block holds the two free-list links and the next block's previous-block word.
static_assert(kTlsfBlockSizeMin == sizeof(BlockHeader) - sizeof(BlockHeader*), "minimum block");
static_assert(kTlsfAlignSize == (size_t(1) << kAlignSizeLog2), "alignment");
static_assert(kTlsfBlockSizeMax == (size_t(1) << kFlIndexMax), "largest block");
static_assert(kFlIndexCount == 23, "first-level classes for 8-byte granularity");
static_assert(sizeof(Control) == 6016, "control structure size");
static_assert(kTlsfPoolOverhead == sizeof(Control) + 2 * kTlsfBlockOverhead, "pool overhead");
static_assert(kSlIndexCount <= 32 && kFlIndexCount <= 32, "bitmaps are 32-bit");

inline int FindLowestBit(uint32_t word) { return __builtin_ctz(word); }
inline int FindHighestBit(size_t word) { return 63 - __builtin_clzll(word); }

inline size_t BlockSize(const BlockHeader* block) { return block->size & ~(kBlockFreeBit | kBlockPrevFreeBit); }
inline void BlockSetSize(BlockHeader* block, size_t size)
{
    block->size = size | (block->size & (kBlockFreeBit | kBlockPrevFreeBit));
}
inline bool BlockIsLast(const BlockHeader* block) { return BlockSize(block) == 0; }
inline bool BlockIsFree(const BlockHeader* block) { return (block->size & kBlockFreeBit) != 0; }
inline void BlockSetFree(BlockHeader* block) { block->size |= kBlockFreeBit; }
inline void BlockSetUsed(BlockHeader* block) { block->size &= ~kBlockFreeBit; }
inline bool BlockIsPrevFree(const BlockHeader* block) { return (block->size & kBlockPrevFreeBit) != 0; }
inline void BlockSetPrevFree(BlockHeader* block) { block->size |= kBlockPrevFreeBit; }
inline void BlockSetPrevUsed(BlockHeader* block) { block->size &= ~kBlockPrevFreeBit; }

inline BlockHeader* BlockFromPayload(const void* payload)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(payload)) - kBlockStartOffset);
}
inline void* BlockToPayload(const BlockHeader* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block) + kBlockStartOffset);
}
inline BlockHeader* OffsetToBlock(const void* at, ptrdiff_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(at)) + offset);
}

// The next block's header starts one word before the end of this block's payload.
inline BlockHeader* BlockNext(const BlockHeader* block)
{
    return OffsetToBlock(BlockToPayload(block), ptrdiff_t(BlockSize(block) - kTlsfBlockOverhead));
}
inline BlockHeader* BlockLinkNext(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    next->prevPhysical = block;
    return next;
}
inline void BlockMarkAsFree(BlockHeader* block)
{
    BlockHeader* next = BlockLinkNext(block);
    BlockSetPrevFree(next);
    BlockSetFree(block);
}
inline void BlockMarkAsUsed(BlockHeader* block)
{
    BlockSetPrevUsed(BlockNext(block));
    BlockSetUsed(block);
}

inline size_t AlignUp(size_t x) { return (x + (kTlsfAlignSize - 1)) & ~(kTlsfAlignSize - 1); }
inline size_t AlignDown(size_t x) { return x & ~(kTlsfAlignSize - 1); }

// 0 means "no block": a zero request, or one the largest class cannot hold.
inline size_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= kTlsfBlockSizeMax)
        return 0;
    size_t aligned = AlignUp(size);
    return aligned < kTlsfBlockSizeMin ? kTlsfBlockSizeMin : aligned;
}

inline void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = int(size / (kSmallBlockSize / kSlIndexCount));
    }
    else
    {
        int high = FindHighestBit(size);
        *sl = int(size >> (high - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
        *fl = high - (kFlIndexShift - 1);
    }
}

// Rounds the request up to the next class boundary so that any block of the class found fits.
inline void MappingSearch(size_t size, int* fl, int* sl)
{
    if (size >= (size_t(1) << kSlIndexCountLog2))
        size += (size_t(1) << (FindHighestBit(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    // A request rounded up past the largest class has no list to come from.
    if (fl >= kFlIndexCount)
        return nullptr;
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = FindLowestBit(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = FindLowestBit(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->nullBlock)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->nullBlock;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= 1u << fl;
    control->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

// A split leaves a remainder only if it can hold a minimum block plus its size word.
inline bool BlockCanSplit(const BlockHeader* block, size_t size)
{
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

// Cuts `block` to `size`; the remainder becomes a free block (not yet in any list).
BlockHeader* BlockSplit(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPayload(block), ptrdiff_t(size - kTlsfBlockOverhead));
    const size_t remainSize = BlockSize(block) - (size + kTlsfBlockOverhead);
    remaining->size = 0;
    BlockSetSize(remaining, remainSize);
    BlockSetSize(block, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

// `next` follows `prev` physically; the merged block keeps `prev`'s header.
BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block)
{
    prev->size += BlockSize(block) + kTlsfBlockOverhead;
    BlockLinkNext(prev);
    return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* block)
{
    if (BlockIsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhysical;
        BlockRemove(control, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

BlockHeader* BlockMergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    if (BlockIsFree(next))
    {
        BlockRemove(control, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

// Gives the tail of a free block back to the lists.
void BlockTrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockLinkNext(block);
        BlockSetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

// Gives the tail of a used block back, merged with a free block after it.
void BlockTrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    BlockTrimFree(control, block, size);
    BlockMarkAsUsed(block);
    return BlockToPayload(block);
}

void DefaultWalker(void* payload, size_t size, int used, void*)
{
    std::printf("\t%p %s size: %x (%p)\n", payload, used ? "used" : "free", unsigned(size),
                static_cast<void*>(BlockFromPayload(payload)));
}

BlockHeader* FirstBlock(Control* control)
{
    return OffsetToBlock(control, ptrdiff_t(sizeof(Control)) - ptrdiff_t(sizeof(BlockHeader*)));
}
} // namespace

TlsfPool TlsfCreate(void* memory, size_t bytes)
{
    if (memory == nullptr || (reinterpret_cast<uintptr_t>(memory) % kTlsfAlignSize) != 0)
    {
        std::printf("tlsf_create: Memory must be aligned to %u bytes.\n", unsigned(kTlsfAlignSize));
        return nullptr;
    }
    if (bytes < kTlsfPoolBytesMin || bytes > kTlsfPoolBytesMax)
    {
        std::printf("tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(kTlsfPoolBytesMin),
                    unsigned(kTlsfPoolBytesMax));
        return nullptr;
    }
    const size_t usable = AlignDown(bytes - kTlsfPoolOverhead);

    Control* control = static_cast<Control*>(memory);
    control->nullBlock.prevPhysical = nullptr;
    control->nullBlock.size = 0;
    control->nullBlock.nextFree = &control->nullBlock;
    control->nullBlock.prevFree = &control->nullBlock;
    control->flBitmap = 0;
    for (int fl = 0; fl < kFlIndexCount; ++fl)
    {
        control->slBitmap[fl] = 0;
        for (int sl = 0; sl < kSlIndexCount; ++sl)
            control->blocks[fl][sl] = &control->nullBlock;
    }

    // The first block's previous-block word overlaps the control's last word; it is never read,
    // since the first block has no previous block and its previous-free bit stays clear.
    BlockHeader* block = FirstBlock(control);
    block->size = usable | kBlockFreeBit;
    BlockInsert(control, block);

    BlockHeader* sentinel = BlockLinkNext(block);
    sentinel->size = 0;
    BlockSetUsed(sentinel);
    BlockSetPrevFree(sentinel);
    return control;
}

void TlsfDestroy(TlsfPool)
{
}

void* TlsfAllocate(TlsfPool pool, size_t size)
{
    Control* control = static_cast<Control*>(pool);
    const size_t adjusted = AdjustRequestSize(size);
    if (!adjusted)
        return nullptr;
    int fl, sl;
    MappingSearch(adjusted, &fl, &sl);
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    if (!block || block == &control->nullBlock)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return BlockPrepareUsed(control, block, adjusted);
}

void TlsfFree(TlsfPool pool, void* payload)
{
    if (!payload)
        return;
    Control* control = static_cast<Control*>(pool);
    BlockHeader* block = BlockFromPayload(payload);
    if (BlockIsFree(block))
    {
        // Freeing twice would link the block into its list a second time and corrupt the pool.
        std::printf("tlsf_free: block %p is already free.\n", payload);
        return;
    }
    BlockMarkAsFree(block);
    block = BlockMergePrev(control, block);
    block = BlockMergeNext(control, block);
    BlockInsert(control, block);
}

void* TlsfReallocate(TlsfPool pool, void* payload, size_t size)
{
    Control* control = static_cast<Control*>(pool);
    if (payload && size == 0)
    {
        TlsfFree(pool, payload);
        return nullptr;
    }
    if (!payload)
        return TlsfAllocate(pool, size);

    const size_t adjusted = AdjustRequestSize(size);
    // Too large for any block: the old block stays as it is (trimming it to "size 0" would turn
    // it into a second sentinel).
    if (!adjusted)
        return nullptr;

    BlockHeader* block = BlockFromPayload(payload);
    BlockHeader* next = BlockNext(block);
    const size_t currentSize = BlockSize(block);
    const size_t combined = currentSize + BlockSize(next) + kTlsfBlockOverhead;

    if (adjusted > currentSize && (!BlockIsFree(next) || adjusted > combined))
    {
        void* moved = TlsfAllocate(pool, size);
        if (moved)
        {
            std::memcpy(moved, payload, currentSize < size ? currentSize : size);
            TlsfFree(pool, payload);
        }
        return moved;
    }

    if (adjusted > currentSize)
    {
        BlockMergeNext(control, block);
        BlockMarkAsUsed(block);
    }
    BlockTrimUsed(control, block, adjusted);
    return payload;
}

void TlsfWalkPool(TlsfPool pool, TlsfWalker walker, void* user)
{
    if (!walker)
        walker = DefaultWalker;
    BlockHeader* block = FirstBlock(static_cast<Control*>(pool));
    while (block && !BlockIsLast(block))
    {
        walker(BlockToPayload(block), BlockSize(block), !BlockIsFree(block), user);
        block = BlockNext(block);
    }
}

int TlsfCheckPool(TlsfPool pool)
{
    Control* control = static_cast<Control*>(pool);
    int failed = 0;
    auto insist = [&failed](bool condition) {
        if (!condition)
            --failed;
    };

    size_t freeBlocksInLists = 0;
    for (int fl = 0; fl < kFlIndexCount; ++fl)
    {
        for (int sl = 0; sl < kSlIndexCount; ++sl)
        {
            const bool flBit = (control->flBitmap & (1u << fl)) != 0;
            const bool slBit = (control->slBitmap[fl] & (1u << sl)) != 0;
            BlockHeader* block = control->blocks[fl][sl];

            // First-level bit set exactly when some second-level bit of the class is.
            insist(flBit == (control->slBitmap[fl] != 0));
            // Second-level bit set exactly when the list is not empty.
            insist(slBit == (block != &control->nullBlock));

            while (block != &control->nullBlock)
            {
                ++freeBlocksInLists;
                insist(BlockIsFree(block));
                insist(!BlockIsPrevFree(block)); // a free neighbour before it would have merged
                insist(!BlockIsFree(BlockNext(block))); // nor one after it
                insist(BlockIsPrevFree(BlockNext(block)));
                insist(BlockSize(block) >= kTlsfBlockSizeMin);
                int blockFl, blockSl;
                MappingInsert(BlockSize(block), &blockFl, &blockSl);
                insist(blockFl == fl && blockSl == sl);
                block = block->nextFree;
            }
        }
    }

    // Walk every block: each previous-free bit matches the block before it, a free block's
    // successor points back at it, and every free block is in some list.
    size_t freeBlocksWalked = 0;
    bool previousFree = false;
    BlockHeader* previous = nullptr;
    for (BlockHeader* block = FirstBlock(control);; block = BlockNext(block))
    {
        insist(BlockIsPrevFree(block) == previousFree);
        if (previousFree)
            insist(block->prevPhysical == previous);
        if (BlockIsLast(block))
        {
            insist(!BlockIsFree(block));
            break;
        }
        if (BlockIsFree(block))
            ++freeBlocksWalked;
        previousFree = BlockIsFree(block);
        previous = block;
    }
    insist(freeBlocksWalked == freeBlocksInLists);
    return failed;
}

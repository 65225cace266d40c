/*
 * Resizes and measures blocks through the raw layer, picking between its realloc and a manual move
 * by the alignment requested.
 */
#include "Runtime/Utilities/IphoneNewLabelAllocator.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

#include <algorithm>
#include <cstring>

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() {}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (alignment > 16)
    {
        // The raw layer's realloc keeps 16-byte alignment only: move the block by hand.
        void* moved = Allocate(size, alignment);
        // The old block is still allocated and unchanged, so the caller keeps it on failure.
        if (moved == nullptr)
            return nullptr;
        // Copying the smaller size keeps a shrink inside the new block and a growth inside the old
        // one.
        std::memcpy(moved, block, std::min(size, CLibraryBlockSize(block)));
        Deallocate(block);
        return moved;
    }
    return LowLevelAllocator::Realloc(block, size);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* block) const
{
    return CLibraryBlockSize(block);
}

size_t IphoneNewLabelAllocator::CLibraryBlockSize(const void* block)
{
    return block == nullptr ? 0 : LowLevelAllocator::UsableSize(block);
}

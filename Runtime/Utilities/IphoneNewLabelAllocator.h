// The "IOS new_delete" allocator behind the global operator new: plain blocks of the raw layer,
// with no header and no statistics. The raw layer answers ownership from its own memory range and
// the block's prefix, so every thread's operator new and delete run without a shared structure.
#pragma once

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LowLevelAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    // Alignments above 16 bytes are honoured (over-aligned operator new).
    void* Allocate(size_t size, int alignment) override
    {
        return LowLevelAllocator::MallocAligned(size, static_cast<size_t>(alignment));
    }
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override { LowLevelAllocator::Free(block); }
    // True exactly for the start of a live block of the raw layer. The raw layer's blocks that
    // other allocators take for themselves are never handed to callers, so for the addresses
    // callers free this is the start of a live block of this allocator.
    bool Contains(const void* pointer) override { return LowLevelAllocator::Owns(pointer); }
    // The size the block can hold (at least the requested size).
    size_t BlockSize(const void* block) const override;
    static size_t CLibraryBlockSize(const void* block);
};

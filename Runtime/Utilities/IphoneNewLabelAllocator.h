// The "IOS new_delete" allocator behind the global operator new: blocks straight from the C library.
// The C library cannot say whether an address is one of its blocks, so the allocator keeps an
// address bitmap of the blocks it handed out to answer Contains; the bitmap takes no lock, since
// every thread's operator new comes here. It keeps no statistics.
#pragma once

#include "Runtime/Utilities/AtomicAddressBitmap.h"
#include "Runtime/Utilities/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override;

    // Alignments above the C library's 16 bytes are honoured (over-aligned operator new).
    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    // True exactly for the start of a live block of this allocator.
    bool Contains(const void* pointer) override;
    // The C library's size of the block (at least the requested size).
    size_t BlockSize(const void* block) const override;
    static size_t CLibraryBlockSize(const void* block);

private:
    AtomicAddressBitmap m_Bitmap;
};

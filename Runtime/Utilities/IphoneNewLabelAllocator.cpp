#include "Runtime/Utilities/IphoneNewLabelAllocator.h"

#include "Runtime/Utilities/LowLevelAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
void* CAllocate(size_t size, size_t alignment)
{
    if (size > LowLevelAllocator::kLargestRequest)
        return nullptr;
    if (alignment <= 16)
        return std::malloc(size);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0)
        return nullptr;
    return block;
}
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() {}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* block = CAllocate(size, static_cast<size_t>(alignment));
    if (block == nullptr)
        return nullptr;
    if (!m_Bitmap.Set(block))
    {
        std::free(block);
        return nullptr;
    }
    return block;
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (alignment > 16)
    {
        // realloc keeps only the C library's alignment: move the block by hand.
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        std::memcpy(moved, block, std::min(size, CLibraryBlockSize(block)));
        Deallocate(block);
        return moved;
    }
    if (size > LowLevelAllocator::kLargestRequest)
        return nullptr;
    size = size == 0 ? 1 : size; // realloc to 0 would free the block
    // Cleared before the realloc: once the C library has the block back, another thread may be
    // handed the same address and set its bit.
    m_Bitmap.Clear(block);
    void* moved = std::realloc(block, size);
    if (moved == nullptr)
    {
        m_Bitmap.Set(block);
        return nullptr;
    }
    if (!m_Bitmap.Set(moved))
    {
        std::free(moved);
        return nullptr;
    }
    return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    m_Bitmap.Clear(block);
    std::free(block);
}

bool IphoneNewLabelAllocator::Contains(const void* pointer)
{
    return m_Bitmap.Test(pointer);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* block) const
{
    return CLibraryBlockSize(block);
}

size_t IphoneNewLabelAllocator::CLibraryBlockSize(const void* block)
{
    return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

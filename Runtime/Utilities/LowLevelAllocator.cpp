#include "Runtime/Utilities/LowLevelAllocator.h"

#include <cstdint>
#include <cstdlib>

static_assert(LowLevelAllocator::kPrefixBytes >= sizeof(size_t) && LowLevelAllocator::kPrefixBytes % 16 == 0,
              "the prefix keeps the C library's 16-byte alignment and holds a size");

void* LowLevelAllocator::Malloc(size_t size)
{
    if (size > kLargestRequest)
        return nullptr;
    void* raw = std::malloc(size + kPrefixBytes);
    if (raw == nullptr)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kPrefixBytes;
}

void* LowLevelAllocator::Realloc(void* block, size_t size)
{
    if (block == nullptr)
        return Malloc(size);
    if (size > kLargestRequest)
        return nullptr;
    void* raw = std::realloc(static_cast<char*>(block) - kPrefixBytes, size + kPrefixBytes);
    if (raw == nullptr)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kPrefixBytes;
}

void LowLevelAllocator::Free(void* block)
{
    if (block != nullptr)
        std::free(static_cast<char*>(block) - kPrefixBytes);
}

void* LowLevelAllocator::Calloc(size_t count, size_t elementSize)
{
    if (elementSize != 0 && count > kLargestRequest / elementSize)
        return nullptr;
    size_t size = count * elementSize;
    void* raw = std::calloc(1, size + kPrefixBytes);
    if (raw == nullptr)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kPrefixBytes;
}

size_t LowLevelAllocator::GetSize(const void* block)
{
    return *reinterpret_cast<const size_t*>(static_cast<const char*>(block) - kPrefixBytes);
}

#include "Runtime/Animation/motivar/MirelMotivarAllocator.h"

#include <cstring>

#include "Runtime/Utilities/MemoryManager.h"

// The raw block's address is kept in the word just before the aligned result, so any alignment
// works over a manager that aligns to 16.
void* MirelMotivarAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < alignof(void*))
        alignment = alignof(void*);
    char* raw = static_cast<char*>(
        GetMemoryManager().Allocate(size + alignment + sizeof(void*) - 1, int(alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (!raw)
        return nullptr;
    char* result = static_cast<char*>(AlignPtr(raw + sizeof(void*), alignment));
    std::memcpy(result - sizeof(void*), &raw, sizeof(void*));
    return result;
}

void MirelMotivarAllocator::Deallocate(void* pointer)
{
    if (!pointer)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(pointer) - sizeof(void*), sizeof(void*));
    GetMemoryManager().Deallocate(raw, m_Label);
}

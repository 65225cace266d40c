// motivar::memory::InPlaceAllocator: bump allocation inside one buffer that someone else owns;
// used to rebuild records over an existing memory block.
#pragma once

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace memory
{
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, uint32_t size)
        : m_Cursor(static_cast<char*>(buffer)), m_Buffer(static_cast<char*>(buffer)), m_Size(size) {}

    // Null when the request does not fit in what is left; the cursor is then unchanged.
    void* Allocate(size_t size, size_t alignment) override
    {
        char* result = static_cast<char*>(AlignPtr(m_Cursor, alignment));
        const size_t offset = size_t(result - m_Buffer);
        if (offset > m_Size || size > m_Size - offset)
            return nullptr;
        m_Cursor = result + size;
        return result;
    }
    void Deallocate(void*) override {}

private:
    char* m_Cursor;
    char* m_Buffer;
    uint32_t m_Size;
};
} // namespace memory
} // namespace motivar

#include "Runtime/Serialize/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    // The block reader range-checks first; clamp all the same so that a caller's slip cannot read
    // past the array.
    size_t available = position < m_Size ? m_Size - position : 0;
    size_t copied = std::min(size, available);
    if (copied)
        std::memcpy(destination, m_Data + position, copied);
    if (copied < size)
        std::memset(static_cast<uint8_t*>(destination) + copied, 0, size - copied);
}

void MemoryCacheReader::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    size_t offset = block * kBlockSize;
    if (offset >= m_Size)
    {
        *start = *end = nullptr;
        return;
    }
    *start = const_cast<uint8_t*>(m_Data + offset);
    *end = *start + std::min<size_t>(kBlockSize, m_Size - offset);
}

/*
 * Backs block-wise writes with a byte array that grows to whole blocks as they are locked, until
 * completion cuts it to the final size.
 */
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <algorithm>

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Bytes.resize(size);
    m_Bytes.shrink_to_fit();
    return true;
}

void MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    size_t needed = kBlockSize * (block + 1);
    if (m_Bytes.size() < needed)
    {
        // Doubling keeps a long write linear.
        if (m_Bytes.capacity() < needed)
            m_Bytes.reserve(std::max(needed, m_Bytes.capacity() * 2));
        // Growth can move the array, invalidating pointers from earlier locks.
        m_Bytes.resize(needed);
    }
    *start = m_Bytes.data() + kBlockSize * block;
    *end = *start + kBlockSize;
}

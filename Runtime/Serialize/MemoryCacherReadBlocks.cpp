/*
 * Presents separate memory blocks as one stream: locking hands out a block in place, and direct
 * reads copy across block boundaries by locking one block after another.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, size_t totalLength, size_t blockSize)
    : m_Length(totalLength), m_BlockSize(blockSize)
{
    // Rounds up so that a partly filled last block counts: 1000 bytes in 256-byte blocks give 1255
    // / 256 = 4.
    size_t count = blockSize ? (totalLength + blockSize - 1) / blockSize : 0;
    m_Blocks.assign(blocks, blocks + count);
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    if (block >= m_Blocks.size())
    {
        *start = *end = nullptr;
        return;
    }
    *start = m_Blocks[block];
    *end = *start + std::min(m_BlockSize, m_Length - block * m_BlockSize);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (size > 0)
    {
        size_t block = position / m_BlockSize;
        uint8_t* start;
        uint8_t* end;
        LockCacheBlock(block, &start, &end);
        if (!start)
        {
            std::memset(out, 0, size);
            return;
        }
        size_t offset = position - block * m_BlockSize;
        // Stops at the block's end: 20 bytes from position 250 take 6 from block 0, then 14 from
        // block 1.
        size_t piece = std::min(size, size_t(end - start) - offset);
        std::memcpy(out, start + offset, piece);
        out += piece;
        position += piece;
        size -= piece;
    }
}

/*
 * Keeps the stream in separately allocated blocks, so a block handed out by LockCacheBlock stays
 * at its address while the list grows. CompleteWriting ends a write by recording the length and
 * trimming the list, which the next write through the same object can grow again.
 */
#include "Runtime/Player/BlockMemoryCacheWriter.h"

#include "Runtime/Utilities/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        MIREL_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(m_Label, kBlockSize, 16)));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Size = size;
    // 600 bytes keep 600 / 256 + 1 = 3 blocks; an exact 512 also keeps 3, and 0 keeps one.
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    if (m_Blocks.size() < block + 1)
        ResizeBlocks(block + 1);
    ++m_LockCount;
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
}

/*
 * Spreads a byte stream over the cacher's fixed-size blocks, holding one block locked at a time.
 * InitWrite must come first because it locks block 0 and sets the cursor that writes advance.
 * CompleteWriting ends the stream by unlocking the block and giving the cacher the total length.
 */
#include "Runtime/Serialize/BlockCacheWriter.h"

#include <algorithm>

BlockCacheWriter::~BlockCacheWriter()
{
    if (m_Locked)
        m_Cacher->UnlockCacheBlock(m_LockedBlock);
}

void BlockCacheWriter::LockBlock(size_t block)
{
    if (m_Locked)
        m_Cacher->UnlockCacheBlock(m_LockedBlock);
    m_Cacher->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
    m_LockedBlock = block;
    m_Locked = true;
    m_Cursor = m_BlockBegin;
}

void BlockCacheWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    m_Locked = false;
    LockBlock(0);
}

void BlockCacheWriter::WriteSlow(const void* source, size_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (n > 0)
    {
        size_t room = size_t(m_BlockEnd - m_Cursor);
        size_t piece = std::min(n, room);
        std::memcpy(m_Cursor, in, piece);
        m_Cursor += piece;
        in += piece;
        n -= piece;
        // A full block is left at once, so the cursor has room for the next byte; an exact fit
        // therefore takes this path too.
        if (m_Cursor == m_BlockEnd)
            LockBlock(m_LockedBlock + 1);
    }
}

void BlockCacheWriter::Align()
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    // Position 6 gives 2 bytes; position 8 gives 4, which the outer mask turns into 0.
    size_t padding = (4 - (GetPosition() & 3)) & 3;
    if (padding)
        Write(zeros, padding);
}

bool BlockCacheWriter::CompleteWriting()
{
    size_t position = GetPosition();
    if (m_Locked)
        m_Cacher->UnlockCacheBlock(m_LockedBlock);
    m_Locked = false;
    return m_Cacher->CompleteWriting(position);
}

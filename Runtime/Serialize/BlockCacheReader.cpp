/*
 * Reads a byte range of a stream through one locked cache block at a time. Seek locks the block
 * holding a position and exposes it as a window of pointers; a skip that fits the window just
 * moves the cursor, while ReadSlow copies across blocks by seeking from one to the next. The first
 * fault is logged and sets m_OutOfRange, which holds until InitRead and turns later slow reads
 * into zeros. While no window is open, m_BlockBase alone carries the position.
 */
#include "Runtime/Serialize/BlockCacheReader.h"

#include <algorithm>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

void BlockCacheReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    // Releases the block through the old cacher, so it must run before m_Cacher is replaced.
    Unlock();
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    m_RangeStart = position;
    // Saturates instead of wrapping, so an oversized range cannot end before its own start.
    m_RangeEnd = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    m_OutOfRange = false;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    m_BlockBase = position;
    Seek(position);
}

void BlockCacheReader::Unlock()
{
    if (m_LockedBlock >= 0 && m_Cacher)
        m_Cacher->UnlockCacheBlock(size_t(m_LockedBlock));
    m_LockedBlock = -1;
}

void BlockCacheReader::SetOutOfRange()
{
    // Keep the position but make the fast path fail, so every later read takes the zero-filling path.
    size_t position = GetPosition();
    m_OutOfRange = true;
    Unlock();
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    m_BlockBase = position;
}

bool BlockCacheReader::RangeCheck(size_t position, size_t n)
{
    // The fault has already been logged, so later checks fail silently.
    if (m_OutOfRange)
        return false;
    size_t end = n > SIZE_MAX - position ? SIZE_MAX : position + n;
    size_t length = m_Cacher ? m_Cacher->GetStreamLength() : 0;
    // Every seek passes here: the path is only fetched for a message.
    if (end <= length && end <= m_RangeEnd && position >= m_RangeStart)
        return true;
    std::string path = m_Cacher ? m_Cacher->GetPathName() : std::string();
    // One message per fault: the first bound that the read crosses.
    const char* format = "The file '%s' is corrupted! Remove it and launch mirel again!\n[Position out of bounds! %zu %s %zu]";
    bool failed = true;
    if (end > length)
        ErrorString(Format(format, path.c_str(), end, ">", length));
    else if (end > m_RangeEnd)
        ErrorString(Format(format, path.c_str(), end, ">", m_RangeEnd));
    else if (position < m_RangeStart)
        ErrorString(Format(format, path.c_str(), position, "<", m_RangeStart));
    else
        failed = false;
    if (failed)
        SetOutOfRange();
    return !failed;
}

void BlockCacheReader::FailCorrupt(const char* reason)
{
    if (m_OutOfRange)
        return;
    std::string path = m_Cacher ? m_Cacher->GetPathName() : std::string();
    ErrorString(Format("The file '%s' is corrupted! Remove it and launch mirel again!\n[%s at position %zu]", path.c_str(),
                       reason, GetPosition()));
    SetOutOfRange();
}

void BlockCacheReader::Seek(size_t position)
{
    // A length of 0 lets the position sit exactly at the end of the stream or range.
    if (!RangeCheck(position, 0))
        return;
    size_t block = position / m_BlockSize;
    // A position in the block already locked keeps the window, and only the cursor moves.
    if (long(block) != m_LockedBlock)
    {
        Unlock();
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        if (position < m_Cacher->GetStreamLength())
        {
            m_Cacher->LockCacheBlock(block, &start, &end);
            m_LockedBlock = long(block);
        }
        if (!start)
        {
            // At the very end of the stream there is no block to lock: an empty window there.
            m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
            m_BlockBase = position;
            return;
        }
        size_t base = block * m_BlockSize;
        m_BlockBegin = start;
        m_BlockBase = base;
        // Clipping to the range end lets moves inside the window go without a range check. With
        // 256-byte blocks, a range ending at 400 and position 300, block 1 starts at 256, 144
        // bytes are usable and the cursor lands 44 bytes in.
        size_t usable = std::min(size_t(end - start), m_RangeEnd - base);
        m_BlockEnd = start + usable;
    }
    if (!m_BlockBegin)
    {
        m_Cursor = nullptr;
        m_BlockBase = position;
        return;
    }
    m_Cursor = m_BlockBegin + (position - m_BlockBase);
}

void BlockCacheReader::ReadSlow(void* destination, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    // The whole length is checked before any byte is copied, so a read that crosses a bound gives
    // all zeros, not a partly filled value.
    if (!RangeCheck(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    // Whole blocks on a block boundary bypass the cache.
    if (position % m_BlockSize == 0 && n >= m_BlockSize)
    {
        // With 256-byte blocks, 700 bytes at position 512 take 512 directly, and the other 188
        // come from the cached block at 1024.
        size_t whole = (n / m_BlockSize) * m_BlockSize;
        m_Cacher->DirectRead(out, position, whole);
        out += whole;
        n -= whole;
        position += whole;
        Seek(position);
    }
    while (n > 0)
    {
        Seek(position);
        if (m_OutOfRange || !m_Cursor || m_Cursor >= m_BlockEnd)
        {
            // The cacher gave less than its stream length promised: treat it as corrupt.
            FailCorrupt("short block");
            // Bytes copied in earlier rounds stay; just the remainder is zeroed.
            std::memset(out, 0, n);
            return;
        }
        // Takes no more than the window holds; the Seek of the next round locks the block that
        // follows.
        size_t piece = std::min(n, size_t(m_BlockEnd - m_Cursor));
        std::memcpy(out, m_Cursor, piece);
        m_Cursor += piece;
        out += piece;
        n -= piece;
        position += piece;
    }
}

void BlockCacheReader::Skip(size_t n)
{
    if (m_Cursor && m_Cursor <= m_BlockEnd && size_t(m_BlockEnd - m_Cursor) >= n)
    {
        m_Cursor += n;
        return;
    }
    size_t position = GetPosition();
    if (m_OutOfRange)
    {
        // The position still advances after a fault, though no block is locked again.
        m_BlockBase = position + n;
        return;
    }
    Seek(n > SIZE_MAX - position ? SIZE_MAX : position + n);
}

void BlockCacheReader::Align()
{
    size_t position = GetPosition();
    // Position 13 gives 3, and 16 gives 0 because the outer mask turns 4 into 0. Positions count
    // from the start of the stream, not of the range.
    size_t padding = (4 - (position & 3)) & 3;
    if (padding)
        Skip(padding);
}

size_t BlockCacheReader::End()
{
    // Saved first, because clearing the window below would lose the cursor's part of it.
    size_t position = GetPosition();
    Unlock();
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    m_BlockBase = position;
    return position;
}

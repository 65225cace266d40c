// Reads one byte range (one object's data) of a cacher's stream block by block. Every read outside
// the range logs one error and yields zero bytes from then on, so corrupt input never reads past
// its range.
#pragma once

#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

class BlockCacheReader
{
public:
    BlockCacheReader() {}
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;
    ~BlockCacheReader() { Unlock(); }

    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);

    void Read(void* destination, size_t n)
    {
        if (m_Cursor && size_t(m_BlockEnd - m_Cursor) >= n && m_Cursor <= m_BlockEnd)
        {
            std::memcpy(destination, m_Cursor, n);
            m_Cursor += n;
            return;
        }
        ReadSlow(destination, n);
    }
    void Read4(void* destination) { Read(destination, 4); }
    void ReadByte(void* destination) { Read(destination, 1); }
    void Skip(size_t n);
    void Align();
    // Releases the block and returns the final stream position.
    size_t End();

    size_t GetPosition() const { return m_BlockBase + size_t(m_Cursor - m_BlockBegin); }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes between the cursor and the range end (0 once the reader is out of range).
    size_t BytesLeft() const
    {
        size_t position = GetPosition();
        return !m_OutOfRange && position < m_RangeEnd ? m_RangeEnd - position : 0;
    }
    bool IsOutOfRange() const { return m_OutOfRange; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }
    // Marks the data corrupt with one logged error naming the file and the reason; later reads
    // give zero bytes.
    void FailCorrupt(const char* reason);
    // Stops the reader after its caller has logged why: later reads give zero bytes and the
    // object counts as corrupt.
    void StopReading()
    {
        if (!m_OutOfRange)
            SetOutOfRange();
    }

private:
    void ReadSlow(void* destination, size_t n);
    // False (and logs, unless already out of range) when [position, position + n) leaves the range.
    bool RangeCheck(size_t position, size_t n);
    void Seek(size_t position);
    void Unlock();
    void SetOutOfRange();

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;  // clamped to the range end
    size_t m_BlockBase = 0;         // stream position of m_BlockBegin
    CacheReaderBase* m_Cacher = nullptr;
    long m_LockedBlock = -1;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfRange = false;
};

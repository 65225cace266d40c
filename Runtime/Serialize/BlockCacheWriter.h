// Writes a stream block by block into a cacher (a byte array for copies and serialized files).
#pragma once

#include <cstring>

#include "Runtime/Serialize/CacheWriterBase.h"

class BlockCacheWriter
{
public:
    BlockCacheWriter() {}
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;
    ~BlockCacheWriter();

    void InitWrite(CacheWriterBase& cacher);

    void Write(const void* source, size_t n)
    {
        if (size_t(m_BlockEnd - m_Cursor) > n)
        {
            std::memcpy(m_Cursor, source, n);
            m_Cursor += n;
            return;
        }
        WriteSlow(source, n);
    }
    void Write4(const void* source) { Write(source, 4); }
    void WriteByte(const void* source) { Write(source, 1); }
    void Align();
    size_t GetPosition() const { return m_LockedBlock * m_BlockSize + size_t(m_Cursor - m_BlockBegin); }
    // Releases the block and fixes the stream length at the current position.
    bool CompleteWriting();

private:
    void WriteSlow(const void* source, size_t n);
    void LockBlock(size_t block);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    size_t m_LockedBlock = 0;
    size_t m_BlockSize = 0;
    bool m_Locked = false;
    CacheWriterBase* m_Cacher = nullptr;
};

/*
 * Serves a regular file in fixed-size blocks kept in a map, dropping the unlocked block with the
 * oldest use stamp when room is needed. LockCacheBlock pins a block and returns pointers into its
 * buffer, which stay valid until the matching UnlockCacheBlock makes the block evictable again.
 * DirectRead goes straight to the file and also fills new blocks. The file position, map and
 * counters are shared without a mutex, so one instance must not be used by several threads at
 * once.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maximumBlockCount)
    : m_BlockSize(blockSize), m_MaximumBlockCount(maximumBlockCount), m_Path(path)
{
    m_File = std::fopen(path.c_str(), "rb");
    struct stat info;
    // The regular-file test matters because fopen can succeed on a directory on some platforms.
    if (!m_File || fstat(fileno(m_File), &info) != 0 || !S_ISREG(info.st_mode))
    {
        ErrorString(Format("Could not open file %s for read", path.c_str()));
        if (m_File)
            std::fclose(m_File);
        m_File = nullptr;
        return;
    }
    m_FileSize = size_t(info.st_size);
}

FileCacherRead::~FileCacherRead()
{
    m_Blocks.clear();
    if (m_File)
        std::fclose(m_File);
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        ErrorString("m_FileSize - position < size");
    size_t got = 0;
    if (m_File && fseeko(m_File, off_t(position), SEEK_SET) == 0)
        got = std::fread(destination, 1, size, m_File);
    // A short read, failed seek or unopened file leaves zeros in the remainder instead of
    // uninitialised bytes.
    if (got < size)
        std::memset(static_cast<uint8_t*>(destination) + got, 0, size - got);
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    // With 100-byte blocks and a 250-byte file, block 2 starts at 200 and has 50 valid bytes;
    // block 3 has none, so its start equals its end.
    size_t offset = block * m_BlockSize;
    size_t valid = offset < m_FileSize ? std::min(m_BlockSize, m_FileSize - offset) : 0;
    auto found = m_Blocks.find(block);
    if (found == m_Blocks.end())
    {
        if (m_Blocks.size() >= m_MaximumBlockCount)
            EvictOne();
        CacheBlock fresh;
        fresh.data.reset(new uint8_t[m_BlockSize]);
        if (valid > 0)
            DirectRead(fresh.data.get(), offset, valid);
        found = m_Blocks.emplace(block, std::move(fresh)).first;
    }
    found->second.lastUse = ++m_UseCounter;
    found->second.lockCount++;
    *start = found->second.data.get();
    *end = *start + valid;
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    auto found = m_Blocks.find(block);
    if (found == m_Blocks.end())
        return;
    // Shrinks a cache that outgrew its maximum while blocks were locked; otherwise the unlocked
    // block stays for reuse.
    if (--found->second.lockCount == 0 && m_Blocks.size() > m_MaximumBlockCount)
        EvictOne();
}

void FileCacherRead::EvictOne()
{
    // When every block is locked the cache grows past its maximum until blocks are unlocked.
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->second.lockCount == 0 && (victim == m_Blocks.end() || it->second.lastUse < victim->second.lastUse))
            victim = it;
    if (victim != m_Blocks.end())
        m_Blocks.erase(victim);
}

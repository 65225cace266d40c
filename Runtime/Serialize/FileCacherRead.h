// Reads a file on disk through a small least-recently-used cache of fixed-size blocks.
#pragma once

#include <cstdio>
#include <map>
#include <memory>

#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // Opens the file; when it can't be opened the error is logged and the stream is empty.
    FileCacherRead(const std::string& path, size_t blockSize, size_t maximumBlockCount);
    ~FileCacherRead() override;

    bool IsOpen() const { return m_File != nullptr; }
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    size_t GetStreamLength() const override { return m_FileSize; }
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }

private:
    struct CacheBlock
    {
        std::unique_ptr<uint8_t[]> data;
        int lockCount = 0;
        uint64_t lastUse = 0;
    };
    void EvictOne();

    std::map<size_t, CacheBlock> m_Blocks;
    size_t m_BlockSize;
    size_t m_MaximumBlockCount;
    size_t m_FileSize = 0;
    uint64_t m_UseCounter = 0;
    std::string m_Path;
    FILE* m_File = nullptr;
};

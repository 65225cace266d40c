// Reads a stream held as an array of equally sized memory blocks (web-stream data).
#pragma once

#include <vector>

#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // The blocks are borrowed; each is blockSize bytes except possibly the last.
    MemoryCacherReadBlocks(uint8_t** blocks, size_t totalLength, size_t blockSize);

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Name; }
    // The name in messages ("none" unless set).
    void SetPathName(const std::string& name) { m_Name = name; }
    size_t GetStreamLength() const override { return m_Length; }
    const uint8_t* GetAddressOfMemory() override { return m_Blocks.empty() ? nullptr : m_Blocks[0]; }

private:
    std::vector<uint8_t*> m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
    std::string m_Name = "none";
};

// BlockMemoryCacheWriter: an in-memory stream of fixed 256-byte blocks that cloning writes each
// source object into and reads the copy from; one writer serves a whole clone operation.
#pragma once

#include <vector>

#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Utilities/MemoryLabels.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps size / 256 + 1 blocks, freeing the rest.
    bool CompleteWriting(size_t size) override;
    // Grows the list to at least block + 1 blocks; never shrinks it.
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetStreamLength() const override { return m_Size; }

    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    std::vector<uint8_t*> m_Blocks; // each kBlockSize bytes, 16-byte aligned, owned
    size_t m_Size = 0;              // set by CompleteWriting
    int m_LockCount = 0;
    MemoryLabel m_Label;
};

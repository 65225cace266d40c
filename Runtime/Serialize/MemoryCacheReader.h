// Reads a growable byte array in 256-byte blocks; used to read objects back from memory copies.
#pragma once

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 256 };
    // The array is borrowed and must outlive the reader.
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& bytes) : m_Data(bytes.data()), m_Size(bytes.size()) {}
    MemoryCacheReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetStreamLength() const override { return m_Size; }
    const uint8_t* GetAddressOfMemory() override { return m_Data; }
    int GetLockCount() const { return m_LockCount; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int m_LockCount = 0;
};

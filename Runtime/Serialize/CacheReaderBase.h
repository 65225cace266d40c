// A block-addressed byte source under the streamed read visitor: hands out fixed-size blocks of a
// file, of memory blocks or of a byte array. Block sizes are multiples of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies size bytes at position straight into destination, bypassing the blocks.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // Makes the block available; start and end are null when the block lies outside the stream.
    virtual void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetStreamLength() const = 0;
    // The whole stream in memory, for cachers that have one; the base form logs and returns null.
    virtual const uint8_t* GetAddressOfMemory();
};

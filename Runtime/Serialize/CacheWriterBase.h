// A block-addressed byte sink under the streamed write visitor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // Fixes the final stream length; false when the sink could not take it.
    virtual bool CompleteWriting(size_t size) = 0;
    virtual void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetStreamLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};

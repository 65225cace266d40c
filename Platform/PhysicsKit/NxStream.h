// Byte stream through which cooked meshes are written and read (implemented by the engine).
// Supports: typed reads and stores in machine byte order, buffer reads that report shortfalls, and
// the count of bytes still readable so that readers can check sizes before allocating.
#pragma once

#include <cstddef>
#include <cstdint>

class NxStream
{
public:
    virtual ~NxStream() {}

    virtual uint8_t readByte() const = 0;
    virtual uint16_t readWord() const = 0;
    virtual uint32_t readDword() const = 0;
    virtual float readFloat() const = 0;
    virtual double readDouble() const = 0;
    virtual void readBuffer(void* buffer, uint32_t size) const = 0;

    virtual NxStream& storeByte(uint8_t b) = 0;
    virtual NxStream& storeWord(uint16_t w) = 0;
    virtual NxStream& storeDword(uint32_t d) = 0;
    virtual NxStream& storeFloat(float f) = 0;
    virtual NxStream& storeDouble(double f) = 0;
    virtual NxStream& storeBuffer(const void* buffer, uint32_t size) = 0;

    // Bytes that a read can still return; the mesh reader checks every count against it.
    virtual size_t getAvailableBytes() const = 0;
};

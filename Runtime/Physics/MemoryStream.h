// MemoryStream: the byte stream through which mesh cooking writes cooked meshes and from which the
// kit reads them back. Reads never go past what was written (or, over caller bytes, past their
// length); stores grow an owned buffer and never touch caller bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/PhysicsKit/NxStream.h"

class MemoryStream : public NxStream
{
public:
    // Over caller bytes (read only, not owned) when given, else over a new owned buffer of the
    // capacity, under the "File" label.
    MemoryStream(uint8_t* bytes, uint32_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t readByte() const override;
    uint16_t readWord() const override;
    uint32_t readDword() const override;
    float readFloat() const override;
    double readDouble() const override;
    void readBuffer(void* buffer, uint32_t count) const override;

    NxStream& storeByte(uint8_t b) override;
    NxStream& storeWord(uint16_t w) override;
    NxStream& storeDword(uint32_t d) override;
    NxStream& storeFloat(float f) override;
    NxStream& storeDouble(double f) override;
    NxStream& storeBuffer(const void* buffer, uint32_t count) override;

    size_t getAvailableBytes() const override { return m_Size - m_ReadPosition; }

    const uint8_t* GetData() const { return m_Buffer; }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetReadPosition() const { return m_ReadPosition; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    bool m_OwnsBuffer;
    mutable size_t m_ReadPosition;   // bytes
    size_t m_Size;                   // bytes readable: written, or the caller's length
    size_t m_Capacity;               // bytes
    uint8_t* m_Buffer;
};

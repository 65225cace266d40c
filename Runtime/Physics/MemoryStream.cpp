#include "Runtime/Physics/MemoryStream.h"

#include <cstring>

#include "Runtime/Utilities/MemoryManager.h"

MemoryStream::MemoryStream(uint8_t* bytes, uint32_t length)
    : m_OwnsBuffer(bytes == nullptr), m_ReadPosition(0), m_Size(bytes ? length : 0), m_Capacity(length),
      m_Buffer(bytes)
{
    if (!bytes && length > 0)
        m_Buffer = static_cast<uint8_t*>(AllocateMemory(length, 16, kMemFile, kAllocateOptionNone, "", __LINE__));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer)
        FreeMemory(m_Buffer, kMemFile);
}

void MemoryStream::readBuffer(void* buffer, uint32_t count) const
{
    // Bounded by what was written: the bytes between the size and the capacity were never set.
    if (count > m_Size - m_ReadPosition)
        return;
    if (count > 0)
        std::memcpy(buffer, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
}

namespace
{
template<class T>
T ReadValue(const MemoryStream& stream)
{
    T value = 0;
    stream.readBuffer(&value, sizeof(T));
    return value;
}
} // namespace

uint8_t MemoryStream::readByte() const { return ReadValue<uint8_t>(*this); }
uint16_t MemoryStream::readWord() const { return ReadValue<uint16_t>(*this); }
uint32_t MemoryStream::readDword() const { return ReadValue<uint32_t>(*this); }
float MemoryStream::readFloat() const { return ReadValue<float>(*this); }
double MemoryStream::readDouble() const { return ReadValue<double>(*this); }

NxStream& MemoryStream::storeBuffer(const void* buffer, uint32_t count)
{
    if (m_Size + count >= m_Capacity)
    {
        // Grow by a page for small stores, else by twice the store, so that cooking a mesh
        // field by field reallocates only now and then.
        const size_t extra = count <= 4096 ? 4096 : size_t(2) * count;
        uint8_t* grown = static_cast<uint8_t*>(
            AllocateMemory(m_Capacity + extra, 16, kMemFile, kAllocateOptionNone, "", __LINE__));
        if (m_Size > 0)
            std::memcpy(grown, m_Buffer, m_Size);
        // Caller bytes stay the caller's: the stream only stops pointing at them.
        if (m_OwnsBuffer && m_Buffer)
            FreeMemory(m_Buffer, kMemFile);
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Capacity += extra;
    }
    if (count > 0)
        std::memcpy(m_Buffer + m_Size, buffer, count);
    m_Size += count;
    return *this;
}

NxStream& MemoryStream::storeByte(uint8_t b) { return storeBuffer(&b, sizeof(b)); }
NxStream& MemoryStream::storeWord(uint16_t w) { return storeBuffer(&w, sizeof(w)); }
NxStream& MemoryStream::storeDword(uint32_t d) { return storeBuffer(&d, sizeof(d)); }
NxStream& MemoryStream::storeFloat(float f) { return storeBuffer(&f, sizeof(f)); }
NxStream& MemoryStream::storeDouble(double f) { return storeBuffer(&f, sizeof(f)); }

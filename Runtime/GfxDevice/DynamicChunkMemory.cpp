#include "Runtime/GfxDevice/DynamicChunkMemory.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

DynamicChunkMemory::DynamicChunkMemory(const char* owner, size_t initialBytes) : m_Owner(owner)
{
    if (initialBytes != 0 && Reserve(initialBytes) != nullptr)
        std::memset(m_Data, 0, m_Size);
}

DynamicChunkMemory::~DynamicChunkMemory()
{
    if (m_Data != nullptr)
        MIREL_FREE(kMemDynamicGeometry, m_Data);
}

uint8_t* DynamicChunkMemory::Reserve(size_t bytes)
{
    if (m_Data != nullptr && m_Size >= bytes)
        return m_Data;
    // A new block rather than a reallocation: a chunk's old contents are never read again, and a
    // failed request must leave the old block (and its recorded size) as they were.
    uint8_t* grown = static_cast<uint8_t*>(
        AllocateMemory(bytes, 32, kMemDynamicGeometry, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (grown == nullptr)
    {
        if (!m_RefusalLogged)
            ErrorString(Format("%s: no memory for a chunk of %zu bytes; the draw is skipped", m_Owner, bytes));
        m_RefusalLogged = true;
        return nullptr;
    }
    if (m_Data != nullptr)
        MIREL_FREE(kMemDynamicGeometry, m_Data);
    m_Data = grown;
    m_Size = bytes;
    m_RefusalLogged = false;
    return m_Data;
}

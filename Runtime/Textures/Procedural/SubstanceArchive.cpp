/*
 * Stores a copy of the package bytes and owns a separate block of linked bytes, which is freed
 * when replaced or when the archive is destroyed.
 */
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

#include "Runtime/Utilities/MemoryManager.h"

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

SubstanceArchive::~SubstanceArchive()
{
    if (m_LinkedData)
        FreeMemory(m_LinkedData, kMemSubstance);
}

void SubstanceArchive::SetPackageData(const uint8_t* bytes, size_t size)
{
    m_PackageData.assign(bytes, bytes + size);
}

void SubstanceArchive::AdoptLinkedData(uint8_t* bytes, uint32_t size)
{
    if (m_LinkedData)
        FreeMemory(m_LinkedData, kMemSubstance);
    m_LinkedData = bytes;
    m_LinkedSize = size;
    // Adopting null just drops the old block.
    m_HasLinkedData = bytes != nullptr;
}

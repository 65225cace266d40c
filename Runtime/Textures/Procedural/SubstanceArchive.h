// SubstanceArchive: a procedural package: the kit's package bytes the linker takes, and a copy of
// linked bytes a material may store with it so that it is not linked again.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

#include <cstdint>
#include <vector>

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, 184, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    void SetPackageData(const uint8_t* bytes, size_t size);
    const uint8_t* GetPackageData() const { return m_PackageData.empty() ? nullptr : m_PackageData.data(); }
    uint32_t GetPackageSize() const { return uint32_t(m_PackageData.size()); }

    // The stored linked copy: null and 0 until StoreLinkedData; freed with the package.
    const uint8_t* GetLinkedData() const { return m_LinkedData; }
    uint32_t GetLinkedSize() const { return m_LinkedSize; }
    bool HasLinkedData() const { return m_HasLinkedData; }
    // Takes ownership of bytes allocated with alignment 32 under the procedural label.
    void AdoptLinkedData(uint8_t* bytes, uint32_t size);

    // Set while the package is pushed into the current linker (one linking call).
    bool IsPushed() const { return m_Pushed; }
    void SetPushed(bool pushed) { m_Pushed = pushed; }

private:
    std::vector<uint8_t> m_PackageData;
    uint8_t* m_LinkedData = nullptr; // owned
    uint32_t m_LinkedSize = 0;
    bool m_HasLinkedData = false;
    bool m_Pushed = false;
};

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}

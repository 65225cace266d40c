// The list of assets a level's shared-assets file holds at local ID 1: the level loading
// operation reads these objects first, before the rest of the file.
#pragma once

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150, 0)
public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // The list is loading bookkeeping, not an asset that references keep alive.
    bool IsSkippedByGarbageCollection() const override { return true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }

    // The instance IDs of the listed assets, in list order (0 for an empty entry).
    void GetAssetInstanceIDs(dynamic_array<int>& output) const;

    std::vector<PPtr<Object>> m_Assets;
};

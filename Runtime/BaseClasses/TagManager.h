// TagManager: the global game manager through which the project's tag and layer names are stored
// in "mainData". Its transfer reads and writes the process-wide tables of Tags.h.
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/Tags.h"

class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    TagManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~TagManager() override;

    // The tables must survive unused-asset collection.
    bool IsSkippedByGarbageCollection() const override { return true; }

    // Field names of the 32 layer strings: "Builtin Layer %d" for 0-7, "User Layer %d" for 8-31.
    static const char* GetLayerFieldName(int index);

    // The user tags 20000..30000 in ascending order, always ending with one empty name.
    static void CollectTagsForWriting(std::vector<std::string>& tags);
    // Resets the tables to the defaults, then registers the stored user tags (from 20000) and the
    // stored names of layers 8-31; the stored names of layers 0-7 are ignored.
    void ApplyReadSettings(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers]);
};

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (transfer.IsWriting())
    {
        CollectTagsForWriting(tags);
        for (int i = 0; i < kNumLayers; ++i)
            layers[i] = LayerToName(i);
    }

    transfer.Transfer(tags, "tags", kDebugPropertyMask);
    for (int i = 0; i < kNumLayers; ++i)
        transfer.Transfer(layers[i], GetLayerFieldName(i), i < kFirstUserLayer ? kNotEditableMask : kNoTransferFlags);

    if (transfer.IsReading())
        ApplyReadSettings(tags, layers);
}

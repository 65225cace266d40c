// NavMeshLayers: the global table of the 32 navigation layers with their names and traversal
// costs; layers 0-2 are built in, 3-31 are the user's.
#pragma once

#include <string>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/LogAssert.h"

struct NavMeshLayerData
{
    enum { kEditName = 1, kEditCost = 2 };

    std::string name;
    float cost = 1.0f;
    int32_t editType = 0;  // bit 0: the name may be edited; bit 1: the cost may be edited

    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", (editType & kEditName) ? 0 : kNotEditableMask);
        transfer.Align();
        transfer.Transfer(cost, "cost", (editType & kEditCost) ? 0 : kNotEditableMask);
        transfer.Transfer(editType, "editType", kNotEditableMask | kHideInEditorMask);
    }
};

class NavMeshLayers : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, 126, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kLayerCount = 32, kBuiltinLayerCount = 3 };

    NavMeshLayers(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    const NavMeshLayerData& GetLayer(int layer) const { return m_Layers[layer]; }
    NavMeshLayerData& GetLayer(int layer) { return m_Layers[layer]; }
    // "Built-in Layer %d" for layers 0-2, "User Layer %d" with the layer minus 3 for 3-31.
    static std::string FieldName(int layer);

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        const std::string name = FieldName(layer);
        transfer.Transfer(m_Layers[layer], name.c_str());
    }
}

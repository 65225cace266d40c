/*
 * Fills the layer table with its defaults and names each layer's serialized field. Reset covers
 * all 32 entries, so nothing from an earlier state survives in them.
 */
#include "Runtime/NavMesh/NavMeshLayers.h"

#include "Runtime/Utilities/Word.h"

NavMeshLayers::NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void NavMeshLayers::Reset()
{
    Super::Reset();
    // An edit type of 2 leaves only the cost editable and 0 leaves nothing; user layers get 1 | 2
    // = 3, both.
    static const struct
    {
        const char* name;
        float cost;
        int editType;
    } kBuiltin[kBuiltinLayerCount] = {{"Default", 1.0f, 2}, {"Not Walkable", 1.0f, 0}, {"Jump", 2.0f, 2}};
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        NavMeshLayerData& data = m_Layers[layer];
        if (layer < kBuiltinLayerCount)
        {
            data.name = kBuiltin[layer].name;
            data.cost = kBuiltin[layer].cost;
            data.editType = kBuiltin[layer].editType;
        }
        else
        {
            data.name.clear();
            data.cost = 1.0f;
            data.editType = NavMeshLayerData::kEditName | NavMeshLayerData::kEditCost;
        }
    }
}

// Transfer uses these names as field keys, so changing the wording would orphan stored data. Layer
// 3 gives "User Layer 0".
std::string NavMeshLayers::FieldName(int layer)
{
    return layer < kBuiltinLayerCount ? Format("Built-in Layer %d", layer) : Format("User Layer %d", layer - kBuiltinLayerCount);
}

/*
 * Replaces the array's contents with the listed assets' instance IDs, keeping list order.
 */
#include "Runtime/Serialize/PreloadData.h"

void PreloadData::GetAssetInstanceIDs(dynamic_array<int>& output) const
{
    output.clear();
    output.reserve(m_Assets.size());
    for (const PPtr<Object>& asset : m_Assets)
        output.push_back(asset.GetInstanceID());
}

// The names behind tag numbers and layer indices: the default tags and built-in layers plus the
// project's user tags and layers, which the TagManager reads from the stored settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000 // stored user tags are numbered 20000..30000
};

enum
{
    kDefaultLayer = 0,
    kFirstUserLayer = 8,
    kNumLayers = 32
};

// Tag number of a name, or -1 when the name is not registered.
int StringToTag(const std::string& name);
// Name of a tag number, or the empty string when the number has no name.
const std::string& TagToString(uint32_t tag);
// Layer index of a name, or -1 when the name is not registered.
int LayerNameToIndex(const std::string& name);
// Stored name of layers 0-31 (possibly empty); any other index logs "Layer index out of bounds"
// and gives the empty name.
const std::string& LayerToName(int index);
// The layer a reset game object takes.
int GetDefaultLayer();

// Names of the registered tag numbers first..last, in ascending number order.
void GetTagNamesInRange(uint32_t first, uint32_t last, std::vector<std::string>& names);

// Keep the first entry on a duplicate name or number and write one log entry about it.
void RegisterTag(uint32_t tag, const std::string& name);
void RegisterLayer(int index, const std::string& name);

// Empties the maps and the 32 layer names, then registers the default tags and built-in layers.
void ResetTagsAndLayersToDefaults();

// Start-up and clean-up pair of the three maps. Queries without the maps answer as for a name
// or number that is not registered.
void CreateTagTables();
void DestroyTagTables();

// Instance ID that the duplicate-registration messages carry: the TagManager's, set when it reads
// its settings and cleared when it is destroyed (0 while no TagManager exists).
void SetTagLogInstanceID(int instanceID);

/*
 * Keeps tag and layer names in process-wide tables: one map for each direction for tags, and a
 * name map plus a fixed array for layers. Registration creates the maps if needed and keeps the
 * first entry, while queries only read. A reset clears everything and registers the defaults, so
 * names registered later cannot displace them.
 */
#include "Runtime/BaseClasses/Tags.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StartupRegistry.h"

#include <map>

namespace
{
typedef std::map<std::string, int> NameToNumberMap;
typedef std::map<uint32_t, std::string> NumberToNameMap;

// Null until CreateTagTables and again after DestroyTagTables, which is why the queries test the
// pointers first.
NameToNumberMap* gTagNameToNumber = nullptr;
NumberToNameMap* gTagNumberToName = nullptr;
NameToNumberMap* gLayerNameToIndex = nullptr;

std::string gLayerNames[kNumLayers];
const std::string gEmptyName;

int gTagLogInstanceID = 0;

struct DefaultTag
{
    uint32_t number;
    const char* name;
};

// Registration order matters for the duplicate messages: 7 comes before 6.
const DefaultTag kDefaultTags[] = {
    {kUntagged, "Untagged"},   {kRespawnTag, "Respawn"},       {kFinishTag, "Finish"}, {kEditorOnlyTag, "EditorOnly"},
    {kMainCameraTag, "MainCamera"}, {kGameControllerTag, "GameController"}, {kPlayerTag, "Player"},
};

// The maps exist from the start-up registry's initialisers to its clean-ups.
StaticInitAndCleanupRegistration gTagTablesRegistration(&CreateTagTables, &DestroyTagTables);

void LogRegistration(const std::string& message)
{
    DebugLogMessage(message.c_str(), 0, "", __LINE__, kLogModeLog, gTagLogInstanceID);
}
} // namespace

void CreateTagTables()
{
    // Each map is tested separately, so a repeated call keeps existing contents; the register and
    // reset functions rely on this.
    if (!gTagNameToNumber)
        gTagNameToNumber = new NameToNumberMap();
    if (!gTagNumberToName)
        gTagNumberToName = new NumberToNameMap();
    if (!gLayerNameToIndex)
        gLayerNameToIndex = new NameToNumberMap();
}

void DestroyTagTables()
{
    delete gTagNameToNumber;
    gTagNameToNumber = nullptr;
    delete gTagNumberToName;
    gTagNumberToName = nullptr;
    delete gLayerNameToIndex;
    gLayerNameToIndex = nullptr;
    // The array outlives the maps and must be emptied by hand, or a later RegisterLayer would find
    // the slots taken.
    for (std::string& name : gLayerNames)
        name.clear();
}

void SetTagLogInstanceID(int instanceID)
{
    gTagLogInstanceID = instanceID;
}

int StringToTag(const std::string& name)
{
    if (!gTagNameToNumber)
        return -1;
    NameToNumberMap::const_iterator found = gTagNameToNumber->find(name);
    return found == gTagNameToNumber->end() ? -1 : found->second;
}

// The reference points into the map and ends with its entry, at a reset or clean-up; copy the
// string to keep it longer.
const std::string& TagToString(uint32_t tag)
{
    if (!gTagNumberToName)
        return gEmptyName;
    NumberToNameMap::const_iterator found = gTagNumberToName->find(tag);
    return found == gTagNumberToName->end() ? gEmptyName : found->second;
}

void GetTagNamesInRange(uint32_t first, uint32_t last, std::vector<std::string>& names)
{
    names.clear();
    // With first above last, the end iterator could lie before the start, and the loop would run
    // past it.
    if (!gTagNumberToName || first > last)
        return;
    // upper_bound gives the first entry beyond last, so last itself is still included.
    NumberToNameMap::const_iterator end = gTagNumberToName->upper_bound(last);
    for (NumberToNameMap::const_iterator it = gTagNumberToName->lower_bound(first); it != end; ++it)
        names.push_back(it->second);
}

int LayerNameToIndex(const std::string& name)
{
    if (!gLayerNameToIndex)
        return -1;
    NameToNumberMap::const_iterator found = gLayerNameToIndex->find(name);
    return found == gLayerNameToIndex->end() ? -1 : found->second;
}

const std::string& LayerToName(int index)
{
    // Negative indices come from scripts too; compared unsigned they fail the same bound.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kNumLayers))
    {
        ErrorString("Layer index out of bounds");
        return gEmptyName;
    }
    return gLayerNames[index];
}

int GetDefaultLayer()
{
    return kDefaultLayer;
}

void RegisterTag(uint32_t tag, const std::string& name)
{
    CreateTagTables();
    // The two inserts are independent. If 20000 is registered as "Player" after the defaults, the
    // name still leads to 6, yet TagToString(20000) gives "Player" and one message is logged.
    // Empty names may repeat silently.
    if (!gTagNameToNumber->insert(std::make_pair(name, static_cast<int>(tag))).second && !name.empty())
        LogRegistration("Default GameObject Tag: " + name + " already registered");
    if (!gTagNumberToName->insert(std::make_pair(tag, name)).second)
        LogRegistration("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(int index, const std::string& name)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kNumLayers))
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    CreateTagTables();
    if (!gLayerNameToIndex->insert(std::make_pair(name, index)).second && !name.empty())
        LogRegistration("Default GameObject BitMask: " + name + " already registered");
    // An empty slot counts as free. A name already registered for another layer is still stored
    // here, while LayerNameToIndex keeps giving the first index.
    if (gLayerNames[index].empty())
        gLayerNames[index] = name;
    else
        LogRegistration("Default GameObject BitMask for name: " + name + " already registered");
}

void ResetTagsAndLayersToDefaults()
{
    // The clear calls below dereference the maps, so they must exist first.
    CreateTagTables();
    gTagNameToNumber->clear();
    gTagNumberToName->clear();
    gLayerNameToIndex->clear();
    for (std::string& name : gLayerNames)
        name.clear();

    for (const DefaultTag& tag : kDefaultTags)
        RegisterTag(tag.number, tag.name);

    // Layers 3 and 5 to 7 stay unnamed, and LayerToName gives the empty name for them without an
    // error.
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

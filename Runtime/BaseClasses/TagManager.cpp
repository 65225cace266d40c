/*
 * Moves the project's tag and layer names between the serializer and the process-wide tables of
 * Tags.h; the manager object keeps no copy of its own. When settings are read, the defaults are
 * registered before the stored names, so a default wins over a stored duplicate.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct LayerFieldNames
{
    char names[kNumLayers][24];
    LayerFieldNames()
    {
        for (int i = 0; i < kNumLayers; ++i)
            std::snprintf(names[i], sizeof(names[i]), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
    }
};
} // namespace

TagManager::~TagManager()
{
    SetTagLogInstanceID(0);
}

const char* TagManager::GetLayerFieldName(int index)
{
    // Built on the first call and kept in static storage, so the returned pointers stay valid
    // after the call.
    static const LayerFieldNames fieldNames;
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kNumLayers))
        return "";
    return fieldNames.names[index];
}

void TagManager::CollectTagsForWriting(std::vector<std::string>& tags)
{
    GetTagNamesInRange(kFirstUserTag, kLastUserTag, tags);
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
}

void TagManager::ApplyReadSettings(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers])
{
    // Set before any registration, so that duplicate messages logged below already carry this
    // manager's ID.
    SetTagLogInstanceID(GetInstanceID());
    ResetTagsAndLayersToDefaults();
    // Numbers above 30000 could not be stored again (and above 65535 not held by a game object's
    // 16-bit tag), so a longer list from a damaged file is cut there.
    const size_t maxUserTags = kLastUserTag - kFirstUserTag + 1;
    if (tags.size() > maxUserTags)
        ErrorStringObject(Format("TagManager: %u stored tags exceed the %u user tag numbers; the rest are ignored",
                                 unsigned(tags.size()), unsigned(maxUserTags)),
                          GetInstanceID());
    // The position in the list gives the number: tags[0] becomes 20000 and tags[2] becomes 20002.
    // At most 30000 - 20000 + 1 = 10001 entries are used.
    for (size_t i = 0; i < tags.size() && i < maxUserTags; ++i)
        RegisterTag(static_cast<uint32_t>(kFirstUserTag + i), tags[i]);
    for (int index = kFirstUserLayer; index < kNumLayers; ++index)
        RegisterLayer(index, layers[index]);
}

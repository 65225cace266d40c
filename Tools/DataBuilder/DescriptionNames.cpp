/*
 * Does two jobs on a description's JSON: it turns tag and layer names into numbers, and it refuses
 * a resource path, tag, layer or scene that the game's names table does not hold. The first rests
 * on two maps that start with the engine's defaults and take on a project's names through
 * AddTagManagerFields, so a lookup made before that call sees the defaults alone. The second looks
 * at the resources, then the objects, and stops at the first unknown name with its place in the
 * error. The two jobs share no state.
 */
#include "Tools/DataBuilder/DescriptionNames.h"

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Tools/NamesTable/NamesTable.h"

using nlohmann::json;

namespace
{
std::string Missing(const NamesTable& table, const char* kind, const std::string& text, const char* group)
{
    // The std::string around " '" is needed, since two character pointers cannot be joined with +.
    // Kind "tag", text "Enemy" and group "Tags" give: tag 'Enemy' is not in the names table's Tags
    // group, followed by the table's path.
    return kind + std::string(" '") + text + "' is not in the names table's " + group + " group (" + table.Path() + ")";
}

// "Scenes/Menu.scene" is the scene "Menu", as levels are loaded by name.
std::string SceneName(const std::string& level)
{
    // The folder is cut off before the extension is sought, so a dot in a folder name does no
    // harm: "v1.2/Menu" gives "Menu". Just the last dot counts, so "Menu.old.scene" gives
    // "Menu.old".
    const size_t slash = level.find_last_of('/');
    std::string name = slash == std::string::npos ? level : level.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
} // namespace

// Adds to the maps without clearing them: a name already there takes its new number and the others
// stay. Input of the wrong shape is passed over without an error.
void TagAndLayerNumbers::AddTagManagerFields(const json& fields)
{
    if (!fields.is_object())
        return;
    // The number comes from the slot, with empty slots counted: ["Enemy", "", "Boss"] makes Enemy
    // kFirstUserTag and Boss kFirstUserTag + 2. A name listed twice keeps the later slot.
    if (fields.contains("tags") && fields["tags"].is_array())
        for (size_t i = 0; i < fields["tags"].size(); ++i)
            if (fields["tags"][i].is_string() && !fields["tags"][i].get<std::string>().empty())
                m_Tags[fields["tags"][i].get<std::string>()] = kFirstUserTag + int(i);
    for (int index = 0; index < kNumLayers; ++index)
    {
        const char* field = TagManager::GetLayerFieldName(index);
        if (fields.contains(field) && fields[field].is_string() && !fields[field].get<std::string>().empty())
            m_Layers[fields[field].get<std::string>()] = index;
    }
}

// The engine's default tags and built-in layers, which every project has without naming them.
TagAndLayerNumbers::TagAndLayerNumbers()
    : m_Tags{{"Untagged", kUntagged}, {"Respawn", kRespawnTag}, {"Finish", kFinishTag}, {"EditorOnly", kEditorOnlyTag},
             {"MainCamera", kMainCameraTag}, {"Player", kPlayerTag}, {"GameController", kGameControllerTag}},
      m_Layers{{"Default", kDefaultLayer}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}}
{
}

int TagAndLayerNumbers::TagNumber(const std::string& name) const
{
    auto found = m_Tags.find(name);
    return found != m_Tags.end() ? found->second : -1;
}

int TagAndLayerNumbers::LayerIndex(const std::string& name) const
{
    auto found = m_Layers.find(name);
    return found != m_Layers.end() ? found->second : -1;
}

// Entries of the wrong shape are skipped, not reported, so true means that no unknown name was
// found, not that the description is well formed.
bool CheckDescriptionNames(const NamesTable& table, const json& description, const json& objects, std::string& error)
{
    if (description.contains("resources") && description["resources"].is_array())
    {
        const json& resources = description["resources"];
        // Paths are the one group looked up with HoldsIgnoringCase; tags, layers and scenes below
        // go through Holds.
        for (size_t i = 0; i < resources.size(); ++i)
            if (resources[i].is_object() && resources[i].contains("path") && resources[i]["path"].is_string() &&
                !table.HoldsIgnoringCase("Resources", resources[i]["path"].get<std::string>()))
            {
                error = "resources[" + std::to_string(i) + "]: field 'path': " +
                        Missing(table, "resource path", resources[i]["path"].get<std::string>(), "Resources");
                return false;
            }
    }
    for (const json& entry : objects)
    {
        if (!entry.is_object() || !entry.contains("class") || !entry["class"].is_string() || !entry.contains("fields") ||
            !entry["fields"].is_object())
            continue;
        const std::string className = entry["class"].get<std::string>();
        const json& fields = entry["fields"];
        const std::string object = "object '" + entry.value("name", std::string()) + "' (" + className + "): ";
        if (className == "TagManager")
        {
            if (fields.contains("tags") && fields["tags"].is_array())
                for (size_t i = 0; i < fields["tags"].size(); ++i)
                {
                    const json& tag = fields["tags"][i];
                    // An empty slot names nothing, and AddTagManagerFields skips it too, so it
                    // needs no entry in the table.
                    if (tag.is_string() && !tag.get<std::string>().empty() && !table.Holds("Tags", tag.get<std::string>()))
                    {
                        error = object + "field 'tags[" + std::to_string(i) + "]': " + Missing(table, "tag", tag.get<std::string>(), "Tags");
                        return false;
                    }
                }
            for (int index = 0; index < kNumLayers; ++index)
            {
                const char* field = TagManager::GetLayerFieldName(index);
                if (fields.contains(field) && fields[field].is_string() && !fields[field].get<std::string>().empty() &&
                    !table.Holds("Layers", fields[field].get<std::string>()))
                {
                    error = object + "field '" + field + "': " + Missing(table, "layer", fields[field].get<std::string>(), "Layers");
                    return false;
                }
            }
        }
        else if (className == "BuildSettings" && fields.contains("levels") && fields["levels"].is_array())
            for (size_t i = 0; i < fields["levels"].size(); ++i)
            {
                const json& level = fields["levels"][i];
                // The table is asked for the bare scene name, so levels of the same name in two
                // folders are both met by one entry. The index in the error tells which level was
                // meant.
                if (level.is_string() && !table.Holds("Scenes", SceneName(level.get<std::string>())))
                {
                    error = object + "field 'levels[" + std::to_string(i) + "]': " +
                            Missing(table, "scene", SceneName(level.get<std::string>()), "Scenes");
                    return false;
                }
            }
    }
    return true;
}

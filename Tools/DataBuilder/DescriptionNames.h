// The names a description uses, checked against the game's names table: the tags and layers of
// a TagManager, the scenes of a BuildSettings, the paths of "resources" and the tags and layers
// of nested game objects must each be in the table, so that code (which reads the table's
// constants class) and content cannot drift apart.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

class NamesTable;

// Tag numbers and layer indices by name: the project's, read from a TagManager description
// (user tags from 20000 in stored order, layers by index), and the engine's defaults.
class TagAndLayerNumbers
{
public:
    TagAndLayerNumbers();
    void AddTagManagerFields(const nlohmann::json& fields);
    // -1 when the name is neither the project's nor a default.
    int TagNumber(const std::string& name) const;
    int LayerIndex(const std::string& name) const;

private:
    std::map<std::string, int> m_Tags;
    std::map<std::string, int> m_Layers;
};

// Checks the merged objects and the "resources" of one description; false with `error` as
// "object '<name>' (<class>): field '<path>': <reason>" or "resources[i]: <reason>".
bool CheckDescriptionNames(const NamesTable& table, const nlohmann::json& description, const nlohmann::json& objects,
                           std::string& error);

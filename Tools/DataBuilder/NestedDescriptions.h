// Nested game objects and prefab instances in a description's "objects", turned into the flat
// objects the builder writes: each game object with its Transform and components, linked both
// ways (m_Component, m_GameObject, m_Father, m_Children in the order given), local IDs taken
// after the description's own.
//
//   {"gameObject": "Truck", "tag": "Truck", "layer": "Truck", "active": true (the default),
//    "fields": {<GameObject fields>}, "transform": {<Transform fields>},
//    "components": [{"class": "Rigidbody", "name": "<optional>", "fields": {...}}],
//    "children": [<nested game object or prefab instance>, ...]}
//   {"prefab": "Passenger.prefab.json", "name": "<optional>", "transform": {...},
//    "overrides": {"Skin:MeshRenderer": {"m_Enabled": false}, ":Transform": {...}}}
//
// A prefab description ("<name>.prefab.json", never built alone) holds {"prefab": <nested game
// object>}; an override is keyed by the path below the instance's root and the component's class
// (or name), and replaces the fields it names. Objects are named by path: "Truck/Body" for a game
// object, "Truck/Body:MeshRenderer" for a component, "Truck/Body:Transform" for its Transform; a
// name that repeats among siblings takes "#2", "#3"... Within a prefab, a reference to one of
// its own objects is written by its path from the prefab's root ("Passenger/Skin:MeshRenderer")
// and points into the instance.
#pragma once

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

class NamesTable;
class TagAndLayerNumbers;

// Per expanded object with overridden fields: the prefab file and the field names, so that a
// field its class lacks is reported as a fault of the override.
struct PrefabOverrideFields
{
    std::string prefab;
    std::set<std::string> fields;
};
typedef std::map<std::string, PrefabOverrideFields> PrefabOverrides;

// True when the entry is a nested game object or a prefab instance.
bool IsNestedEntry(const nlohmann::json& entry);
// A file that holds a prefab description ("*.prefab.json").
bool IsPrefabDescription(const std::string& fileName);

// Replaces every nested entry of `objects` by its flat objects. Tags and layers are named, and
// must be in `table` (when there is one) and have a number. False with `error` naming the
// object and the member.
bool ExpandNestedObjects(const std::string& descriptionPath, nlohmann::json& objects, const NamesTable* table,
                         const TagAndLayerNumbers& numbers, PrefabOverrides& overrides, std::string& error);

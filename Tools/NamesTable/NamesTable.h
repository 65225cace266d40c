// The game's names table (Content/names.json): every name that code and content must agree on
// (scenes, resource paths, tags, layers, object names, button ids, preference keys, ...), in
// groups of identifier -> text. The data builder checks descriptions against it, and the game
// assembly gets it as a C# constants class in which each text is written once.
//
//   {"groups": {"Scenes": {"Menu": "Menu", ...},
//               "Tags": {"Truck": {"same": "Layers.Truck"}, ...}, ...}}
//
// A value is the text, or {"same": "<Group>.<Identifier>"} for a name that another group already
// holds (the truck's tag is its layer's name): two entries with one text are refused.
#pragma once

#include <map>
#include <string>
#include <vector>

class NamesTable
{
public:
    static const char* const kFileName; // "names.json", at the top of a data folder's input
    // The group of the game's store-page addresses: each must be an http:// or https:// address.
    static const char* const kStorePagesGroup; // "StorePages"

    // Reads and checks the table; false with `error` naming the file, the entry and the reason.
    bool Read(const std::string& path, std::string& error);

    bool Empty() const { return m_Groups.empty(); }
    const std::string& Path() const { return m_Path; }
    // True when the group holds the text (its own or through "same").
    bool Holds(const std::string& group, const std::string& text) const;
    // As Holds, ignoring ASCII case (resource paths load by any spelling).
    bool HoldsIgnoringCase(const std::string& group, const std::string& text) const;

    // The C# source of the constants class: one static class per group, one const per entry.
    std::string ToCSharp(const std::string& className) const;

private:
    struct Entry
    {
        std::string identifier;
        std::string text;
        std::string same; // "<Group>.<Identifier>" when the text is another entry's
    };
    struct Group
    {
        std::string name;
        std::vector<Entry> entries; // in the table's order
    };
    std::string m_Path;
    std::vector<Group> m_Groups;
};

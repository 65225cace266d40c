/*
 * Loads a JSON table of named texts, checks it, answers whether a group holds a text, and writes
 * the table out as C# constants. Read fills the list of groups in two passes: the first validates
 * and stores the entries, the second resolves references from one entry to another. The lookups
 * and the C# writer work on that list, so Read must succeed first; before that, or after a failed
 * Read, the list is empty and lookups return false.
 */
#include "Tools/NamesTable/NamesTable.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

using nlohmann::json;

const char* const NamesTable::kFileName = "names.json";
const char* const NamesTable::kStorePagesGroup = "StorePages";

namespace
{
// The casts to unsigned char matter: passing a negative char to the character functions is
// undefined behaviour.
bool IsIdentifier(const std::string& text)
{
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// Folds byte by byte, so in the default C locale "Menu" equals "mENU", while letters outside ASCII
// must match exactly. The size test comes first so that b[i] stays in range.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string CSharpLiteral(const std::string& text)
{
    std::string literal = "\"";
    // Iterating as unsigned char keeps bytes of 0x80 and above out of the control-character
    // branch, so UTF-8 text passes through unchanged.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            literal += std::string("\\") + char(c);
        else if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04X", c);
            literal += escaped;
        }
        else
            literal += char(c);
    }
    return literal + "\"";
}
} // namespace

bool NamesTable::Read(const std::string& path, std::string& error)
{
    m_Path = path;
    m_Groups.clear();
    // Clearing the groups on each failure means a caller never sees a half-read table. The path is
    // kept.
    auto fail = [&](const std::string& message) {
        error = path + ": " + message;
        m_Groups.clear();
        return false;
    };
    json table;
    {
        std::ifstream input(path);
        if (!input)
            return fail("cannot be opened");
        try
        {
            input >> table;
        }
        catch (const json::exception& parseError)
        {
            return fail(std::string("is not valid JSON: ") + parseError.what());
        }
    }
    // The order of the tests matters: contains runs before table["groups"], because indexing a
    // missing key of a non-const object would insert it. An empty 'groups' object is accepted.
    if (!table.is_object() || table.size() != 1 || !table.contains("groups") || !table["groups"].is_object())
        return fail("must hold only a 'groups' object of name groups");

    // The text of each entry, to refuse a second entry with the same text.
    std::map<std::string, std::string> ownerOfText;
    std::map<std::string, const Entry*> byQualifiedName;
    for (const auto& groupItem : table["groups"].items())
    {
        const std::string groupName = groupItem.key();
        if (!IsIdentifier(groupName))
            return fail("group '" + groupName + "': a group's name must be a C# identifier");
        if (!groupItem.value().is_object())
            return fail("group '" + groupName + "': must be an object of identifier -> text");
        Group group;
        group.name = groupName;
        for (const auto& entryItem : groupItem.value().items())
        {
            Entry entry;
            entry.identifier = entryItem.key();
            const std::string where = "entry '" + groupName + "." + entry.identifier + "'";
            if (!IsIdentifier(entry.identifier))
                return fail(where + ": the identifier must be a C# identifier");
            const json& value = entryItem.value();
            if (value.is_string())
            {
                entry.text = value.get<std::string>();
                if (entry.text.empty())
                    return fail(where + ": the text is empty");
                // The game opens these addresses in the system's browser: web pages only.
                if (groupName == kStorePagesGroup && entry.text.rfind("https://", 0) != 0 &&
                    entry.text.rfind("http://", 0) != 0)
                    return fail(where + ": a store page must be an http:// or https:// address, got '" + entry.text + "'");
                // Texts are unique across all groups, compared exactly, so "Menu" and "menu" may
                // coexist. Entries that use "same" are not registered here.
                auto owner = ownerOfText.find(entry.text);
                if (owner != ownerOfText.end())
                    return fail(where + ": the text '" + entry.text + "' is already the text of '" + owner->second +
                                "'; name it with {\"same\": \"" + owner->second + "\"}");
                ownerOfText[entry.text] = groupName + "." + entry.identifier;
            }
            else if (value.is_object() && value.size() == 1 && value.contains("same") && value["same"].is_string())
                entry.same = value["same"].get<std::string>();
            else
                return fail(where + ": must be a text or {\"same\": \"<Group>.<Identifier>\"}, got " + value.dump());
            group.entries.push_back(entry);
        }
        m_Groups.push_back(group);
    }
    // The map holds pointers into m_Groups, so it is filled only once both levels of vectors have
    // stopped growing; a later push_back could leave them dangling.
    for (const Group& group : m_Groups)
        for (const Entry& entry : group.entries)
            byQualifiedName[group.name + "." + entry.identifier] = &entry;
    // Each "same" names an entry with a text of its own.
    for (Group& group : m_Groups)
        for (Entry& entry : group.entries)
        {
            if (entry.same.empty())
                continue;
            auto target = byQualifiedName.find(entry.same);
            // The test looks at the target's same, which stays set after resolving, so chains and
            // cycles are refused whatever the order of entries. One copy of the text is then
            // enough.
            if (target == byQualifiedName.end() || !target->second->same.empty())
                return fail("entry '" + group.name + "." + entry.identifier + "': 'same' must name an entry with a text of its own, got '" +
                            entry.same + "'");
            entry.text = target->second->text;
        }
    return true;
}

// Compares the resolved text, so an entry using "same" matches by the text that Read copied into
// it.
bool NamesTable::Holds(const std::string& groupName, const std::string& text) const
{
    for (const Group& group : m_Groups)
        if (group.name == groupName)
            for (const Entry& entry : group.entries)
                if (entry.text == text)
                    return true;
    return false;
}

bool NamesTable::HoldsIgnoringCase(const std::string& groupName, const std::string& text) const
{
    for (const Group& group : m_Groups)
        if (group.name == groupName)
            for (const Entry& entry : group.entries)
                if (SameIgnoringAsciiCase(entry.text, text))
                    return true;
    return false;
}

// An entry with its own text becomes a literal; a reference becomes a qualified constant. With
// class name Names, a Truck entry whose same is "Layers.Truck" gives "public const string Truck =
// Names.Layers.Truck;". The class name in front keeps a constant called Layers in the same group
// from hiding the group.
std::string NamesTable::ToCSharp(const std::string& className) const
{
    std::string source;
    source += "// Generated by the data builder from the names table; change the table, not this file.\n";
    source += "// Every name that code and content must agree on, each text written once.\n";
    source += "public static class " + className + "\n{\n";
    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        const Group& group = m_Groups[g];
        if (g)
            source += "\n";
        source += "    public static class " + group.name + "\n    {\n";
        for (const Entry& entry : group.entries)
            source += "        public const string " + entry.identifier + " = " +
                      (entry.same.empty() ? CSharpLiteral(entry.text) : className + "." + entry.same) + ";\n";
        source += "    }\n";
    }
    source += "}\n";
    return source;
}

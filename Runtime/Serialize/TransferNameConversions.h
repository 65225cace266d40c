// Process-wide registry of names under which serialised data was stored earlier: type names that
// may stand for a current type, and old field names of a class. Filled at start-up; the renames
// that classes declare at their registration arrive through AddDeclaredFieldRename once a program
// installs it as their receiver, and the data builder's description reader takes them.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <utility>

class TransferNameConversions
{
public:
    struct Less
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    struct PairLess
    {
        bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
        {
            int first = std::strcmp(a.first, b.first);
            return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
        }
    };
    // Stored type name -> accepted type name; equal keys keep their insertion order.
    typedef std::multimap<const char*, const char*, Less> TypeConversions;
    // (class type name, current field name) -> old field names.
    typedef std::map<std::pair<const char*, const char*>, std::set<const char*, Less>, PairLess> FieldRenames;

    // The names are not copied: they must be constant strings.
    void AddTypeConversion(const char* storedType, const char* acceptedType);
    void Add(const char* classType, const char* oldFieldName, const char* currentFieldName);

    const TypeConversions& GetTypeConversions() const { return m_TypeConversions; }
    const FieldRenames& GetFieldRenames() const { return m_FieldRenames; }

private:
    TypeConversions m_TypeConversions;
    FieldRenames m_FieldRenames;
};

// The one registry, created on first use.
TransferNameConversions& GetTransferNameConversions();
// Registers the type conversions of serialized files; called once by the persistent manager.
void RegisterTypeNameConversions();
// Registers the old field names of serialized classes; later calls do nothing.
void RegisterFieldRenames();
// Adds one class's field rename to the registry: the receiver of the renames that classes declare
// at their registration.
void AddDeclaredFieldRename(const char* classType, const char* oldFieldName, const char* currentFieldName);

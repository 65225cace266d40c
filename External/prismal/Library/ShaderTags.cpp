/*
 * Interns strings as small integers in a map created on first use and guarded by one mutex. A map
 * finds the ID of a string and a vector finds the string of an ID; both grow together, so an ID is
 * always an index into the vector.
 */
#include "External/prismal/Library/ShaderTags.h"

#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Word.h"

#include <map>
#include <string>
#include <vector>

namespace Prismal
{
namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

struct TagMap
{
    std::map<std::string, int, CaseInsensitiveLess> ids;
    std::vector<const std::string*> names; // by ID, pointing at the map's keys
};

Mutex& TagMutex()
{
    static Mutex mutex;
    return mutex;
}

TagMap* g_Tags = nullptr;
} // namespace

int GetShaderTagID(const char* name)
{
    const std::string key(name != nullptr ? name : "");
    Mutex::AutoLock lock(TagMutex());
    if (g_Tags == nullptr)
        g_Tags = MIREL_NEW(TagMap, kMemShader)();
    auto found = g_Tags->ids.find(key);
    if (found != g_Tags->ids.end())
        return found->second;
    const int id = static_cast<int>(g_Tags->names.size());
    auto inserted = g_Tags->ids.emplace(key, id).first;
    // Map nodes stay in place when others are inserted, so the stored key pointers remain valid.
    g_Tags->names.push_back(&inserted->first);
    return id;
}

const char* GetShaderTagName(int id)
{
    // The returned pointer outlives the lock but not CleanupShaderTags, which frees the keys.
    Mutex::AutoLock lock(TagMutex());
    if (g_Tags == nullptr || id < 0 || static_cast<size_t>(id) >= g_Tags->names.size())
        return "<unknown tag>";
    return g_Tags->names[id]->c_str();
}

void CleanupShaderTags()
{
    Mutex::AutoLock lock(TagMutex());
    MIREL_DELETE(g_Tags, kMemShader);
    g_Tags = nullptr;
}
} // namespace Prismal

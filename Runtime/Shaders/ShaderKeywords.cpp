/*
 * Numbers shader keyword names in order of first registration, in one process-wide map behind a
 * mutex. The first lookup or Initialize builds the map with the built-in names, so their indices
 * come before those of names registered later. GetOrCreate then finds a name or gives it the map's
 * current size, which stays unique because entries are not removed one by one; Cleanup drops them
 * all together.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Mutex.h"

#include <map>
#include <string>

ShaderKeywordSet g_ShaderKeywords;

namespace
{
typedef std::map<std::string, ShaderKeyword, std::less<std::string>,
                 stl_allocator<std::pair<const std::string, ShaderKeyword>, kMemShader>>
    KeywordTable;

// The position in this list is the index, SPOT 0 and SHADOWS_OFF 5 for example, so reordering it
// renumbers the bits.
const char* const kBuiltinKeywords[] = {"SPOT",
                                        "DIRECTIONAL",
                                        "DIRECTIONAL_COOKIE",
                                        "POINT",
                                        "POINT_COOKIE",
                                        "SHADOWS_OFF",
                                        "SHADOWS_DEPTH",
                                        "SHADOWS_SCREEN",
                                        "SHADOWS_CUBE",
                                        "SHADOWS_SOFT",
                                        "SHADOWS_SPLIT_SPHERES",
                                        "SHADOWS_NATIVE",
                                        "LIGHTMAP_OFF",
                                        "LIGHTMAP_ON",
                                        "DIRLIGHTMAP_OFF",
                                        "DIRLIGHTMAP_ON",
                                        "VERTEXLIGHT_ON",
                                        "SOFTPARTICLES_ON",
                                        "HDR_LIGHT_PREPASS_ON"};

Mutex& TableMutex()
{
    static Mutex mutex;
    return mutex;
}

KeywordTable* g_Table = nullptr;

// Caller holds the lock.
void CreateTableLocked()
{
    if (g_Table != nullptr)
        return;
    g_Table = MIREL_NEW(KeywordTable, kMemShader)();
    // The size is read before the insert, so it is the next free index.
    for (const char* name : kBuiltinKeywords)
        g_Table->emplace(name, static_cast<ShaderKeyword>(g_Table->size()));
}
} // namespace

ShaderKeyword ShaderKeywordMap::GetOrCreate(const char* name)
{
    Mutex::AutoLock lock(TableMutex());
    CreateTableLocked();
    // std::string must not be built from a null pointer, so null is looked up as the empty name.
    const std::string key(name != nullptr ? name : "");
    auto found = g_Table->find(key);
    if (found != g_Table->end())
        return found->second;
    const ShaderKeyword count = static_cast<ShaderKeyword>(g_Table->size());
    // A refused name is not stored, so the table does not grow past 64 entries.
    if (count >= kMaxShaderKeywords)
        return count;
    g_Table->emplace(key, count);
    return count;
}

void ShaderKeywordMap::Initialize()
{
    Mutex::AutoLock lock(TableMutex());
    CreateTableLocked();
}

// A later lookup rebuilds the table. Built-in names get their old indices back, while other names
// are numbered anew in the order they then arrive.
void ShaderKeywordMap::Cleanup()
{
    Mutex::AutoLock lock(TableMutex());
    MIREL_DELETE(g_Table, kMemShader);
    g_Table = nullptr;
}

int ShaderKeywordMap::Count()
{
    Mutex::AutoLock lock(TableMutex());
    return g_Table != nullptr ? static_cast<int>(g_Table->size()) : 0;
}

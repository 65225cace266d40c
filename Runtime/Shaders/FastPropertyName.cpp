/*
 * Turns a name into an integer by asking one process-wide map first and the built-in tables
 * second, then storing the answer under a private copy of the name. A user ID is the name's
 * position in userNames, which is how GetName reverses it, while a tagged ID goes back to the
 * built-in tables. One mutex guards both containers, and Init creates the map on demand.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Mutex.h"

#include <cstring>
#include <map>
#include <vector>

namespace
{
// Compares the text, because the default order on const char* would compare addresses and miss an
// equal name held in another buffer.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys are private copies of the names; user names are also kept by ID for GetName.
struct NameMap
{
    std::map<const char*, int, NameLess, stl_allocator<std::pair<const char* const, int>, kMemShader>> ids;
    std::vector<const char*, stl_allocator<const char*, kMemShader>> userNames;
};

// The local static is constructed on first use, so a name registered during static initialisation
// already finds a working mutex.
Mutex& NameMapMutex()
{
    static Mutex mutex;
    return mutex;
}

NameMap* g_NameMap = nullptr;

char* CopyName(const char* name)
{
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MIREL_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

int FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = kNotInitialized;
        return index;
    }
    Mutex::AutoLock lock(NameMapMutex());
    if (g_NameMap == nullptr)
        g_NameMap = MIREL_NEW(NameMap, kMemShader)();
    auto found = g_NameMap->ids.find(name);
    if (found != g_NameMap->ids.end())
    {
        index = found->second;
        return index;
    }

    // The tag sits in the top two bits and the table index below it: vector 8 becomes 0x40000008,
    // matrix 2 becomes 0x80000002.
    int id;
    int builtin;
    if ((builtin = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name)) >= 0)
        id = static_cast<int>(kBuiltinVectorTag | static_cast<uint32_t>(builtin));
    else if ((builtin = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, name)) >= 0)
        id = static_cast<int>(kBuiltinMatrixTag | static_cast<uint32_t>(builtin));
    else if ((builtin = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kTexEnv, name)) >= 0)
        id = static_cast<int>(kBuiltinTexEnvTag | static_cast<uint32_t>(builtin));
    else
        id = static_cast<int>(g_NameMap->userNames.size());

    char* copy = CopyName(name);
    g_NameMap->ids.emplace(copy, id);
    // Built-in names stay out of userNames, so its size is still the next free user ID.
    if (!IsBuiltin(id))
        g_NameMap->userNames.push_back(copy);
    index = id;
    return index;
}

const char* FastPropertyName::GetName(int id)
{
    // This test comes first because -1 has all bits set and would otherwise pass for a tagged
    // texture environment.
    if (id == kNotInitialized)
        return "<noninit>";
    const uint32_t tag = static_cast<uint32_t>(id) & kTagMask;
    const int tableIndex = static_cast<int>(static_cast<uint32_t>(id) & kIndexMask);
    const char* name = nullptr;
    if (tag == kBuiltinVectorTag)
        name = BuiltinShaderParamNames::GetName(BuiltinShaderParamNames::kVector, tableIndex);
    else if (tag == kBuiltinMatrixTag)
        name = BuiltinShaderParamNames::GetName(BuiltinShaderParamNames::kMatrix, tableIndex);
    else if (tag == kBuiltinTexEnvTag)
        name = BuiltinShaderParamNames::GetName(BuiltinShaderParamNames::kTexEnv, tableIndex);
    else
    {
        Mutex::AutoLock lock(NameMapMutex());
        if (g_NameMap != nullptr && static_cast<size_t>(id) < g_NameMap->userNames.size())
            name = g_NameMap->userNames[id];
    }
    return name != nullptr ? name : "<noninit>";
}

void FastPropertyName::Cleanup()
{
    Mutex::AutoLock lock(NameMapMutex());
    if (g_NameMap == nullptr)
        return;
    // userNames holds the same pointers as the map keys, so each copy is freed once, through the
    // map.
    for (auto& entry : g_NameMap->ids)
        MIREL_FREE(kMemShader, const_cast<char*>(entry.first));
    MIREL_DELETE(g_NameMap, kMemShader);
    g_NameMap = nullptr;
}

/*
 * Answers class lookups from two maps, by name and by runtime class, and asks the provider only on
 * the first request for a key. Null answers are stored as well, so a class that appears later is
 * found only after InvalidateCache.
 */
#include "Runtime/Scripting/ScriptingTypeRegistry.h"

MonoClass* ScriptingTypeRegistry::GetType(const char* nameSpace, const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Null names are looked up as empty strings, so both share one entry.
    std::pair<std::string, std::string> key(nameSpace ? nameSpace : "", name ? name : "");
    auto found = m_ByName.find(key);
    if (found != m_ByName.end())
        return found->second;
    MonoClass* klass = m_Provider->FindClass(key.first.c_str(), key.second.c_str());
    MonoClass* type = klass ? m_Provider->Provide(klass) : nullptr;
    m_ByName.emplace(key, type);
    return type;
}

MonoClass* ScriptingTypeRegistry::GetTypeFromClass(MonoClass* klass)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Tests for the entry, not its value, so a cached null is returned too.
    auto found = m_ByClass.find(klass);
    if (found != m_ByClass.end())
        return found->second;
    MonoClass* type = m_Provider->Provide(klass);
    m_ByClass.emplace(klass, type);
    return type;
}

MonoClass* ScriptingTypeRegistry::GetTypeFromSystemType(MonoObject* systemType)
{
    if (!systemType)
        return nullptr;
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(systemType));
    MonoClass* klass = type ? mono_class_from_mono_type(type) : nullptr;
    return klass ? GetTypeFromClass(klass) : nullptr;
}

void ScriptingTypeRegistry::InvalidateCache()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Both maps are emptied under one lock, so no lookup sees only one of them cleared.
    m_ByName.clear();
    m_ByClass.clear();
}

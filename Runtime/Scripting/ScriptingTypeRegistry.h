// Cache of managed classes by (namespace, name) and by runtime class; misses are cached too, and
// everything is dropped when the assemblies are reloaded.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>


// Finds classes for the registry; the MonoManager implements it.
class IScriptingTypeProvider
{
public:
    virtual ~IScriptingTypeProvider() {}
    virtual MonoClass* FindClass(const char* nameSpace, const char* name) = 0;
    virtual MonoClass* Provide(MonoClass* klass) = 0;
    virtual void Release(MonoClass* type) = 0;
};

class ScriptingTypeRegistry
{
public:
    explicit ScriptingTypeRegistry(IScriptingTypeProvider* provider) : m_Provider(provider) {}

    MonoClass* GetType(const char* nameSpace, const char* name);
    MonoClass* GetTypeFromClass(MonoClass* klass);
    // The class behind a System.Type object; null for null.
    MonoClass* GetTypeFromSystemType(MonoObject* systemType);
    void InvalidateCache();

private:
    std::map<std::pair<std::string, std::string>, MonoClass*> m_ByName;
    std::map<MonoClass*, MonoClass*> m_ByClass;
    IScriptingTypeProvider* m_Provider;
    // A script cache may be built on the loading thread while the main thread looks up classes.
    std::recursive_mutex m_Mutex;
};

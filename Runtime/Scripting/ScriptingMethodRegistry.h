// Cache of ScriptingMethod records by (class, name, flags) and by runtime method. A miss is
// cached as a null entry that answers every later lookup of that class and name.
#pragma once

#include "Runtime/Scripting/ScriptingMethod.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class ScriptingTypeRegistry;

// Produces method records for the registry; ScriptingMethodFactory_Mono implements it.
class IScriptingMethodFactory
{
public:
    virtual ~IScriptingMethodFactory() {}
    virtual ScriptingMethod* Produce(MonoClass* klass, const char* name, int flags) = 0;
    virtual ScriptingMethod* Produce(MonoMethod* method) = 0;
    virtual void Release(ScriptingMethod* method) = 0;
};

class ScriptingMethodRegistry
{
public:
    ScriptingMethodRegistry(IScriptingMethodFactory* factory, ScriptingTypeRegistry* typeRegistry)
        : m_Factory(factory), m_TypeRegistry(typeRegistry) {}
    ~ScriptingMethodRegistry() { InvalidateCache(); }

    ScriptingMethod* GetMethod(MonoClass* klass, const char* name, int flags = 0);
    ScriptingMethod* GetMethodByNames(const char* nameSpace, const char* className, const char* name, int flags = 0);
    ScriptingMethod* GetMethodForRuntimeMethod(MonoMethod* method);
    void GetMethods(MonoClass* klass, std::vector<ScriptingMethod*>& output, int flags);
    void InvalidateCache();

private:
    typedef std::map<std::string, std::vector<ScriptingMethod*>> MethodsByName;
    std::map<MonoClass*, MethodsByName> m_ByClass;
    std::map<MonoMethod*, ScriptingMethod*> m_ByRuntimeMethod;
    IScriptingMethodFactory* m_Factory;
    ScriptingTypeRegistry* m_TypeRegistry;
    std::recursive_mutex m_Mutex;
};

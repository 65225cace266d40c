#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
template<class Predicate>
MonoScript* FindScript(std::set<int>& scripts, Predicate matches)
{
    for (std::set<int>::iterator it = scripts.begin(); it != scripts.end();)
    {
        // A listed script that is not in memory yet (a data file's script that no loaded
        // behaviour has named) is loaded from its file; only one that cannot be had leaves.
        MonoScript* script = PPtr<MonoScript>(*it);
        if (!script)
        {
            it = scripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}
}

ScriptingManager::~ScriptingManager()
{
    m_Scripts.clear();
}

void ScriptingManager::RegisterScript(MonoScript* script)
{
    if (script)
        m_Scripts.insert(script->GetInstanceID());
}

MonoScript* ScriptingManager::FindScriptByClassName(const char* className)
{
    const std::string name = className ? className : "";
    return FindScript(m_Scripts, [&name](MonoScript& script) { return script.GetScriptClassName() == name; });
}

MonoScript* ScriptingManager::FindScriptByClass(MonoClass* klass)
{
    if (!klass)
        return nullptr;
    return FindScript(m_Scripts, [klass](MonoScript& script) { return script.GetClass() == klass; });
}

ScriptingManager* GetScriptingManagerPtr()
{
    return GetMonoManagerPtr();
}

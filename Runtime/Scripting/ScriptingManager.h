// ScriptingManager: the global manager of game-manager slot 5 that holds the set of registered
// MonoScripts; the MonoManager derives from it and adds the loaded assemblies and class tables.
#pragma once

#include <set>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Mono/MonoIncludes.h"

class MonoScript;

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ScriptingManager() override;

    // Adds the script's instance ID to the script set.
    void RegisterScript(MonoScript* script);
    // The first script of the set with that class name / class; entries whose object no longer
    // exists are removed on the way.
    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScriptByClass(MonoClass* klass);

    const std::set<int>& GetScriptInstanceIDs() const { return m_Scripts; }

protected:
    std::set<int> m_Scripts;
};

ScriptingManager* GetScriptingManagerPtr();

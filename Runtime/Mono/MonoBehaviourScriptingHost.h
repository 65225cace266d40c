// The scripting host's answers to the object model: managed handles and wrappers, and the
// script-component queries of AddComponent and destruction, over MonoBehaviour and MonoScript.
#pragma once

#include "Runtime/BaseClasses/ScriptingHostInterface.h"

class MonoBehaviourScriptingHost : public ScriptingHost
{
public:
    ScriptingGCHandle GCHandleNew(ScriptingObjectPtr object) override;
    void GCHandleFree(ScriptingGCHandle handle) override;
    void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override;
    int GetScriptType(MonoScript* script) override;
    bool IsEditorScript(MonoScript* script) override;
    std::string GetScriptName(MonoScript* script) override;
    void SetScript(Object* behaviour, MonoScript* script) override;
    void CallResetMethod(Object* behaviour) override;
    bool IsBeingDestroyed(Object* behaviour) override;
    MonoScript* FindScriptByClassName(const char* className) override;
    MonoScript* GetBehaviourScript(Object* behaviour) override;
    std::vector<ScriptRequiredType> GetRequiredComponents(MonoScript* script) override;
    bool IsComponentOfType(Object* component, const void* type) override;
    bool IsInstanceOfScriptClass(Object* behaviour, MonoScript* script) override;
    std::string GetScriptFullClassName(Object* behaviour) override;
};

// The one host of the process, for the program's wiring to install.
ScriptingHost* GetMonoBehaviourScriptingHost();

// What the object model needs of the scripting host: the managed wrappers' handles and the
// script-component queries of AddComponent and destruction. Until the host installs itself the
// answers are those of a player without scripts (no handles, no scripts).
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"

class Object;
class MonoScript;

// One managed type that a script class requires through its component-requirement attribute.
struct ScriptRequiredType
{
    const void* type = nullptr;         // the managed type, opaque here
    std::string nameSpace;
    std::string name;
    MonoScript* scriptOfType = nullptr; // the script registered for the type's class, or null
};

class ScriptingHost
{
public:
    virtual ~ScriptingHost() {}
    virtual ScriptingGCHandle GCHandleNew(ScriptingObjectPtr object) = 0;
    virtual void GCHandleFree(ScriptingGCHandle handle) = 0;
    virtual void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) = 0;

    // 0 behaviour script, 1 not a behaviour, -1 no cache yet, -3 no class of the script's name,
    // -4 abstract, -5 interface, -6 generic, other negative codes for other invalid classes.
    virtual int GetScriptType(MonoScript* script) = 0;
    virtual bool IsEditorScript(MonoScript* script) = 0;
    virtual std::string GetScriptName(MonoScript* script) = 0;
    // Binds the script to a freshly added MonoBehaviour (the behaviour may be destroyed on the way).
    virtual void SetScript(Object* behaviour, MonoScript* script) = 0;
    virtual void CallResetMethod(Object* behaviour) = 0;
    // The behaviour's destroying flag.
    virtual bool IsBeingDestroyed(Object* behaviour) = 0;
    virtual MonoScript* FindScriptByClassName(const char* className) = 0;
    // The script a script component runs, or null.
    virtual MonoScript* GetBehaviourScript(Object* behaviour) = 0;
    // The non-null types the script class requires, in attribute order.
    virtual std::vector<ScriptRequiredType> GetRequiredComponents(MonoScript* script) = 0;
    // The component's script class (for a script component) or the managed class of its native
    // class is the type or derives from it.
    virtual bool IsComponentOfType(Object* component, const void* type) = 0;
    // The behaviour has a managed instance whose class is the script's class or derives from it.
    virtual bool IsInstanceOfScriptClass(Object* behaviour, MonoScript* script) = 0;
    // Namespace-qualified class name of the behaviour's script; empty without one.
    virtual std::string GetScriptFullClassName(Object* behaviour) = 0;
};

ScriptingHost* GetScriptingHost();
void SetScriptingHost(ScriptingHost* host);

// Forwarders with the "absent" answers when no host is installed.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object);

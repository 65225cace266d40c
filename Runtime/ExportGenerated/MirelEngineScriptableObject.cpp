// Native side of MirelEngine.ScriptableObject: the engine object behind a scripted asset, made
// for a managed object constructed with new, or made first by CreateInstance.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingTypeRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The scriptable-object script of the class, or null with the reason logged.
MonoScript* FindScriptForScriptableObjectClass(MonoClass* klass)
{
    if (!klass)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const char* name = mono_class_get_name(klass);
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClass(klass) : nullptr;
    if (!script)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.", name));
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           name));
        return nullptr;
    }
    if (!script->GetClass())
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name));
        return nullptr;
    }
    return script;
}

// A new behaviour with a runtime instance ID; null (logged) while the class registry still holds
// a stand-in for the class.
MonoBehaviour* ProduceBehaviour()
{
    Object* object = Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
    if (!behaviour)
    {
        ErrorString("ScriptableObject: script components are not available in this build; no instance is created");
        if (object)
            DestroySingleObject(object);
    }
    return behaviour;
}

// Reset of the object, the script's own Reset, then the awake of an object made from code.
void AwakeNewScriptableObject(MonoBehaviour& behaviour)
{
    behaviour.Reset();
    behaviour.CallResetMethod();
    behaviour.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The managed constructor's call. An object the engine made is connected already and left alone.
void ScriptableObject_Internal_CreateScriptableObject(MonoObject* self)
{
    if (!self || GetInstanceIDFromScriptingWrapper(self) != 0)
        return;
    MonoClass* klass = mono_object_get_class(self);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                         nameSpace, *nameSpace ? "." : "", name, name));
    MonoScript* script = FindScriptForScriptableObjectClass(klass);
    MonoBehaviour* behaviour = script ? ProduceBehaviour() : nullptr;
    if (!behaviour)
        return;
    behaviour->SetScript(script, self);
    AwakeNewScriptableObject(*behaviour);
}

// The engine object first, then its managed instance, whose constructor finds it connected.
MonoObject* ScriptableObject_CreateInstanceFromType(MonoObject* systemType)
{
    MonoClass* klass = nullptr;
    if (systemType)
    {
        MonoManager* manager = GetMonoManagerPtr();
        klass = manager ? manager->GetScriptingTypeRegistry().GetTypeFromSystemType(systemType) : nullptr;
    }
    MonoScript* script = FindScriptForScriptableObjectClass(klass);
    MonoBehaviour* behaviour = script ? ProduceBehaviour() : nullptr;
    if (!behaviour)
        return nullptr;
    behaviour->SetScript(script);
    MonoObject* instance = behaviour->GetInstance();
    if (!instance)
    {
        DestroySingleObject(behaviour);
        return nullptr;
    }
    AwakeNewScriptableObject(*behaviour);
    return instance;
}
}

void AppendScriptableObjectBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.ScriptableObject::Internal_CreateScriptableObject",
                     reinterpret_cast<const void*>(&ScriptableObject_Internal_CreateScriptableObject)});
    table.push_back({"MirelEngine.ScriptableObject::CreateInstanceFromType",
                     reinterpret_cast<const void*>(&ScriptableObject_CreateInstanceFromType)});
}

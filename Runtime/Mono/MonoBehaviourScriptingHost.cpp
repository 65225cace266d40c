/*
 * Lets code that holds only Object pointers and untyped class pointers ask about scripts and act
 * on them. Calls that take a behaviour narrow it with a checked cast first, so another kind of
 * object gets false, null or an empty string, or is left untouched. The work is then forwarded to
 * MonoBehaviour, MonoScript or the scripting manager. Managed classes cross this boundary as void
 * pointers: GetRequiredComponents puts them in its entries, and IsComponentOfType takes such a
 * pointer back.
 */
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

namespace
{
MonoBehaviour* AsBehaviour(Object* object)
{
    return dynamic_pptr_cast<MonoBehaviour>(object);
}

// The pointer must really be a MonoClass, since the cast cannot check it. The final 1 makes
// interfaces count as well as base classes, and a class counts as a subclass of itself.
bool ClassIsSubclassOf(MonoClass* klass, const void* type)
{
    MonoClass* base = static_cast<MonoClass*>(const_cast<void*>(type));
    return klass && base && mono_class_is_subclass_of(klass, base, 1);
}
}

ScriptingGCHandle MonoBehaviourScriptingHost::GCHandleNew(ScriptingObjectPtr object)
{
    return ScriptingGCHandleNew(ToMono(object), true);
}

void MonoBehaviourScriptingHost::GCHandleFree(ScriptingGCHandle handle)
{
    ScriptingGCHandleRelease(handle);
}

void MonoBehaviourScriptingHost::SetCachedPtr(ScriptingObjectPtr wrapper, Object* object)
{
    ScriptingObjectSetCachedPtr(ToMono(wrapper), object);
}

int MonoBehaviourScriptingHost::GetScriptType(MonoScript* script)
{
    return script ? script->GetScriptType() : -1;
}

bool MonoBehaviourScriptingHost::IsEditorScript(MonoScript* script)
{
    return script && script->IsEditorScript();
}

std::string MonoBehaviourScriptingHost::GetScriptName(MonoScript* script)
{
    if (!script)
        return std::string();
    // Scripts made at run time carry no asset name; their class name stands for it.
    const char* name = script->GetName();
    // The pointer is tested before its first character, so a null name and an empty one both fall
    // back.
    return name && *name ? std::string(name) : script->GetScriptClassName();
}

void MonoBehaviourScriptingHost::SetScript(Object* behaviour, MonoScript* script)
{
    if (MonoBehaviour* target = AsBehaviour(behaviour))
        target->SetScript(script);
}

void MonoBehaviourScriptingHost::CallResetMethod(Object* behaviour)
{
    if (MonoBehaviour* target = AsBehaviour(behaviour))
        target->CallResetMethod();
}

bool MonoBehaviourScriptingHost::IsBeingDestroyed(Object* behaviour)
{
    MonoBehaviour* target = AsBehaviour(behaviour);
    // False also covers objects that are not behaviours, so it does not prove that the object is
    // staying alive.
    return target && target->IsDestroying();
}

MonoScript* MonoBehaviourScriptingHost::FindScriptByClassName(const char* className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->FindScriptByClassName(className) : nullptr;
}

MonoScript* MonoBehaviourScriptingHost::GetBehaviourScript(Object* behaviour)
{
    MonoBehaviour* target = AsBehaviour(behaviour);
    return target ? target->GetScript() : nullptr;
}

std::vector<ScriptRequiredType> MonoBehaviourScriptingHost::GetRequiredComponents(MonoScript* script)
{
    std::vector<ScriptRequiredType> required;
    MonoArray* types = script ? GetRequiredComponentsFromAttributes(script->GetClass()) : nullptr;
    // A null array, from a missing script or a class that requires nothing, counts as 0 and the
    // result stays empty.
    const size_t count = types ? mono_array_length(types) : 0;
    ScriptingManager* manager = GetScriptingManagerPtr();
    for (size_t i = 0; i < count; ++i)
    {
        MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
        MonoClass* klass = type ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
        if (!klass)
            continue;
        ScriptRequiredType entry;
        entry.type = klass;
        entry.nameSpace = mono_class_get_namespace(klass);
        entry.name = mono_class_get_name(klass);
        entry.scriptOfType = manager ? manager->FindScriptByClass(klass) : nullptr;
        required.push_back(entry);
    }
    return required;
}

bool MonoBehaviourScriptingHost::IsComponentOfType(Object* component, const void* type)
{
    if (!component || !type)
        return false;
    // Behaviours share one engine class ID, so only the script's own class can tell them apart;
    // other components are matched through the managed class of their ID.
    if (MonoBehaviour* behaviour = AsBehaviour(component))
        return ClassIsSubclassOf(behaviour->GetClass(), type);
    return ClassIsSubclassOf(ClassIDToScriptingClass(component->GetClassIDVirtual()), type);
}

bool MonoBehaviourScriptingHost::IsInstanceOfScriptClass(Object* behaviour, MonoScript* script)
{
    MonoBehaviour* target = AsBehaviour(behaviour);
    MonoObject* instance = target ? target->GetInstance() : nullptr;
    MonoClass* scriptClass = script ? script->GetClass() : nullptr;
    // Compares the class of the live instance, not the script reference, because the reference can
    // change before the instance is rebuilt. An instance of a derived class passes.
    return instance && scriptClass && mono_class_is_subclass_of(mono_object_get_class(instance), scriptClass, 1);
}

std::string MonoBehaviourScriptingHost::GetScriptFullClassName(Object* behaviour)
{
    MonoBehaviour* target = AsBehaviour(behaviour);
    return target ? target->GetScriptFullClassName() : std::string();
}

ScriptingHost* GetMonoBehaviourScriptingHost()
{
    // Built on the first call and shared by all later ones; callers must not delete it.
    static MonoBehaviourScriptingHost host;
    return &host;
}

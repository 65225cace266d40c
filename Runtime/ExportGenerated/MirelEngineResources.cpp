// Native side of MirelEngine.Resources: objects of the built resources by path and type.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingTypeRegistry.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Interfaces count: a wrapper of a class implementing the requested interface matches it.
bool WrapperIsOfType(MonoObject* wrapper, MonoClass* type)
{
    MonoClass* klass = mono_object_get_class(wrapper);
    return klass == type || mono_class_is_subclass_of(klass, type, true);
}

// The first component of the game object whose wrapper is of the type; null (no error) when none.
MonoObject* ComponentOfType(GameObject& gameObject, MonoClass* type)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        MonoObject* wrapper = component ? GetScriptingWrapperForObject(component) : nullptr;
        if (wrapper && WrapperIsOfType(wrapper, type))
            return wrapper;
    }
    return nullptr;
}

MonoClass* ClassOfSystemType(MonoObject* systemType)
{
    if (MonoManager* manager = GetMonoManagerPtr())
        return manager->GetScriptingTypeRegistry().GetTypeFromSystemType(systemType);
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(systemType));
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// The slot's object checked by its C++ class: while the class list still registers a stand-in
// under the ResourceManager's class ID, a class-ID test alone would accept the stand-in.
ResourceManager* LoadedResourceManager()
{
    return dynamic_cast<ResourceManager*>(GetGameManagerIfExists(kResourceManager));
}

MonoObject* Resources_Load(MonoString* path, MonoObject* systemType)
{
    if (!systemType)
        RaiseNullReferenceException("(null)");
    MonoClass* type = ClassOfSystemType(systemType);
    ResourceManager* resources = LoadedResourceManager();
    if (!type || !resources)
        return nullptr;
    // Resource paths are stored lower-cased, ASCII letters only, whatever the culture.
    const ResourceManager::Range range = resources->GetPathRange(ToLowerString(ScriptingStringToCppString(path)));
    for (ResourceManager::Container::const_iterator entry = range.first; entry != range.second; ++entry)
    {
        Object* object = entry->second.Get();
        if (!object)
            continue;
        resources->PreloadDependencies(object->GetInstanceID());
        MonoObject* wrapper = GetScriptingWrapperForObject(object);
        if (!wrapper)
            continue;
        if (WrapperIsOfType(wrapper, type))
            return wrapper;
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        {
            if (MonoObject* component = ComponentOfType(*gameObject, type))
                return component;
        }
    }
    return nullptr;
}
}

void AppendResourcesBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Resources::Load", reinterpret_cast<const void*>(&Resources_Load)});
}

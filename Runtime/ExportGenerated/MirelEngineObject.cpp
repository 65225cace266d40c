// Native side of MirelEngine.Object: equality as scripts see it, copies, destruction, search by
// type, names and the objects kept across level loads.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/CloneObject.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <string>

namespace
{
// Both wrappers go on unconverted, so a null or destroyed one is judged by CompareBaseObjects
// instead of being stopped by a checked conversion.
bool Object_CompareBaseObjectsInternal(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs);
}

// The result of the checked conversion is dereferenced without a null test, so this relies on that
// conversion not returning when the wrapper has no live object. The copy goes back to the script
// as a wrapper.
MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    Object& source = *ScriptingObjectToObjectOfClassChecked<Object>(data);
    return ObjectToScriptingObject(CloneObject(source));
}

// Works like Object_Internal_CloneSingle but places the copy. Position and rotation arrive as
// addresses and are read unconditionally, so both must point to valid values.
MonoObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                            const Quaternionf* rotation)
{
    Object& source = *ScriptingObjectToObjectOfClassChecked<Object>(data);
    return ObjectToScriptingObject(InstantiateObject(source, *position, *rotation));
}

// Only the instance ID travels, so that a wrapper whose object is already gone still names it.
void Object_Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScripting(GetInstanceIDFromScriptingWrapper(object), delay);
}

// The allow-destroying-assets flag has no effect in the player.
void Object_DestroyImmediate(MonoObject* object, bool)
{
    // Unlike Object_Destroy this needs the live native object, so it uses the unchecked
    // conversion, and a wrapper without an object is ignored.
    if (Object* target = ScriptingObjectToObjectOfClass<Object>(object))
        DestroyObjectFromScriptingImmediate(target);
}

MonoArray* Object_FindObjectsOfType(MonoObject* type)
{
    return FindObjectsOfScriptingType(type, 1);
}

MonoString* Object_get_name(MonoObject* self)
{
    Object* object = ScriptingObjectToObjectOfClassChecked<Object>(self);
    return CreateScriptingString(object->GetName());
}

void Object_set_name(MonoObject* self, MonoString* value)
{
    // The object is resolved before the string is built, so a conversion that raises leaves no
    // std::string behind on this frame.
    Object* object = ScriptingObjectToObjectOfClassChecked<Object>(self);
    // The local copy owns the characters that c_str() points to and must stay alive until SetName
    // returns.
    const std::string name = ScriptingStringToCppString(value);
    object->SetName(name.c_str());
}

void Object_DontDestroyOnLoad(MonoObject* target)
{
    // A null or destroyed target is skipped without an error, as in Object_DestroyImmediate.
    if (Object* object = ScriptingObjectToObjectOfClass<Object>(target))
        DontDestroyOnLoad(object);
}

// A missing or destroyed object describes itself as "null" instead of raising.
MonoString* Object_ToString(MonoObject* self)
{
    // The unchecked conversion may yield null, and that null is passed on, so
    // FormatObjectDescription has to accept it.
    return ScriptingStringFromStdString(FormatObjectDescription(ScriptingObjectToObjectOfClass<Object>(self)));
}
}

// Each entry pairs the managed name, written as namespace, class, two colons and method, with a
// function address. The cast drops the signature, so the compiler cannot notice a parameter list
// that differs from the managed declaration; change both sides together.
void AppendObjectBindings(std::vector<InternalCallEntry>& table)
{
    table.push_back({"MirelEngine.Object::CompareBaseObjectsInternal", reinterpret_cast<const void*>(&Object_CompareBaseObjectsInternal)});
    table.push_back({"MirelEngine.Object::Internal_CloneSingle", reinterpret_cast<const void*>(&Object_Internal_CloneSingle)});
    table.push_back({"MirelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                     reinterpret_cast<const void*>(&Object_INTERNAL_CALL_Internal_InstantiateSingle)});
    table.push_back({"MirelEngine.Object::Destroy", reinterpret_cast<const void*>(&Object_Destroy)});
    table.push_back({"MirelEngine.Object::DestroyImmediate", reinterpret_cast<const void*>(&Object_DestroyImmediate)});
    table.push_back({"MirelEngine.Object::FindObjectsOfType", reinterpret_cast<const void*>(&Object_FindObjectsOfType)});
    table.push_back({"MirelEngine.Object::get_name", reinterpret_cast<const void*>(&Object_get_name)});
    table.push_back({"MirelEngine.Object::set_name", reinterpret_cast<const void*>(&Object_set_name)});
    table.push_back({"MirelEngine.Object::DontDestroyOnLoad", reinterpret_cast<const void*>(&Object_DontDestroyOnLoad)});
    table.push_back({"MirelEngine.Object::ToString", reinterpret_cast<const void*>(&Object_ToString)});
}

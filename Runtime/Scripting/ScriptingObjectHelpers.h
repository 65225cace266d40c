// The object side of the bridge between engine objects and managed wrappers: GC handles,
// the wrapper's instance ID and cached pointer, connection and equality. Native code keeps a
// wrapper only through a GC handle, since the collector moves young objects.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Mono/MonoIncludes.h"

class Object;

// Reads the offsets of the wrapper's two fields from the runtime (MirelEngine.Object).
void InitializeScriptingObjectFieldOffsets(MonoClass* engineObjectClass);

// Pinned, strong handle: the wrapper's address stays valid while the handle lives.
ScriptingGCHandle ScriptingGCHandleNew(MonoObject* object, bool pinned);
void ScriptingGCHandleRelease(ScriptingGCHandle handle);
MonoObject* ScriptingGCHandleGetTarget(ScriptingGCHandle handle);

int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper);
void* ScriptingObjectGetCachedPtr(MonoObject* wrapper);
void ScriptingObjectSetCachedPtr(MonoObject* wrapper, void* pointer);
void ScriptingObjectSetInstanceID(MonoObject* wrapper, int instanceID);

MonoObject* GetScriptingWrapperForObject(Object* object);
MonoObject* ObjectToScriptingObject(Object* object);
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object);
Object* ScriptingWrapperToObject(MonoObject* wrapper);
MonoObject* InstanceIDToScriptingWrapper(int instanceID);
// Equality as scripts see it: a destroyed object equals null and every other dead wrapper.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);

// The engine class ID of the class or its first ancestor in namespace MirelEngine whose name is
// a registered engine class ("ScriptableObject" counts as MonoBehaviour); -1 when none.
int ScriptingClassToClassID(MonoClass* klass);
MonoClass* ClassIDToScriptingClass(int classID);

// A level load ends with a full collection of the managed heap once the engine has let go of the
// previous scene; the program's wiring installs it with the scripting host.
void CollectManagedHeapAfterLevelLoad();

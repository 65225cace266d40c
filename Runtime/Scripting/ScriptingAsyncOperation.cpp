#include "Runtime/Scripting/ScriptingAsyncOperation.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"

namespace
{
Mutex& HandleMutex()
{
    static Mutex mutex;
    return mutex;
}

// The handle's address field, found by name so its offset comes from the runtime.
MonoClassField* PointerField(MonoObject* handle)
{
    return mono_class_get_field_from_name(mono_object_get_class(handle), "m_Ptr");
}

AsyncOperation* ReadOperation(MonoObject* handle)
{
    MonoClassField* field = handle ? PointerField(handle) : nullptr;
    if (!field)
        return nullptr;
    void* address = nullptr;
    mono_field_get_value(handle, field, &address);
    return static_cast<AsyncOperation*>(address);
}
}

MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation)
{
    if (!operation)
        return nullptr;
    MonoClass* klass = GetEngineScriptingClass("AsyncOperation");
    MonoObject* handle = klass ? mono_object_new(mono_domain_get(), klass) : nullptr;
    MonoClassField* field = handle ? PointerField(handle) : nullptr;
    if (!field)
    {
        ErrorString("CreateScriptingAsyncOperation: the engine assembly has no usable MirelEngine.AsyncOperation");
        operation->Release();
        return nullptr;
    }
    // Under the lock, so that the finalizer thread's release sees the operation as made here.
    Mutex::AutoLock lock(HandleMutex());
    void* address = operation;
    mono_field_set_value(handle, field, &address);
    return handle;
}

bool ReleaseScriptingAsyncOperation(MonoObject* handle)
{
    Mutex::AutoLock lock(HandleMutex());
    AsyncOperation* operation = ReadOperation(handle);
    if (!operation)
        return false;
    void* cleared = nullptr;
    mono_field_set_value(handle, PointerField(handle), &cleared);
    // The last reference frees the operation, which is engine data: never on the finaliser's thread.
    QueueMainThreadRelease(operation, [](void* queued) { static_cast<AsyncOperation*>(queued)->Release(); });
    return true;
}

ScriptingAsyncOperationAccess::ScriptingAsyncOperationAccess(MonoObject* handle)
    : m_Lock(HandleMutex()), m_Operation(ReadOperation(handle))
{
}

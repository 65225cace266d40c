// Managed AsyncOperation handles: a MirelEngine.AsyncOperation whose first field holds the address
// of a native operation and one reference of it, released on the main thread once the handle is
// finalized. The finalizer runs on the runtime's finalizer thread, so every use of a handle's
// operation goes through one lock that the finalizer takes too.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/Mutex.h"

class AsyncOperation;

// A new managed handle taking over the caller's reference of the operation; null for a null
// operation (the reference is released when no handle can be made).
MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation);
// Clears the handle's field, so a second call does nothing, and queues the release of its reference
// for the main thread; false when the handle held no operation.
bool ReleaseScriptingAsyncOperation(MonoObject* handle);

// Held while a binding uses a handle's operation; Get gives 0 for a null handle or one whose
// operation was released.
class ScriptingAsyncOperationAccess
{
public:
    explicit ScriptingAsyncOperationAccess(MonoObject* handle);
    AsyncOperation* Get() const { return m_Operation; }

private:
    Mutex::AutoLock m_Lock;
    AsyncOperation* m_Operation;
};

// Managed AsyncOperation handles: a MirelEngine.AsyncOperation whose first field holds the address
// of a native operation and one reference of it, released when the handle is destroyed.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

class AsyncOperation;

// A new managed handle taking over the caller's reference of the operation; null for a null
// operation (the reference is released when no handle can be made).
MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation);
// The native operation of a handle; 0 for a null handle or one whose operation was released.
AsyncOperation* GetScriptingAsyncOperation(MonoObject* handle);
// The native operation, raising NullReferenceException (empty message) when there is none.
AsyncOperation* GetScriptingAsyncOperationChecked(MonoObject* handle);
// Releases the handle's reference and clears its field, so a second call does nothing.
void ReleaseScriptingAsyncOperation(MonoObject* handle);

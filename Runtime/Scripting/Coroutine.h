// Coroutine: the native record of one managed enumerator that a MonoBehaviour steps once per
// wait. Each step calls MoveNext and reads Current; the yielded value decides which delayed call
// continues it. The record is shared by reference count between its holders (the running step,
// each queued continuation, a waiting link) and the managed Coroutine handle.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

class AsyncOperation;
class MonoBehaviour;
class Object;
struct ScriptingMethod;

struct Coroutine
{
    // Membership of the owning behaviour's coroutine list.
    Coroutine* previous = nullptr;
    Coroutine* next = nullptr;
    bool inList = false;

    MonoObject* enumerator = nullptr;
    ScriptingGCHandle enumeratorHandle = 0;
    ScriptingMethod* startedFrom = nullptr;
    ScriptingMethod* moveNext = nullptr;
    ScriptingMethod* current = nullptr;
    MonoBehaviour* behaviour = nullptr;
    int refCount = 0;
    bool managedHandleExists = false;
    bool done = false;
    Coroutine* waitingCoroutine = nullptr;
    Coroutine* awaitedCoroutine = nullptr;
    AsyncOperation* awaitedOperation = nullptr; // one reference held while waiting on it

    bool IsInList() const { return inList; }

    // Delayed-call callback: runs the next step when the object is the record's behaviour.
    static void ContinueCoroutine(Object* object, void* userData);
    // Drops one reference; ends and frees the record at zero (the clean-up of every continuation).
    static void CleanupCoroutine(void* userData);
    // One step.
    static void Run(Coroutine* coroutine);
    // The managed handle was finalised (on any thread): the release is queued for the main thread.
    static void ReleaseFromScripting(Coroutine* coroutine);
    static bool MatchesMethodName(Coroutine* coroutine, const char* name);
    static bool InvokeMoveNext(Coroutine* coroutine, MonoObject** exception);
    static void ProcessCoroutineCurrent(Coroutine* coroutine);
    static void HandleIEnumerableCurrentReturnValue(Coroutine* coroutine, MonoObject* yielded);
};

// The managed Coroutine object for a record (null for null); the record notes that it has one.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
// The record a managed Coroutine object stands for, or null.
Coroutine* GetCoroutineFromManaged(MonoObject* managedCoroutine);
// Number of records allocated and not yet freed (for tests of the ownership rules).
int GetLiveCoroutineRecordCount();

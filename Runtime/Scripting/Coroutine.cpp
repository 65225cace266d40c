/*
 * Drives script enumerators through reference-counted native records. CreateCoroutine makes a
 * record and Run calls MoveNext; if that returns true, the yielded object decides who resumes it:
 * the delayed-call manager, another coroutine, a web request or an asynchronous operation. Whoever
 * will resume it holds one reference, and CleanupCoroutine drops references. A coroutine that
 * nobody is due to resume ends when its count reaches zero. A managed handle is not counted, but
 * it keeps the record's memory until the finaliser's release has run on the main thread.
 */
#include "Runtime/Scripting/Coroutine.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingAsyncOperation.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"
#include "Runtime/Utilities/Thread.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<int> s_LiveRecords{0};

void ReleaseOnMainThread(Coroutine* coroutine);

// Offset of the managed Coroutine's native pointer, published by the main thread when it makes
// the first handle: the finaliser thread reads it without touching the MonoManager.
std::atomic<int> s_ManagedPointerOffset{-1};

int ManagedPointerOffset()
{
    int offset = s_ManagedPointerOffset.load(std::memory_order_acquire);
    // Off the main thread the cached value is returned as it is, -1 until the main thread has
    // published the offset.
    if (offset >= 0 || !CurrentThreadIsMainThread())
        return offset;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().coroutine : nullptr;
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (!field)
        return -1;
    offset = int(mono_field_get_offset(field));
    // The release store pairs with the acquire load above, and later calls skip the field lookup.
    s_ManagedPointerOffset.store(offset, std::memory_order_release);
    return offset;
}

// Modes of the continuations: the after-Update pass of a later frame, the next fixed step, the
// end of this frame.
const int kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;
const int kFixedStepMode = DelayedCallManager::kRunFixedFrameRate;
const int kEndOfFrameMode = DelayedCallManager::kEndOfFrame;

void FreeRecord(Coroutine* coroutine)
{
    delete coroutine;
    --s_LiveRecords;
}

int BehaviourInstanceID(Coroutine* coroutine)
{
    return coroutine->behaviour ? coroutine->behaviour->GetInstanceID() : 0;
}

// Queues one continuation and takes a reference for it; CleanupCoroutine goes along as the
// function that gives the reference back. Without a manager no reference is taken, so the record
// ends once the references already held are dropped.
void Schedule(Coroutine* coroutine, float delay, int mode)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetGameManagerIfExists(kDelayedCallManager));
    if (!calls)
    {
        // A host without the delayed-call manager cannot continue coroutines: this one ends.
        ErrorStringObject("Coroutine can't be continued: there is no DelayedCallManager", BehaviourInstanceID(coroutine));
        return;
    }
    ++coroutine->refCount;
    calls->CallDelayed(&Coroutine::ContinueCoroutine, PPtr<Object>(BehaviourInstanceID(coroutine)), delay, coroutine,
                       0.0f, &Coroutine::CleanupCoroutine, mode);
}

MonoClassField* PointerField(MonoClass* klass, const char* name)
{
    return klass ? mono_class_get_field_from_name(klass, name) : nullptr;
}

bool IsInstanceOf(MonoObject* object, MonoClass* klass)
{
    return klass && object && mono_class_is_subclass_of(mono_object_get_class(object), klass, 1);
}
}

int GetLiveCoroutineRecordCount()
{
    return s_LiveRecords.load();
}

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* enumerator, ScriptingMethod* startedFrom)
{
    MonoManager* manager = GetMonoManagerPtr();
    const CommonScriptingClasses* common = manager ? &manager->GetCommonClasses() : nullptr;
    ScriptingMethod* moveNext = nullptr;
    ScriptingMethod* current = nullptr;
    if (enumerator && common && common->enumeratorMoveNext && common->enumeratorGetCurrent)
    {
        ScriptingMethodRegistry& registry = manager->GetScriptingMethodRegistry();
        // The common classes hold the interface methods; this finds the enumerator's own
        // implementation, which the record keeps for all later steps.
        MonoMethod* moveNextImpl = mono_object_get_virtual_method(enumerator, common->enumeratorMoveNext);
        MonoMethod* currentImpl = mono_object_get_virtual_method(enumerator, common->enumeratorGetCurrent);
        moveNext = moveNextImpl ? registry.GetMethodForRuntimeMethod(moveNextImpl) : nullptr;
        current = currentImpl ? registry.GetMethodForRuntimeMethod(currentImpl) : nullptr;
    }
    if (!moveNext || !current)
    {
        if (startedFrom)
            MIREL_LOG_ENTRY(Format("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(startedFrom)),
                            kLogModeLog, GetInstanceID());
        else
            MIREL_LOG_ENTRY("Coroutine couldn't be started!", kLogModeLog, GetInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine();
    ++s_LiveRecords;
    coroutine->enumerator = enumerator;
    // The collector does not see the raw pointer in the native record. This handle keeps the
    // enumerator alive between steps, until CleanupCoroutine releases it.
    coroutine->enumeratorHandle = ScriptingGCHandleNew(enumerator, true);
    coroutine->startedFrom = startedFrom;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = this;
    // The creation reference keeps the record valid through the first step and is dropped right
    // after it.
    coroutine->refCount = 1;
    LinkCoroutine(coroutine);

    Coroutine::Run(coroutine);

    // Read before the cleanup, which may free the record. A first step that yields null leaves 2,
    // the creation reference and the queued call, and the record is returned. A step that finishes
    // leaves 1, and the caller gets null.
    const int references = coroutine->refCount;
    Coroutine::CleanupCoroutine(coroutine);
    // Only the creation reference was left: the coroutine ended in its first step and is freed.
    return references < 2 ? nullptr : coroutine;
}

// Performs one step. The caller must hold a reference, since the record is still used after the
// temporary one taken here is dropped.
void Coroutine::Run(Coroutine* coroutine)
{
    ++coroutine->refCount;
    MonoObject* exception = nullptr;
    const bool moved = InvokeMoveNext(coroutine, &exception);
    // Script code inside MoveNext may have dropped every other reference. A count of 1 then means
    // that the cleanup below ends the record, so it must not be touched afterwards.
    const int references = coroutine->refCount;
    CleanupCoroutine(coroutine);
    if (references == 1)
        return;
    // After an exception nothing is scheduled, and a waiting coroutine is not resumed: it loses
    // its reference when this record is cleaned up.
    if (exception)
        return;
    if (moved)
    {
        if (coroutine->behaviour)
            ProcessCoroutineCurrent(coroutine);
        return;
    }
    if (Coroutine* waiter = coroutine->waitingCoroutine)
    {
        // Both links are cut before the waiter runs, because its next step may start waiting for
        // another coroutine and set them anew.
        waiter->awaitedCoroutine = nullptr;
        coroutine->waitingCoroutine = nullptr;
        if (waiter->behaviour)
            Run(waiter);
        // Gives back the reference the waiter took when it began to wait. If its step scheduled
        // nothing, this can end it too.
        CleanupCoroutine(waiter);
    }
}

bool Coroutine::InvokeMoveNext(Coroutine* coroutine, MonoObject** exception)
{
    ScriptingInvocationNoArgs invocation(coroutine->moveNext);
    invocation.object = coroutine->enumerator;
    invocation.logContext = coroutine->behaviour;
    invocation.classContext = coroutine->behaviour ? coroutine->behaviour->GetClass() : nullptr;
    return invocation.InvokeReturningBool(exception);
}

void Coroutine::ProcessCoroutineCurrent(Coroutine* coroutine)
{
    ScriptingInvocationNoArgs invocation(coroutine->current);
    invocation.object = coroutine->enumerator;
    invocation.logContext = coroutine->behaviour;
    invocation.classContext = coroutine->behaviour ? coroutine->behaviour->GetClass() : nullptr;
    MonoObject* exception = nullptr;
    MonoObject* yielded = invocation.Invoke(&exception);
    // An exception while reading the current value ends the coroutine like one in MoveNext, as
    // nothing gets scheduled.
    if (exception)
        return;
    if (yielded)
    {
        HandleIEnumerableCurrentReturnValue(coroutine, yielded);
        return;
    }
    Schedule(coroutine, 0.0f, kNextFrameMode);
}

// Chooses the continuation from the type of the yielded object. A branch that arranges a resume
// adds one reference for it; a branch that returns without doing so lets the coroutine end.
void Coroutine::HandleIEnumerableCurrentReturnValue(Coroutine* coroutine, MonoObject* yielded)
{
    MonoManager* manager = GetMonoManagerPtr();
    const CommonScriptingClasses* common = manager ? &manager->GetCommonClasses() : nullptr;
    if (!common)
    {
        Schedule(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    if (IsInstanceOf(yielded, common->waitForSeconds))
    {
        float seconds = 0.0f;
        // The field offset counts from the start of the managed object, so the value is copied
        // straight out of its memory. If the field is not found, the delay stays 0 and the
        // coroutine resumes as after a null yield.
        if (MonoClassField* field = PointerField(common->waitForSeconds, "m_Seconds"))
            std::memcpy(&seconds, reinterpret_cast<char*>(yielded) + mono_field_get_offset(field), sizeof(seconds));
        Schedule(coroutine, seconds, kNextFrameMode);
        return;
    }
    if (IsInstanceOf(yielded, common->waitForFixedUpdate))
    {
        Schedule(coroutine, 0.0f, kFixedStepMode);
        return;
    }
    if (IsInstanceOf(yielded, common->waitForEndOfFrame))
    {
        Schedule(coroutine, 0.0f, kEndOfFrameMode);
        return;
    }
    if (IsInstanceOf(yielded, common->coroutine))
    {
        Coroutine* awaited = GetCoroutineFromManaged(yielded);
        // A finished record can still be reached here, because its managed handle keeps it in
        // memory with done set.
        if (!awaited || awaited->done)
        {
            // Already ended: the next step runs in this frame.
            ContinueCoroutine(coroutine->behaviour, coroutine);
            return;
        }
        if (awaited->waitingCoroutine)
        {
            MIREL_LOG_ENTRY("Another coroutine is already waiting for this coroutine!\n"
                            "Currently only one coroutine can wait for another coroutine!",
                            kLogModeLog, BehaviourInstanceID(coroutine));
            return;
        }
        // The waiting link is counted: the awaited record holds this reference until it finishes
        // or is cleaned up. The link back to the awaited record is not counted.
        ++coroutine->refCount;
        awaited->waitingCoroutine = coroutine;
        coroutine->awaitedCoroutine = awaited;
        return;
    }
    if (common->www && IsInstanceOf(yielded, common->www))
    {
        // A disposed request has no native side: the coroutine ends here.
        WWW* www = nullptr;
        if (MonoClassField* field = PointerField(common->www, "m_Ptr"))
            std::memcpy(&www, reinterpret_cast<char*>(yielded) + mono_field_get_offset(field), sizeof(www));
        if (!www)
            return;
        // This reference belongs to the request's callback, and CleanupCoroutine is passed along
        // to drop it.
        ++coroutine->refCount;
        ScheduleCallWhenWWWDone(www, &Coroutine::ContinueCoroutine, coroutine->behaviour, coroutine,
                                &Coroutine::CleanupCoroutine);
        return;
    }
    if (common->asyncOperation && IsInstanceOf(yielded, common->asyncOperation))
    {
        ScriptingAsyncOperationAccess access(yielded);
        AsyncOperation* operation = access.Get();
        if (operation && operation->IsDone())
        {
            Schedule(coroutine, 0.0f, kNextFrameMode);
            return;
        }
        // An operation has a single callback slot, so only the first coroutine to yield it is
        // attached. A later one logs the error below and resumes in the next frame.
        if (operation && !operation->HasCompletionCallback())
        {
            // The operation resumes the coroutine when it completes and drops this reference then.
            ++coroutine->refCount;
            operation->SetCompletionCallback(&Coroutine::ContinueCoroutine, coroutine->behaviour, coroutine,
                                             &Coroutine::CleanupCoroutine);
            operation->Retain();
            coroutine->awaitedOperation = operation;
            return;
        }
        if (operation)
            ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                              "asynchronous operation can only be yielded once.",
                              BehaviourInstanceID(coroutine));
    }
    // Anything else resumes in the next frame.
    Schedule(coroutine, 0.0f, kNextFrameMode);
}

// The callback given to the delayed calls, web requests and operations. The object must still be
// the record's behaviour; a destroyed or detached one gives an error and no step is run.
void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (object && object == coroutine->behaviour)
        Run(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

void Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // An ended record can stay in memory at count 0 for its managed handle, and further drops must
    // not tear it down twice.
    if (coroutine->refCount <= 0)
        return;
    if (--coroutine->refCount > 0)
        return;
    // The last reference is gone. Setting done first lets a script that still holds the handle and
    // yields it later continue at once.
    coroutine->done = true;
    if (Coroutine* waiter = coroutine->waitingCoroutine)
    {
        // The waiter is released but not run. The links are cleared before the recursive call, so
        // its own teardown does not come back to this record.
        coroutine->waitingCoroutine = nullptr;
        waiter->awaitedCoroutine = nullptr;
        CleanupCoroutine(waiter);
    }
    if (Coroutine* awaited = coroutine->awaitedCoroutine)
    {
        // Without this the awaited coroutine would later try to resume a record that has ended.
        awaited->waitingCoroutine = nullptr;
        coroutine->awaitedCoroutine = nullptr;
    }
    if (AsyncOperation* operation = coroutine->awaitedOperation)
    {
        coroutine->awaitedOperation = nullptr;
        // The callback has to go before the reference, since an operation kept alive by others
        // could otherwise call back with a freed record.
        operation->ClearCompletionCallback();
        operation->Release();
    }
    if (coroutine->inList && coroutine->behaviour)
        coroutine->behaviour->UnlinkCoroutine(coroutine);
    ScriptingGCHandleRelease(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    coroutine->enumerator = nullptr;
    // With a managed handle the record outlives the coroutine, and ReleaseOnMainThread frees it
    // later.
    if (!coroutine->managedHandleExists)
        FreeRecord(coroutine);
}

// Managed handles are finalised on the runtime's thread; the record is released on the main
// thread, which alone touches records.
void Coroutine::ReleaseFromScripting(Coroutine* coroutine)
{
    QueueMainThreadRelease(coroutine, [](void* record) { ReleaseOnMainThread(static_cast<Coroutine*>(record)); });
}

namespace
{
void ReleaseOnMainThread(Coroutine* coroutine)
{
    if (!coroutine->managedHandleExists)
        return;
    // The handle died before the coroutine. Clearing the flag passes the freeing on to
    // CleanupCoroutine, which does it at the last reference; at count 0 the coroutine has already
    // ended and the record is freed here.
    if (coroutine->refCount > 0)
    {
        coroutine->managedHandleExists = false;
        return;
    }
    if (coroutine->inList)
    {
        ErrorString("coroutine->IsInList()");
        if (coroutine->behaviour)
            coroutine->behaviour->UnlinkCoroutine(coroutine);
    }
    FreeRecord(coroutine);
}
}

// A coroutine started without a method has no name to compare and so never matches.
bool Coroutine::MatchesMethodName(Coroutine* coroutine, const char* name)
{
    return coroutine->startedFrom && name && std::strcmp(ScriptingMethodGetName(coroutine->startedFrom), name) == 0;
}

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    // Null arrives here when the coroutine ended in its first step or could not start, and the
    // script then gets null as well.
    if (!coroutine)
        return nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().coroutine : nullptr;
    const int offset = ManagedPointerOffset();
    if (!klass || offset < 0)
        return nullptr;
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    if (!managed)
        return nullptr;
    std::memcpy(reinterpret_cast<char*>(managed) + offset, &coroutine, sizeof(coroutine));
    // From here on the record is freed only after the handle has been released.
    coroutine->managedHandleExists = true;
    return managed;
}

// Reads back the pointer that CreateManagedCoroutine stored. The record may already have ended, so
// callers need to check done before waiting on it.
Coroutine* GetCoroutineFromManaged(MonoObject* managedCoroutine)
{
    const int offset = ManagedPointerOffset();
    if (!managedCoroutine || offset < 0)
        return nullptr;
    Coroutine* coroutine = nullptr;
    std::memcpy(&coroutine, reinterpret_cast<char*>(managedCoroutine) + offset, sizeof(coroutine));
    return coroutine;
}

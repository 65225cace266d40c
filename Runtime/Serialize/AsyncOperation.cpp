/*
 * Implements the shared lifetime and the one-shot completion of a background operation. The count
 * is atomic, but the callback fields have no lock. Invoking or cancelling uses up the callback,
 * and later calls do nothing.
 */
#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference has gone.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* callback, Object* target, void* userData,
                                           CleanupCallback* cleanup)
{
    m_CompletionCallback = callback;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
    m_TargetInstanceID = target ? target->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (!m_CompletionCallback)
        return;
    CompletionCallback* callback = m_CompletionCallback;
    // Cleared before the call, so a callback that invokes or cancels again finds nothing to run.
    m_CompletionCallback = nullptr;
    if (Object* target = ResolveInstanceID(m_TargetInstanceID))
        callback(target, m_UserData);
    // Runs even when the target is gone.
    if (m_CleanupCallback)
        m_CleanupCallback(m_UserData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (!m_CompletionCallback)
        return;
    m_CompletionCallback = nullptr;
    if (m_CleanupCallback)
        m_CleanupCallback(m_UserData);
}

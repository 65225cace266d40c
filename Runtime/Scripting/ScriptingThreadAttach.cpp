/*
 * Keeps a small table of attached threads, guarded by one mutex, with a nesting count for each.
 * Every successful attach needs one detach on the same thread, and only the last of them detaches
 * it from the runtime.
 */
#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include <pthread.h>

#include <mutex>

namespace
{
struct AttachSlot
{
    // Identity 0 marks a free slot.
    ScriptingThreadIdentity thread = 0;
    MonoThread* handle = nullptr;
    int count = 0;
};

std::mutex s_AttachMutex;
AttachSlot s_AttachSlots[kScriptingAttachSlots];

ScriptingThreadIdentity CurrentIdentity()
{
    return ScriptingThreadIdentity(pthread_self());
}
}

ScriptingThreadIdentity AttachCurrentThreadToScriptingRuntime(MonoDomain* domain)
{
    // Without a running runtime there is nothing to attach to: a host that runs no scripts still
    // loads scenes that name them.
    if (!domain)
        return 0;
    const ScriptingThreadIdentity self = CurrentIdentity();
    std::lock_guard<std::mutex> lock(s_AttachMutex);
    // All slots are searched for this thread before a free one is taken, since its own slot may
    // lie behind a freed one.
    for (AttachSlot& slot : s_AttachSlots)
    {
        if (slot.thread == self)
        {
            ++slot.count;
            return self;
        }
    }
    for (AttachSlot& slot : s_AttachSlots)
    {
        if (slot.thread == 0)
        {
            slot.thread = self;
            slot.handle = mono_thread_attach(domain);
            slot.count = 1;
            return self;
        }
    }
    return 0;
}

bool DetachCurrentThreadFromScriptingRuntime()
{
    const ScriptingThreadIdentity self = CurrentIdentity();
    std::lock_guard<std::mutex> lock(s_AttachMutex);
    for (AttachSlot& slot : s_AttachSlots)
    {
        if (slot.thread != self)
            continue;
        // After two attaches the first detach leaves count 1 and the thread attached; the second
        // reaches 0 and frees the slot.
        if (--slot.count == 0)
        {
            mono_thread_detach(slot.handle);
            slot = AttachSlot();
        }
        return true;
    }
    return false;
}

ScopedScriptingThreadAttach::ScopedScriptingThreadAttach(MonoDomain* domain)
    : m_Identity(AttachCurrentThreadToScriptingRuntime(domain))
{
}

ScopedScriptingThreadAttach::~ScopedScriptingThreadAttach()
{
    // A failed attach added no count, so detaching for it could end an outer scope's attachment.
    if (m_Identity)
        DetachCurrentThreadFromScriptingRuntime();
}

// The table through which up to four worker threads attach to the managed runtime, and the
// scoped attach whose token says whether the thread may call managed code.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>

enum { kScriptingAttachSlots = 4 };

typedef uintptr_t ScriptingThreadIdentity;

// The calling thread's identity, or 0 when all four slots belong to other threads (nothing is
// attached then).
ScriptingThreadIdentity AttachCurrentThreadToScriptingRuntime(MonoDomain* domain);
// True when the calling thread held a slot.
bool DetachCurrentThreadFromScriptingRuntime();

// Attaches for its lifetime. A thread that got no slot must not call managed code, so the token
// has to be asked before any call: IsAttached() or the bool conversion.
class ScopedScriptingThreadAttach
{
public:
    explicit ScopedScriptingThreadAttach(MonoDomain* domain);
    ~ScopedScriptingThreadAttach();
    ScopedScriptingThreadAttach(const ScopedScriptingThreadAttach&) = delete;
    ScopedScriptingThreadAttach& operator=(const ScopedScriptingThreadAttach&) = delete;

    [[nodiscard]] bool IsAttached() const { return m_Identity != 0; }
    explicit operator bool() const { return IsAttached(); }

private:
    ScriptingThreadIdentity m_Identity;
};

// Attaches a kit thread to the managed runtime for one script call. A thread the runtime knows
// already (the main thread, or a thread attached further up) is used as it is and never detached.
#pragma once

#include <memory>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"

class AudioScriptThreadAttach
{
public:
    explicit AudioScriptThreadAttach(MonoDomain* domain)
    {
        if (!mono_domain_get())
            m_Attach.reset(new ScopedScriptingThreadAttach(domain));
    }
    // False when the thread could not attach (every attach slot taken): no managed call then.
    explicit operator bool() const { return !m_Attach || m_Attach->IsAttached(); }

private:
    std::unique_ptr<ScopedScriptingThreadAttach> m_Attach;
};

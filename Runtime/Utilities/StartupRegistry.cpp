/*
 * Keeps function pairs in two parallel tables with one shared count, so an index names the same
 * pair in both. The free functions at the end forward to a single process-wide instance. Neither
 * pass empties the tables, so calling one again runs its functions again.
 */
#include "Runtime/Utilities/StartupRegistry.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
StartupRegistry s_StartupRegistry;
} // namespace

bool StartupRegistry::Register(StaticInitFunction initialize, StaticInitFunction cleanup)
{
    if (m_Count >= kMaxPairs)
    {
        // Writing past the tables would overwrite the clean-ups (or whatever follows them).
        ErrorString(Format("RegisterStaticInitAndCleanup: the start-up registry is full (%d pairs); the pair is "
                           "not registered",
                           int(kMaxPairs)));
        MIREL_ASSERT(m_Count < kMaxPairs);
        return false;
    }
    m_Initializers[m_Count] = initialize;
    m_Cleanups[m_Count] = cleanup;
    ++m_Count;
    return true;
}

void StartupRegistry::CallInitializers()
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Initializers[i])
            m_Initializers[i]();
}

void StartupRegistry::CallCleanups()
{
    // The starting index is taken once, so a pair registered by a clean-up is not reached in this
    // pass.
    for (int i = m_Count - 1; i >= 0; --i)
        if (m_Cleanups[i])
            m_Cleanups[i]();
}

StartupRegistry& GetStartupRegistry()
{
    return s_StartupRegistry;
}

bool RegisterStaticInitAndCleanup(StaticInitFunction initialize, StaticInitFunction cleanup)
{
    return s_StartupRegistry.Register(initialize, cleanup);
}

void CallStaticInitializers()
{
    s_StartupRegistry.CallInitializers();
}

void CallStaticCleanups()
{
    s_StartupRegistry.CallCleanups();
}

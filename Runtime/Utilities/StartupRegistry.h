#pragma once
// The start-up registry: (initialise, clean-up) pairs that modules register from their static
// initialisers; the engine's pre-initialisation calls every initialiser once, and its exit handler
// calls the clean-ups in reverse order.

typedef void (*StaticInitFunction)();

class StartupRegistry
{
public:
    enum { kMaxPairs = 40 };

    // Constant-initialised, so the process-wide registry is ready before any static initialiser
    // runs, whatever the order of the program's translation units.
    constexpr StartupRegistry() : m_Initializers(), m_Cleanups(), m_Count(0) {}

    // Stores the pair at the next index; either may be null. A full registry logs an error and
    // refuses the pair (a hard assert where asserts are on): false.
    bool Register(StaticInitFunction initialize, StaticInitFunction cleanup);
    // Every non-null initialiser in registration order; the count is reread after each call, so a
    // pair registered by an initialiser is initialised in the same pass.
    void CallInitializers();
    // Every non-null clean-up, from the last registered to the first.
    void CallCleanups();

    int GetCount() const { return m_Count; }

private:
    StaticInitFunction m_Initializers[kMaxPairs];
    StaticInitFunction m_Cleanups[kMaxPairs];
    int m_Count;
};

// The process-wide registry.
StartupRegistry& GetStartupRegistry();

bool RegisterStaticInitAndCleanup(StaticInitFunction initialize, StaticInitFunction cleanup);
void CallStaticInitializers();
void CallStaticCleanups();

// Registers a pair from a static initialiser:
//     static StaticInitAndCleanupRegistration s_Registration(InitializeTable, CleanupTable);
struct StaticInitAndCleanupRegistration
{
    StaticInitAndCleanupRegistration(StaticInitFunction initialize, StaticInitFunction cleanup)
    {
        RegisterStaticInitAndCleanup(initialize, cleanup);
    }
};

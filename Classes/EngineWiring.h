#pragma once
// EngineWiring: the hooks, queries and frame steps that the shipped program fills in the engine's
// lower libraries, in one table; each line names the slot and its provider. The program installs
// the table at start-up and removes it at shut-down; hosts that want the real engine (the headless
// host, the game's test hosts) install the same table.

#include <cstddef>
#include <string>
#include <vector>

struct EngineWiringSlot
{
    const char* slot;      // named as its setter or its table field is
    const char* provider;  // what the table puts into it; null when no line of the table fills it
    const char* condition; // null, or when alone the line fills its slot
    bool conditionHolds;   // whether that condition holds in this process (true without one)
    bool isSet;            // whether the slot holds anything now
};

// A hook a library declares that the shipped table leaves empty on purpose, and why.
struct EngineWiringEmptyHook
{
    const char* hook;
    const char* reason;
};

// The parts of the table a host can take: the shipped program takes all of them; a host without
// a graphics device or without the managed runtime leaves out the lines that call into them.
enum EngineWiringPart
{
    kEngineWiringCore = 1 << 0,
    kEngineWiringGraphicsDevice = 1 << 1, // the frame steps that drive the device
    kEngineWiringManagedRuntime = 1 << 2, // the lines that call into the managed runtime
    kEngineWiringShell = 1 << 3,          // the lines whose providers are the shell's own run loop
    kEngineWiringAll = kEngineWiringCore | kEngineWiringGraphicsDevice | kEngineWiringManagedRuntime | kEngineWiringShell,
};

// Fills every slot of the parts; RemoveEngineWiring empties every slot of the table again.
void InstallEngineWiring(unsigned parts = kEngineWiringAll);
void RemoveEngineWiring();
// Every slot the shipped program needs, in table order, with its provider and current state.
std::vector<EngineWiringSlot> ListEngineWiringSlots();
// The number of lines of the wiring: one per slot when every slot is filled exactly once.
size_t CountEngineWiringLines();
// The declared hooks that the table leaves empty on purpose, each with its reason.
std::vector<EngineWiringEmptyHook> ListDeliberatelyEmptyHooks();
// Every hook that a linked library declares (Runtime/Utilities/HookDeclarations.h) and that the
// table neither fills nor names as deliberately empty, as "<hook> (declared in <file>)".
std::vector<std::string> FindUnwiredDeclaredHooks();

// The table installed for one scope (a test host's fixture), removed when the scope ends.
class ScopedEngineWiring
{
public:
    explicit ScopedEngineWiring(unsigned parts = kEngineWiringAll) { InstallEngineWiring(parts); }
    ~ScopedEngineWiring() { RemoveEngineWiring(); }
    ScopedEngineWiring(const ScopedEngineWiring&) = delete;
    ScopedEngineWiring& operator=(const ScopedEngineWiring&) = delete;
};

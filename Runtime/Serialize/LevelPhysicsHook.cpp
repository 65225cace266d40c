/*
 * Keeps the installed physics hook in an atomic pointer, null until set.
 */
#include "Runtime/Serialize/LevelPhysicsHook.h"

#include <atomic>

namespace
{
std::atomic<LevelPhysicsHook*> gHook{nullptr};
}

void SetLevelPhysicsHook(LevelPhysicsHook* hook)
{
    gHook.store(hook);
}

LevelPhysicsHook* GetLevelPhysicsHook()
{
    return gHook.load();
}

/*
 * Keeps the installed rendering hook in an atomic pointer, so setting and reading it from
 * different threads is no data race.
 */
#include "Runtime/Serialize/LevelRenderingHook.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <atomic>

namespace
{
std::atomic<LevelRenderingHook*> gHook{nullptr};
}

DECLARE_ENGINE_HOOK(SetLevelRenderingHook);
void SetLevelRenderingHook(LevelRenderingHook* hook)
{
    gHook.store(hook);
}

LevelRenderingHook* GetLevelRenderingHook()
{
    return gHook.load();
}

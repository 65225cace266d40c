#include "Runtime/Serialize/LevelRenderingHook.h"

#include <atomic>

namespace
{
std::atomic<LevelRenderingHook*> gHook{nullptr};
}

void SetLevelRenderingHook(LevelRenderingHook* hook)
{
    gHook.store(hook);
}

LevelRenderingHook* GetLevelRenderingHook()
{
    return gHook.load();
}

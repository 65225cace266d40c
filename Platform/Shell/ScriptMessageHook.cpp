#include "Platform/Shell/ScriptMessageHook.h"

#include <atomic>

namespace
{
std::atomic<ScriptMessageHook> g_Hook{nullptr};
}

void SetScriptMessageHook(ScriptMessageHook hook)
{
    g_Hook.store(hook);
}

ScriptMessageHook GetScriptMessageHook()
{
    return g_Hook.load();
}

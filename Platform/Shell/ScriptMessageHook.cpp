/*
 * Holds one process-wide hook pointer, null until set, in an atomic so that threads may set and
 * read it concurrently.
 */
#include "Platform/Shell/ScriptMessageHook.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <atomic>

namespace
{
std::atomic<ScriptMessageHook> g_Hook{nullptr};
}

DECLARE_ENGINE_HOOK(SetScriptMessageHook);
void SetScriptMessageHook(ScriptMessageHook hook)
{
    g_Hook.store(hook);
}

ScriptMessageHook GetScriptMessageHook()
{
    return g_Hook.load();
}

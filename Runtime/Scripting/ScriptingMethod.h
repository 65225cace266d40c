// One managed method as the engine calls it, and the flag set every method lookup takes.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

struct ScriptingMethod
{
    MonoMethod* method = nullptr;
    // Compiled code callable as (instance, exception out): the runtime's unmanaged thunk of an
    // instance method without parameters that returns nothing. Made at the first call on the main
    // thread, in the domain the scripts run in (a script cache may be built on the loading thread,
    // which is attached to the root domain), and only used there; null sends calls through the invoke.
    void* directEntry = nullptr;
    bool instance = false;
    // Main thread only: directEntry has been asked for once (it may still be null).
    bool directEntryResolved = false;
};

enum ScriptingMethodFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodDontSearchBaseClasses = 8
};

inline bool MethodMatchesFlags(int flags, bool instance, int parameterCount)
{
    if ((flags & kScriptingMethodStaticOnly) && instance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) && !instance)
        return false;
    if ((flags & kScriptingMethodNoParameters) && parameterCount != 0)
        return false;
    return true;
}

bool ScriptingMethodMatchesFlags(const ScriptingMethod* method, int flags);
int ScriptingMethodGetParameterCount(MonoMethod* method);
bool ScriptingMethodIsInstance(MonoMethod* method);
const char* ScriptingMethodGetName(const ScriptingMethod* method);
void* ScriptingMethodGetDirectEntry(MonoMethod* method);

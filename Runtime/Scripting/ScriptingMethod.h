// One managed method as the engine calls it, and the flag set every method lookup takes.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

struct ScriptingMethod
{
    MonoMethod* method = nullptr;
    // Compiled code callable as (instance, exception out); only an ahead-of-time-only runtime
    // provides it, so this runtime leaves it null and every call goes through the invoke.
    void* directEntry = nullptr;
    bool instance = false;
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

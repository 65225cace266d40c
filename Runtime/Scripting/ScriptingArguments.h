// The argument list of one managed call: up to ten typed arguments stored in place, so that a
// call allocates nothing but the managed strings it passes.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>

enum ScriptingArgumentKind
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentString = 3,
    kScriptingArgumentObject = 4,
    kScriptingArgumentArray = 6
};

struct ScriptingArguments
{
    enum { kMaxArguments = 10 };

    uint32_t values[kMaxArguments] = {};
    void* arguments[kMaxArguments] = {};
    int32_t kinds[kMaxArguments] = {};
    int32_t count = 0;

    // Each appends at index count; an eleventh argument is refused with a logged error.
    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    void AddString(const char* utf8);
    void AddObject(MonoObject* object);
    void AddArray(MonoArray* array);

    void** GetArguments() { return arguments; }
    void ClampToParameterCount(MonoMethod* method);
    bool MatchesMethodSignature(MonoMethod* method) const;

private:
    bool Reserve(int kind);
    void AddValue(int kind, uint32_t word);
    void AddReference(int kind, void* reference);
};

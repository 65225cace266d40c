#include "Runtime/Scripting/ScriptingMethodFactory_Mono.h"

#include <cstring>

ScriptingMethod* ScriptingMethodFactory_Mono::Produce(MonoClass* klass, const char* name, int flags)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (std::strcmp(mono_method_get_name(method), name) != 0)
            continue;
        if (MethodMatchesFlags(flags, ScriptingMethodIsInstance(method), ScriptingMethodGetParameterCount(method)))
            return Produce(method);
    }
    return nullptr;
}

ScriptingMethod* ScriptingMethodFactory_Mono::Produce(MonoMethod* method)
{
    ScriptingMethod* record = new ScriptingMethod;
    record->method = method;
    record->instance = ScriptingMethodIsInstance(method);
    if (record->instance && ScriptingMethodGetParameterCount(method) == 0)
        record->directEntry = ScriptingMethodGetDirectEntry(method);
    return record;
}

void ScriptingMethodFactory_Mono::Release(ScriptingMethod* method)
{
    delete method;
}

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
    // The direct entry is made by the first call (ScriptingMethodGetDirectEntry), not here: this may
    // run on the loading thread in the root domain, and compiling a thunk for every method of every
    // script class and its bases would cost start-up time for methods never called.
    return record;
}

void ScriptingMethodFactory_Mono::Release(ScriptingMethod* method)
{
    delete method;
}

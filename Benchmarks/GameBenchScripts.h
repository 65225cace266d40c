#pragma once
// Helpers of the benchmarks that drive the game's scripts through a bench assembly of their own:
// registering the behaviour classes of an image as scripts, and calling a static bench method
// with the exception, if any, printed under the benchmark's name.
#include "Runtime/Mono/MonoScript.h"

#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <cstdio>

namespace GameBench
{
// Every class of `image` derived from the engine's MonoBehaviour becomes a script that
// AddComponent can make.
inline void RegisterBehaviourScripts(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

// False (with the exception's text on stderr) when the method threw.
inline bool InvokeStatic(const char* bench, MonoMethod* method, void** arguments, MonoObject** result = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        MonoObject* nested = nullptr;
        MonoString* text = mono_object_to_string(exception, &nested);
        char* utf8 = text && !nested ? mono_string_to_utf8(text) : nullptr;
        std::fprintf(stderr, "%s: %s\n", bench, utf8 ? utf8 : "an exception that could not be described");
        mono_free(utf8);
    }
    if (result)
        *result = returned;
    return exception == nullptr;
}

// The int a bench method returned (0 when it returned nothing).
inline int UnboxedInt(MonoObject* boxed)
{
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : 0;
}
} // namespace GameBench

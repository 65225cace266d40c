/*
 * Builds the pointer array that the runtime's invoke takes. Scalars are kept as 32-bit words
 * inside the struct and passed by address, while strings, objects and arrays are passed as the
 * reference itself. Reserve checks for room and records the kind; count moves on only once the
 * argument is stored, so a refused one leaves the list as it was.
 */
#include "Runtime/Scripting/ScriptingArguments.h"

#include "Runtime/Scripting/ScriptingMethod.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

bool ScriptingArguments::Reserve(int kind)
{
    if (count >= kMaxArguments)
    {
        ErrorString("ScriptingArguments: more than 10 arguments; the extra argument is ignored");
        return false;
    }
    kinds[count] = kind;
    return true;
}

void ScriptingArguments::AddValue(int kind, uint32_t word)
{
    if (!Reserve(kind))
        return;
    values[count] = word;
    // Points into this struct's own values, so a plain copy of the struct would still refer to the
    // original's storage.
    arguments[count] = &values[count];
    ++count;
}

void ScriptingArguments::AddReference(int kind, void* reference)
{
    if (!Reserve(kind))
        return;
    arguments[count] = reference;
    ++count;
}

void ScriptingArguments::AddBoolean(bool value)
{
    AddValue(kScriptingArgumentBoolean, value ? 1u : 0u);
}

void ScriptingArguments::AddInt(int value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    AddValue(kScriptingArgumentInt, word);
}

void ScriptingArguments::AddFloat(float value)
{
    uint32_t word;
    // Copies the bits, not the number: 1.0f becomes the word 0x3F800000.
    std::memcpy(&word, &value, sizeof(word));
    AddValue(kScriptingArgumentFloat, word);
}

void ScriptingArguments::AddString(const char* utf8)
{
    // Tested before the managed string is created, so a refused argument allocates nothing;
    // Reserve is then called only to log the error.
    if (count >= kMaxArguments)
    {
        Reserve(kScriptingArgumentString);
        return;
    }
    AddReference(kScriptingArgumentString, CreateScriptingString(utf8));
}

void ScriptingArguments::AddObject(MonoObject* object)
{
    AddReference(kScriptingArgumentObject, object);
}

void ScriptingArguments::AddArray(MonoArray* array)
{
    AddReference(kScriptingArgumentArray, array);
}

void ScriptingArguments::ClampToParameterCount(MonoMethod* method)
{
    int parameters = ScriptingMethodGetParameterCount(method);
    // Drops arguments from the end: three added for a one-parameter method leaves the first.
    if (count > parameters)
        count = parameters;
}

bool ScriptingArguments::MatchesMethodSignature(MonoMethod* method) const
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (!signature || int(mono_signature_get_param_count(signature)) != count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Fetched before the skip below, so that the iterator stays in step with i.
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        // Only non-null objects have their class compared; the other kinds and null pass on the
        // count alone.
        if (kinds[i] != kScriptingArgumentObject || !arguments[i])
            continue;
        MonoClass* expected = mono_class_from_mono_type(parameter);
        MonoClass* actual = mono_object_get_class(static_cast<MonoObject*>(arguments[i]));
        if (!expected || !actual || !mono_class_is_subclass_of(actual, expected, false))
            return false;
    }
    return true;
}

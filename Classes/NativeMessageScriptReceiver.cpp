/*
 * Turns a native message argument into a Mono object and sends it to a GameObject's scripts.
 * Arrays are boxed by recursion, with a shared depth counter that bounds the nesting.
 */
#include "Classes/NativeMessageScriptReceiver.h"

#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/ScriptMessageHook.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// One process-wide depth: boxing runs on the main thread only.
int g_BoxingDepth = 0;

MonoObject* BoxByType(const NativeMessageArgument& argument)
{
    MonoDomain* domain = mono_domain_get();
    switch (argument.type)
    {
        case kNativeArgumentInt:
        {
            // A local copy is needed because mono_value_box takes a non-const address; it copies
            // the value into the new object.
            int32_t value = argument.intValue;
            return mono_value_box(domain, mono_get_int32_class(), &value);
        }
        case kNativeArgumentFloat:
        {
            float value = argument.floatValue;
            return mono_value_box(domain, mono_get_single_class(), &value);
        }
        case kNativeArgumentString:
            return reinterpret_cast<MonoObject*>(
                CreateScriptingStringFromUTF8Length(argument.stringValue.c_str(), argument.stringValue.length()));
        case kNativeArgumentArray:
        {
            const NativeMessageArgumentArray& elements = argument.arrayValue;
            // A negative size counts as empty, since the cast to uintptr_t would turn it into a
            // huge length.
            const int32_t count = elements.size() > 0 ? elements.size() : 0;
            MonoArray* array = mono_array_new(domain, mono_get_object_class(), uintptr_t(count));
            if (!array)
                return nullptr;
            // The array lives on this stack while its elements are made: the collector scans the
            // native stack conservatively, so it stays put and alive.
            for (int32_t i = 0; i < count; ++i)
                mono_array_setref(array, i, BoxNativeMessageArgument(elements[i]));
            return reinterpret_cast<MonoObject*>(array);
        }
        default:
            return nullptr;
    }
}
} // namespace

MonoObject* BoxNativeMessageArgument(const NativeMessageArgument& argument)
{
    // Too deep a value becomes null instead of failing the whole message. With a limit of 2, an
    // array inside an array is boxed, but the inner one's elements are null.
    if (g_BoxingDepth >= kMaxNativeArgumentNesting)
        return nullptr;
    ++g_BoxingDepth;
    MonoObject* boxed = BoxByType(argument);
    --g_BoxingDepth;
    return boxed;
}

bool SendNativeMessageToScripts(GameObject& target, const char* method, const NativeMessageArgument& argument)
{
    return SendScriptingMessage(target, method, BoxNativeMessageArgument(argument));
}

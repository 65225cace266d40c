// Reads one input as JSON text through both modules of the bindings' assembly, JsonText.Parse and
// JsonTable.Decode, in the managed runtime (started once, under the JIT). Whatever the text holds,
// neither may overflow the stack or let out any exception but the ones they document (JsonText: a
// format exception for a bad \u escape, an overflow exception for a text cut off at a token;
// JsonTable: a format exception for a number it cannot read, also one no double holds); a value
// JsonTable decoded must encode again without an exception, and a
// decode that returned null may report a success only for the value null.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/Fuzz/FuzzManagedRuntime.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kPluginsImage = 2;

struct JsonReaders
{
    MonoMethod* parse = nullptr;
    MonoMethod* decode = nullptr;
    MonoMethod* encode = nullptr;
    MonoMethod* succeeded = nullptr;
};

MonoMethod* Method(MonoImage* image, const char* className, const char* name, int parameters = 1)
{
    MonoClass* klass = image ? mono_class_from_name(image, "", className) : nullptr;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, parameters) : nullptr;
    if (!method)
    {
        std::fprintf(stderr, "jsonmodules fuzz: no %s.%s in the plug-in assembly from %s\n", className, name,
                     MIREL_JSONMODULES_FUZZ_DATA_DIR);
        std::abort();
    }
    return method;
}

JsonReaders* StartReaders()
{
    static JsonReaders* readers = [] {
        StartObjectModel();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartFuzzManagedRuntime(
            {MIREL_JSONMODULES_FUZZ_DATA_DIR, {"MirelEngine.dll", "", "MirelPlugins.dll"}, &RegisterInternalCalls}, error);
        MonoImage* plugins = manager ? manager->GetImage(kPluginsImage) : nullptr;
        if (!plugins)
            std::fprintf(stderr, "jsonmodules fuzz: %s\n", error.c_str());
        JsonReaders* made = new JsonReaders();
        made->parse = Method(plugins, "JsonText", "Parse");
        made->decode = Method(plugins, "JsonTable", "Decode");
        made->encode = Method(plugins, "JsonTable", "Encode");
        made->succeeded = Method(plugins, "JsonTable", "LastDecodeSucceeded", 0);
        return made;
    }();
    return readers;
}

// Only the exceptions the modules document may leave them.
void CheckException(MonoObject* exception, bool overflowDocumented)
{
    if (!exception)
        return;
    const char* name = mono_class_get_name(mono_object_get_class(exception));
    if (std::strcmp(name, "FormatException") != 0 && (!overflowDocumented || std::strcmp(name, "OverflowException") != 0))
        __builtin_trap();
}
bool ReportsSuccess(JsonReaders* readers)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(readers->succeeded, nullptr, nullptr, &exception);
    return !exception && result && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

// The text, past JSON whitespace, begins with the word null.
bool StartsWithNull(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at < size && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r'))
        ++at;
    return size - at >= 4 && std::memcmp(data + at, "null", 4) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    JsonReaders* readers = StartReaders();
    std::vector<mono_unichar2> characters(data, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), characters.data(), int32_t(characters.size()));
    void* arguments[] = {text};
    MonoObject* exception = nullptr;
    MonoObject* read = mono_runtime_invoke(readers->parse, nullptr, arguments, &exception);
    CheckException(exception, true);
    exception = nullptr;
    MonoObject* decoded = mono_runtime_invoke(readers->decode, nullptr, arguments, &exception);
    CheckException(exception, false);
    // A decode that returned null reports a success only for the value null read whole: a text
    // cut off inside an array, an object or a string is a failure.
    if (!decoded && !exception && ReportsSuccess(readers) && !StartsWithNull(data, size))
        __builtin_trap();
    if (decoded)
    {
        void* value[] = {decoded};
        exception = nullptr;
        mono_runtime_invoke(readers->encode, nullptr, value, &exception);
        if (exception)
            __builtin_trap();
    }
    if (read || decoded)
        FuzzInputAccepted();
    return 0;
}

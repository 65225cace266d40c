// The managed fuzz host for a reader of outside data written in C#: starts the runtime once over
// this build's engine, plug-in and game assemblies and the harnesses' assembly
// (Tests/Fuzz/Managed), and hands each input, one character per byte, to the static
// Read(string) of the harness class the target names. The harness returns whether the reader
// accepted the input past its first check and throws when the reader broke its word; any
// exception that leaves it is a finding.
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
#include <string>
#include <vector>

namespace
{
const int kHarnessImage = 2;

MonoMethod* StartHarness()
{
    static MonoMethod* read = [] {
        StartObjectModel();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartFuzzManagedRuntime(
            {MIREL_MANAGED_FUZZ_DATA_DIR, {"MirelEngine.dll", "", "MirelFuzzReaders.dll"}, &RegisterInternalCalls},
            error);
        MonoImage* harnesses = manager ? manager->GetImage(kHarnessImage) : nullptr;
        MonoClass* klass = harnesses ? mono_class_from_name(harnesses, "", MIREL_MANAGED_FUZZ_READER) : nullptr;
        MonoMethod* method = klass ? mono_class_get_method_from_name(klass, "Read", 1) : nullptr;
        if (!method)
        {
            std::fprintf(stderr, "managed fuzz: no %s.Read in the harnesses from %s: %s\n", MIREL_MANAGED_FUZZ_READER,
                         MIREL_MANAGED_FUZZ_DATA_DIR, error.c_str());
            std::abort();
        }
        return method;
    }();
    return read;
}

void Report(MonoObject* exception)
{
    MonoObject* inner = nullptr;
    MonoString* text = mono_object_to_string(exception, &inner);
    char* message = text && !inner ? mono_string_to_utf8(text) : nullptr;
    std::fprintf(stderr, "managed fuzz: %s.Read raised %s\n", MIREL_MANAGED_FUZZ_READER,
                 message ? message : mono_class_get_name(mono_object_get_class(exception)));
    mono_free(message);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    MonoMethod* read = StartHarness();
    std::vector<mono_unichar2> characters(data, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), characters.data(), int32_t(characters.size()));
    void* arguments[] = {text};
    MonoObject* exception = nullptr;
    MonoObject* accepted = mono_runtime_invoke(read, nullptr, arguments, &exception);
    if (exception)
    {
        Report(exception);
        __builtin_trap();
    }
    if (accepted && *static_cast<MonoBoolean*>(mono_object_unbox(accepted)))
        FuzzInputAccepted();
    return 0;
}

// Forms and URL escaping as scripts run them: WWWForm.data of a 100-field form, and WWW.EscapeURL
// of 1 MB of mixed text beside the managed runtime's Uri.EscapeDataString on the same text (given
// in 32000-character pieces, the most it takes at once). Each run reports MB/s of input and the
// managed bytes one pass allocates (counter "managed_bytes").
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <string>

namespace
{
// 1,048,576 bytes: the size asked of Prepare, and the input per pass from which both escaping
// rates are worked out.
constexpr int kTextBytes = 1 << 20;
// The position of MirelWebFormsBench.dll in the assembly list below, counted from 0.
const int kBenchImage = 2;

// The managed methods looked up once, with the form's size, so that the timed loop does no
// searching by name.
struct Bench
{
    MonoMethod* formData = nullptr;
    MonoMethod* escapeURL = nullptr;
    MonoMethod* uriEscape = nullptr;
    int formBytes = 0;
};

Bench* StartBench()
{
    // Runs on the first call only; a failed start is kept as null, and each benchmark then skips
    // itself.
    static Bench* bench = [] {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_WEBFORMS_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelWebFormsBench.dll"}, &RegisterInternalCalls},
            error);
        MonoImage* image = manager ? manager->GetImage(kBenchImage) : nullptr;
        MonoClass* forms = image ? mono_class_from_name(image, "MirelBench", "WebForms") : nullptr;
        if (!forms)
            return static_cast<Bench*>(nullptr);
        Bench* made = new Bench();
        made->formData = mono_class_get_method_from_name(forms, "FormData", 1);
        made->escapeURL = mono_class_get_method_from_name(forms, "EscapeURL", 1);
        made->uriEscape = mono_class_get_method_from_name(forms, "UriEscape", 1);
        // Prepare builds the inputs ahead of the timing and returns a boxed int, kept below as the
        // form's size in bytes.
        int textBytes = kTextBytes;
        void* arguments[] = {&textBytes};
        MonoObject* exception = nullptr;
        MonoObject* prepared =
            mono_runtime_invoke(mono_class_get_method_from_name(forms, "Prepare", 1), nullptr, arguments, &exception);
        if (exception || !prepared || !made->formData || !made->escapeURL || !made->uriEscape)
            return static_cast<Bench*>(nullptr);
        made->formBytes = *static_cast<int*>(mono_object_unbox(prepared));
        return made;
    }();
    return bench;
}

// Takes a pointer to a member because the Bench that holds the method exists only once StartBench
// has run. A negative inputBytes stands for the form's size, which is likewise unknown until then.
void RunLoop(benchmark::State& state, MonoMethod* Bench::*method, int64_t inputBytes)
{
    Bench* bench = StartBench();
    if (!bench)
    {
        state.SkipWithError("the web forms benchmark assembly did not load");
        return;
    }
    long long bytes = 0;
    for (auto _ : state)
    {
        // One managed pass per iteration, so the bytes returned are those of a single pass.
        int count = 1;
        void* arguments[] = {&count};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(bench->*method, nullptr, arguments, &exception);
        // The method returns a boxed 64-bit count. An exception, a missing result and a negative
        // count all end up below zero and stop the run.
        bytes = exception || !result ? -1 : *static_cast<long long*>(mono_object_unbox(result));
        if (bytes < 0)
        {
            state.SkipWithError("the managed loop failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * (inputBytes < 0 ? bench->formBytes : inputBytes));
    // The figure of the last pass, not an average over the passes.
    state.counters["managed_bytes"] = double(bytes);
}

// The form's size comes from Prepare, hence -1; the two escaping runs share the fixed text size.
void FormDataMirel(benchmark::State& state) { RunLoop(state, &Bench::formData, -1); }
void EscapeURLMirel(benchmark::State& state) { RunLoop(state, &Bench::escapeURL, kTextBytes); }
void EscapeDataStringMono(benchmark::State& state) { RunLoop(state, &Bench::uriEscape, kTextBytes); }
} // namespace

BENCHMARK(FormDataMirel)->Name("FormData100@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(EscapeURLMirel)->Name("EscapeURL1MB@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(EscapeDataStringMono)->Name("EscapeURL1MB@mono")->Unit(benchmark::kMillisecond);

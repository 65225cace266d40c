// Decode and encode of plug-in-shaped JSON texts of 1 KB and 100 KB, and of one cross-promotion event:
// JsonTable ("mirel", what the bindings use), JsonText, LitJson (what the cross-promotion binding
// reads its events with) and the class library's System.Json on the same text, in MB/s of text and
// the managed heap's growth per call (a rough figure: a collection during the call hides it).
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Run drives each benchmark: managed code makes a text of the requested size, Prepare sees it once
// outside the timing, and the named decode or encode method is then invoked on that same text in
// every iteration. BenchClass starts the runtime on first use and hands out the class holding
// those methods. Heap use is sampled around each call, inside the timed loop, so both samples are
// part of the measured time. The constant is the bench assembly's index in the list given to the
// runtime.
const int kBenchImage = 2;

// Never returns null: a failed start prints the reason and aborts the process, so callers use the
// class unchecked. The lambda runs once, and the host slots are static so that they outlive it.
MonoClass* BenchClass()
{
    static MonoClass* bench = [] {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_JSON_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelJsonBench.dll"}, &RegisterInternalCalls}, error);
        MonoImage* image = manager ? manager->GetImage(kBenchImage) : nullptr;
        MonoClass* found = image ? mono_class_from_name(image, "", "JsonBench") : nullptr;
        if (!found)
        {
            std::fprintf(stderr, "bench_json: the bench assembly did not load from %s: %s\n", MIREL_JSON_BENCH_DATA_DIR,
                         error.c_str());
            std::abort();
        }
        return found;
    }();
    return bench;
}

// Invokes a static method taking one reference argument, and aborts if it is missing or throws. A
// reference goes into the argument array as the object pointer itself, whereas Run passes
// MakeText's int by address.
MonoObject* Call(const char* name, MonoObject* argument)
{
    MonoMethod* method = mono_class_get_method_from_name(BenchClass(), name, 1);
    if (!method)
        std::abort();
    void* arguments[] = {argument};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
        std::abort();
    return result;
}

void Run(benchmark::State& state, const char* method)
{
    MonoClass* bench = BenchClass();
    MonoMethod* make = mono_class_get_method_from_name(bench, "MakeText", 1);
    int bytes = int(state.range(0));
    void* sizeArgument[] = {&bytes};
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(make, nullptr, sizeArgument, &exception);
    // The native code keeps a raw pointer to the string for the whole run, so the handle is
    // pinned: the collector may neither free nor move it.
    const uint32_t handle = mono_gchandle_new(text, true);
    Call("Prepare", text);
    MonoMethod* work = mono_class_get_method_from_name(bench, method, 1);
    if (!make || !work || exception)
        std::abort();
    void* arguments[] = {text};
    int64_t grown = 0, counted = 0;
    for (auto _ : state)
    {
        const int64_t before = mono_gc_get_used_size();
        MonoObject* result = mono_runtime_invoke(work, nullptr, arguments, &exception);
        const int64_t after = mono_gc_get_used_size();
        benchmark::DoNotOptimize(result);
        // Calls during which the used size fell are left out of both sums. Growths of 4,000 and
        // 4,200 bytes and one fall give 8,200 / 2 = 4,100 bytes per call.
        if (after >= before)
        {
            grown += after - before;
            ++counted;
        }
    }
    if (exception)
        state.SkipWithError("the managed call threw");
    // The length is read from the text itself, since the argument is no length when it is 0. It
    // counts UTF-16 units, which equal bytes for ASCII text.
    state.SetBytesProcessed(int64_t(state.iterations()) * mono_string_length(reinterpret_cast<MonoString*>(text)));
    state.counters["managed_bytes_per_call"] = counted ? double(grown) / double(counted) : 0.0;
    // Released last, because the length above still reads the string.
    mono_gchandle_free(handle);
}

void Decode_Mirel(benchmark::State& state) { Run(state, "DecodeJsonTable"); }
void Decode_JsonText(benchmark::State& state) { Run(state, "DecodeJsonText"); }
void Decode_SystemJson(benchmark::State& state) { Run(state, "DecodeSystemJson"); }
void Encode_Mirel(benchmark::State& state) { Run(state, "EncodeJsonTable"); }
void Encode_JsonText(benchmark::State& state) { Run(state, "EncodeJsonText"); }
void Encode_SystemJson(benchmark::State& state) { Run(state, "EncodeSystemJson"); }
void Decode_LitJson(benchmark::State& state) { Run(state, "DecodeLitJson"); }
void Encode_LitJson(benchmark::State& state) { Run(state, "EncodeLitJson"); }
} // namespace

// Size 0 is one cross-promotion event text (the time per call is the time per event).
BENCHMARK(Decode_Mirel)->Name("decode@mirel")->Arg(0)->Arg(1024)->Arg(100 * 1024);
// The event text, size 0, is timed only for JsonTable and LitJson.
BENCHMARK(Decode_JsonText)->Name("decode@JsonText")->Arg(1024)->Arg(100 * 1024);
BENCHMARK(Decode_SystemJson)->Name("decode@System.Json")->Arg(1024)->Arg(100 * 1024);
BENCHMARK(Encode_Mirel)->Name("encode@mirel")->Arg(0)->Arg(1024)->Arg(100 * 1024);
BENCHMARK(Encode_JsonText)->Name("encode@JsonText")->Arg(1024)->Arg(100 * 1024);
BENCHMARK(Encode_SystemJson)->Name("encode@System.Json")->Arg(1024)->Arg(100 * 1024);
BENCHMARK(Decode_LitJson)->Name("decode@LitJson")->Arg(0)->Arg(1024)->Arg(100 * 1024);
BENCHMARK(Encode_LitJson)->Name("encode@LitJson")->Arg(0)->Arg(1024)->Arg(100 * 1024);

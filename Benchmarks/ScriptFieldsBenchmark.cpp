// Script fields: writing one script's saved state (25 fields with strings, a nested class, an
// int array and a float list) through the field walker, against copying the same fields out
// with the runtime's reflection calls alone; and the liveness walk from the head of a chain of
// 10,000 nodes against the runtime's walk of its whole heap.
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Utilities/Thread.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Two comparisons that share one managed runtime, started on first use by StartRuntime. The first
// pair turns the same BenchFields object into bytes, once through TransferScriptFields and once
// through a recursive copy built on Mono's field calls. The second pair builds a managed chain and
// counts objects, either those reported from its head or those met in the whole heap. Managed
// objects are made before the timed loop and held by a pinned handle, which the benchmark frees at
// its end.
constexpr int kChainLength = 10000;

MonoImage* StartRuntime()
{
    // The initialiser runs once, and its result is kept even when it is null, so a failed start is
    // not tried again and each benchmark skips itself.
    static MonoImage* image = [] {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        std::string error;
        // The scripting host's slots, as the program's wiring fills them.
        static ScopedManagedHostSlots managedHost;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelBenchScriptFields.dll"}, &RegisterInternalCalls}, error);
        // Index 2 is the third name in the list above, MirelBenchScriptFields.dll; the empty name
        // still takes up index 1.
        return manager ? manager->GetImage(2) : static_cast<MonoImage*>(nullptr);
    }();
    return image;
}

MonoObject* NewFields(uint32_t& handle)
{
    MonoClass* klass = mono_class_from_name(StartRuntime(), "MirelBench", "BenchFields");
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    // Allocation alone leaves the fields zeroed; this runs the default constructor, which also
    // carries out the C# field initialisers.
    mono_runtime_object_init(object);
    // Pinned, so the raw pointer returned here stays valid while native code uses it. The caller
    // owns the handle and must free it.
    handle = mono_gchandle_new(object, true);
    return object;
}

void ScriptFieldsWriteMirel(benchmark::State& state)
{
    if (!StartRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    uint32_t handle;
    MonoObject* fields = NewFields(handle);
    MonoClass* klass = mono_object_get_class(fields);
    dynamic_array<uint8_t> bytes;
    for (auto _ : state)
    {
        bytes.clear();
        // Writer and transfer are built anew for every pass, so their setup and CompleteWriting
        // are part of the measured time.
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer, 0);
        TransferScriptFields(transfer, fields, klass);
        transfer.CompleteWriting();
        benchmark::DoNotOptimize(bytes.data());
    }
    mono_gchandle_free(handle);
}

// The same fields read with the runtime's reflection: every field looked up and its value (or,
// for strings and arrays, its contents) copied into a byte buffer.
void CopyFieldsByReflection(MonoObject* object, std::vector<uint8_t>& out)
{
    // mono_class_get_fields lists only the fields a class declares itself, hence the climb through
    // the parents, with the most derived fields written first. The climb ends at ScriptableObject,
    // or at null for nested objects that don't derive from it.
    for (MonoClass* klass = mono_object_get_class(object); klass && std::strcmp(mono_class_get_name(klass), "ScriptableObject") != 0;
         klass = mono_class_get_parent(klass))
    {
        // A null iterator starts the listing; the runtime keeps its position there and returns
        // null after the last field.
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            if (mono_field_get_flags(field) & 0x0010) // static
                continue;
            MonoType* type = mono_field_get_type(field);
            const int code = mono_type_get_type(type);
            if (code == MONO_TYPE_STRING)
            {
                MonoString* text = nullptr;
                mono_field_get_value(object, field, &text);
                // A null string adds nothing to the buffer. Otherwise the runtime hands back a
                // buffer of its own making, which the caller has to release with mono_free.
                char* utf8 = text ? mono_string_to_utf8(text) : nullptr;
                if (utf8)
                    out.insert(out.end(), utf8, utf8 + std::strlen(utf8));
                mono_free(utf8);
            }
            else if (code == MONO_TYPE_SZARRAY)
            {
                MonoArray* array = nullptr;
                mono_field_get_value(object, field, &array);
                if (array)
                {
                    // Elements are taken to be four bytes wide, as int and float are: an array of
                    // 3 adds 12 bytes. An empty array adds none.
                    const char* data = mono_array_addr_with_size(array, 4, 0);
                    out.insert(out.end(), data, data + 4 * mono_array_length(array));
                }
            }
            else if (code == MONO_TYPE_CLASS || code == MONO_TYPE_GENERICINST)
            {
                MonoObject* nested = nullptr;
                mono_field_get_value(object, field, &nested);
                // A generic list arrives here too, so its backing array and bookkeeping fields are
                // copied by the same walk. Nested objects must not refer back to an outer one, or
                // the recursion would not end.
                if (nested)
                    CopyFieldsByReflection(nested, out);
            }
            else
            {
                // Value types are copied unboxed into this buffer, so none may be larger than 16
                // bytes. Only the type's own size is appended, 4 bytes for an int.
                uint8_t value[16];
                mono_field_get_value(object, field, value);
                out.insert(out.end(), value, value + mono_class_value_size(mono_class_from_mono_type(type), nullptr));
            }
        }
    }
}

void ScriptFieldsWriteReflection(benchmark::State& state)
{
    if (!StartRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    uint32_t handle;
    MonoObject* fields = NewFields(handle);
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        // clear keeps the vector's capacity, so passes after the first don't pay for growing it.
        bytes.clear();
        CopyFieldsByReflection(fields, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    mono_gchandle_free(handle);
}

MonoObject* NewChain(uint32_t& handle)
{
    MonoClass* graph = mono_class_from_name(StartRuntime(), "MirelBench", "BenchGraph");
    MonoMethod* chain = mono_class_get_method_from_name(graph, "Chain", 1);
    int count = kChainLength;
    // Mono takes a value-type argument as the address of the value, hence &count. Chain is called
    // without an instance.
    void* arguments[] = {&count};
    MonoObject* head = mono_runtime_invoke(chain, nullptr, arguments, nullptr);
    // The handle on the head also keeps alive the nodes that can be reached from it.
    handle = mono_gchandle_new(head, true);
    return head;
}

// Reports come with a count of objects, so the total grows by that count and not by one per call.
void CountReports(MonoObject**, int count, void* userData)
{
    *static_cast<int*>(userData) += count;
}

void LivenessWalkMirel(benchmark::State& state)
{
    if (!StartRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    uint32_t handle;
    MonoObject* head = NewChain(handle);
    MonoClass* filter = mono_class_from_name(GetMonoManager().GetImage(0), "MirelEngine", "Object");
    int reported = 0;
    for (auto _ : state)
    {
        // Each iteration begins and ends its own walk, so setup and teardown are measured along
        // with the traversal.
        LivenessWalkState* walk = mirel_liveness_begin(filter, kChainLength, &CountReports, &reported);
        mirel_liveness_walk_root(head, walk);
        mirel_liveness_end(walk);
    }
    // The total runs over all iterations; dividing it gives the objects reported by one walk.
    state.counters["reported"] = double(reported) / double(state.iterations());
    mono_gchandle_free(handle);
}

int CountHeapObject(MonoObject*, MonoClass*, uintptr_t, uintptr_t, MonoObject**, uintptr_t*, void* data)
{
    ++*static_cast<int*>(data);
    return 0;
}

void LivenessWalkHeapWalk(benchmark::State& state)
{
    if (!StartRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    uint32_t handle;
    // The head itself isn't needed here; the handle keeps the chain in the heap for the walk to
    // meet.
    NewChain(handle);
    int visited = 0;
    for (auto _ : state)
        mono_gc_walk_heap(0, &CountHeapObject, &visited);
    state.counters["objects"] = double(visited) / double(state.iterations());
    mono_gchandle_free(handle);
}
} // namespace

BENCHMARK(ScriptFieldsWriteMirel)->Name("ScriptFieldsWrite@mirel");
BENCHMARK(ScriptFieldsWriteReflection)->Name("ScriptFieldsWrite@mono-reflection");
BENCHMARK(LivenessWalkMirel)->Name("LivenessWalk10k@mirel");
BENCHMARK(LivenessWalkHeapWalk)->Name("LivenessWalk10k@mono_gc_walk_heap");

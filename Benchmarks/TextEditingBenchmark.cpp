// The text editor's moves over a 100,000-character text: word moves (to the next word boundary)
// and line moves (to the next line feed), each walking the whole text, in time per move; beside
// them plain C# loops that make the same walks over the string.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Registration/ObjectModelStartup.h"

#include <benchmark/benchmark.h>

namespace
{
// Each iteration invokes one managed method that walks the whole text and returns its number of
// moves, from which Walk derives the time per move. MovesClass starts the runtime and runs the
// script's Setup with the text length before any walk. Editor and plain scan go through the same
// invoke path, so both carry the same call overhead.
constexpr int kTextLength = 100000;

MonoClass* MovesClass()
{
    // The lambda runs once and its result is kept, even nullptr: after a failed start, every later
    // benchmark skips without a retry.
    static MonoClass* klass = []() -> MonoClass* {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        std::string error;
        MonoManager* started = StartManagedRuntimeWithAssemblies(
            {MIREL_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelBenchTextScripts.dll"}, &RegisterInternalCalls}, error);
        // Index 2 is the third assembly in the list above, so reordering that list changes which
        // image is searched.
        if (!started || !started->GetImage(2))
            return nullptr;
        MonoClass* moves = mono_class_from_name(started->GetImage(2), "MirelBench", "TextEditorMoves");
        if (!moves)
            return nullptr;
        int length = kTextLength;
        // Mono takes value-type arguments by address, hence the pointer to length.
        void* arguments[] = {&length};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(moves, "Setup", 1), nullptr, arguments, &exception);
        return exception ? nullptr : moves;
    }();
    return klass;
}

void Walk(benchmark::State& state, const char* method)
{
    MonoClass* moves = MovesClass();
    if (!moves)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MonoMethod* walk = mono_class_get_method_from_name(moves, method, 0);
    int64_t total = 0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(walk, nullptr, nullptr, &exception);
        if (exception || !result)
        {
            state.SkipWithError("the walk threw");
            return;
        }
        // The int comes back boxed, so it is read through the unboxed pointer.
        total += *static_cast<int*>(mono_object_unbox(result));
    }
    state.counters["moves_per_walk"] = benchmark::Counter(double(total) / double(state.iterations()));
    // Rate plus invert yields seconds per move: 1,000,000 moves in 0.02 s become 20 ns.
    state.counters["time_per_move"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The string must match the C# method name, which Walk looks up at run time.
void EditorWordMoves(benchmark::State& state) { Walk(state, "EditorWordMoves"); }
void ScanWordMoves(benchmark::State& state) { Walk(state, "ScanWordMoves"); }
void EditorLineMoves(benchmark::State& state) { Walk(state, "EditorLineMoves"); }
void ScanLineMoves(benchmark::State& state) { Walk(state, "ScanLineMoves"); }
} // namespace

// The unit applies to the time of a whole walk, not to the time_per_move counter.
BENCHMARK(EditorWordMoves)->Name("WordMoves@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanWordMoves)->Name("WordMoves@csharp_scan")->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorLineMoves)->Name("LineMoves@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanLineMoves)->Name("LineMoves@csharp_scan")->Unit(benchmark::kMicrosecond);

// The GUI's frame: GUIManager::Repaint (a layout pass, then the repaint, in depth order) over 1 to
// 100 OnGUI scripts that each take twenty control ids, in microseconds and managed bytes per frame;
// beside it a C# loop calling the same OnGUI methods as often through an interface.
#include "Benchmarks/ManagedExceptions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviourScriptingHost.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/mono-gc.h>

#include <vector>

namespace
{
// Compares the engine's own repaint with a bare managed loop over the same scripts, so the gap
// between the timings shows what the GUI manager adds around the OnGUI calls. Both benchmarks
// share one engine, started on first use, and each run builds its own scene of scripts and
// destroys it on return. Each makes one untimed call, collects the managed heap, notes its used
// size and then times the loop. The engine has to be running before a scene is built, since the
// script class comes from the loaded bench assembly.
MonoManager* StartEngine()
{
    // A failed start is kept as well: the lambda runs once, so after a null result later runs skip
    // instead of trying again.
    static MonoManager* manager = []() -> MonoManager* {
        StartObjectModel();
        // Without the scripting host the scripts never bind to their classes and no OnGUI runs.
        SetScriptingHost(GetMonoBehaviourScriptingHost());
        RegisterMirelEngineAOTModule();
        std::string error;
        MonoManager* started = StartManagedRuntimeWithAssemblies(
            {MIREL_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelBenchGUIScripts.dll"}, &RegisterInternalCalls}, error);
        // Index 2 is the bench assembly, third in the list above; BenchClass looks its classes up
        // in that image.
        if (!started || !started->GetImage(2))
            return nullptr;
        InitGUIManager();
        SetMakeMasterEventCurrentFunction(&MakeScriptingMasterEventCurrent);
        return started;
    }();
    return manager;
}

MonoClass* BenchClass(MonoManager& manager, const char* name)
{
    return mono_class_from_name(manager.GetImage(2), "MirelBench", name);
}

struct GUIScene
{
    GUIScene(MonoManager& manager, int count)
    {
        script = CreateMonoScriptForClass(BenchClass(manager, "TwentyIDs"));
        for (int i = 0; i < count; ++i)
        {
            GameObject& gameObject = CreateGameObjectWithTransform("gui bench");
            // Ids are kept instead of pointers, so the destructor looks each object up again
            // before destroying it.
            gameObjects.push_back(gameObject.GetInstanceID());
            behaviours.push_back(static_cast<MonoBehaviour*>(AddComponent(gameObject, MonoBehaviour::kClassID, script)));
        }
    }
    ~GUIScene()
    {
        for (int instanceID : gameObjects)
            DestroyObjectHighLevel(FindObjectInIDMap(instanceID));
        DestroySingleObject(script);
    }
    MonoScript* script;
    std::vector<int> gameObjects;
    std::vector<MonoBehaviour*> behaviours;
};

// Gives the growth of the used heap, not the total allocated: a collection during the loop lowers
// the figure and can make it negative. Growth of 64,000 bytes over 1,000 iterations reports 64.
void SetManagedBytes(benchmark::State& state, int64_t before)
{
    state.counters["managed_bytes_per_frame"] =
        benchmark::Counter(double(mono_gc_get_used_size() - before) / double(state.iterations()));
}

void RepaintMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    if (!manager)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    GUIScene scene(*manager, int(state.range(0)));
    GetGUIManager()->Repaint(); // ids and caches made before timing
    // Clears garbage left by the start and the warm-up, which could otherwise be collected
    // mid-loop and pull the figure down.
    mono_gc_collect(mono_gc_max_generation());
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        GetGUIManager()->Repaint();
    SetManagedBytes(state, before);
}

void RepaintInterfaceLoop(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    if (!manager)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    GUIScene scene(*manager, int(state.range(0)));
    MonoClass* body = BenchClass(*manager, "IGUIBody");
    MonoArray* targets = mono_array_new(mono_domain_get(), body, uintptr_t(scene.behaviours.size()));
    // The handle keeps the array reachable for the whole run; both ways out below free it.
    const uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(targets), false);
    // The setref macro stores through the collector's write barrier, which a plain write into the
    // array would bypass.
    for (size_t i = 0; i < scene.behaviours.size(); ++i)
        mono_array_setref(targets, i, scene.behaviours[i]->GetInstance());
    MonoMethod* run = mono_class_get_method_from_name(BenchClass(*manager, "GUIInterfaceLoop"), "RunFrame", 1);
    void* arguments[] = {targets};
    MonoObject* exception = nullptr;
    // Outside OnGUI the ids come from the process counter: the same internal call per id.
    mono_runtime_invoke(run, nullptr, arguments, &exception);
    if (bench_managed::ReportThrown(exception, "the interface loop"))
    {
        mono_gchandle_free(handle);
        return;
    }
    mono_gc_collect(mono_gc_max_generation());
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        mono_runtime_invoke(run, nullptr, arguments, &exception);
    // Checked after the loop to keep the check out of the timing.
    bench_managed::ReportThrown(exception, "the interface loop");
    SetManagedBytes(state, before);
    mono_gchandle_free(handle);
}
} // namespace

BENCHMARK(RepaintMirel)->Name("GUIRepaint@mirel")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintInterfaceLoop)->Name("GUIRepaint@interface-loop")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Update dispatch: 10,000 calls of an empty managed Update through the host's invocation against
// 10,000 native virtual calls of an empty Update.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/Thread.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kCalls = 10000;
constexpr int kBehaviours = 100;

MonoManager* StartRuntime()
{
    static MonoManager* manager = [] {
        Thread::InitializeMainThreadID();
        RegisterAllClasses();
        InitializeAllClasses();
        RegisterMirelEngineAOTModule();
        char libraryFolder[PATH_MAX];
        if (!realpath(MIREL_MONO_LIBDIR, libraryFolder) ||
            !InitializeMonoFromMain({libraryFolder, std::string(libraryFolder) + "/mono/4.5"}, "/etc") ||
            chdir(MIREL_BENCH_DATA_DIR) != 0)
            return static_cast<MonoManager*>(nullptr);
        MonoManager* created = new MonoManager();
        SetMonoManager(created);
        created->GetAssemblyNames() = {"MirelEngine.dll", "", "MirelBenchScripts.dll"};
        created->AwakeFromLoad();
        return created->GetImage(2) ? created : nullptr;
    }();
    return manager;
}

void InvokeUpdateMirel(benchmark::State& state)
{
    MonoManager* manager = StartRuntime();
    if (!manager)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MonoClass* klass = mono_class_from_name(manager->GetImage(2), "MirelBench", "EmptyUpdate");
    ScriptingMethod* update = manager->GetScriptingMethodRegistry().GetMethod(klass, "Update", kScriptingMethodInstanceOnly);
    std::vector<uint32_t> handles;
    std::vector<MonoObject*> instances;
    for (int i = 0; i < kBehaviours; ++i)
    {
        MonoObject* instance = mono_object_new(mono_domain_get(), klass);
        handles.push_back(mono_gchandle_new(instance, true));
        instances.push_back(instance);
    }
    for (auto _ : state)
    {
        for (int call = 0; call < kCalls; ++call)
        {
            ScriptingInvocationNoArgs invocation(update);
            invocation.object = instances[size_t(call % kBehaviours)];
            invocation.InvokeIgnoringResult();
        }
    }
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

struct NativeBehaviour
{
    virtual ~NativeBehaviour() {}
    virtual void Update() = 0;
};

struct EmptyNativeBehaviour : NativeBehaviour
{
    void Update() override { benchmark::ClobberMemory(); }
};

void InvokeUpdateNative(benchmark::State& state)
{
    std::vector<std::unique_ptr<NativeBehaviour>> behaviours;
    for (int i = 0; i < kBehaviours; ++i)
        behaviours.emplace_back(new EmptyNativeBehaviour);
    for (auto _ : state)
    {
        for (int call = 0; call < kCalls; ++call)
        {
            NativeBehaviour* behaviour = behaviours[size_t(call % kBehaviours)].get();
            benchmark::DoNotOptimize(behaviour);
            behaviour->Update();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
}

BENCHMARK(InvokeUpdateMirel)->Name("InvokeUpdate@mirel");
BENCHMARK(InvokeUpdateNative)->Name("InvokeUpdate@native");

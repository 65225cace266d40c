// Internal-call overhead: a managed loop of one million engine internal calls (Time.deltaTime over
// the real time manager, Quaternion.Inverse through its INTERNAL_CALL_ form), timed from native
// around one managed call, against the same loop over a plain managed field or managed arithmetic.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/Thread.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <unistd.h>

namespace
{
constexpr int kCallsPerLoop = 1000000;

MonoManager* StartRuntime()
{
    static MonoManager* manager = [] {
        Thread::InitializeMainThreadID();
        RegisterAllClasses();
        InitializeAllClasses();
        InitializeGameManagerTable();
        Object* time = Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault);
        SetGameManager(kTimeManager, time);
        RegisterMirelEngineAOTModule();
        InstallInternalCallRegistration();
        char libraryFolder[PATH_MAX];
        if (!realpath(MIREL_MONO_LIBDIR, libraryFolder) ||
            !InitializeMonoFromMain({libraryFolder, std::string(libraryFolder) + "/mono/4.5"}, "/etc") ||
            chdir(MIREL_BENCH_DATA_DIR) != 0)
            return static_cast<MonoManager*>(nullptr);
        MonoManager* created = new MonoManager();
        SetMonoManager(created);
        created->GetAssemblyNames() = {"MirelEngine.dll", "", "MirelInternalCallBench.dll"};
        created->AwakeFromLoad();
        if (!created->GetImage(2) || !VerifyInternalCallsBound(created->GetImage(0)))
            return static_cast<MonoManager*>(nullptr);
        return created;
    }();
    return manager;
}

void RunLoop(benchmark::State& state, const char* methodName)
{
    MonoManager* manager = StartRuntime();
    MonoClass* klass = manager ? mono_class_from_name(manager->GetImage(2), "MirelBench", "InternalCallLoops") : nullptr;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, 0) : nullptr;
    if (!method)
    {
        state.SkipWithError("the managed runtime or the loop did not start");
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
        benchmark::DoNotOptimize(result);
        if (exception)
        {
            state.SkipWithError("the loop raised");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void InternalCallMirel(benchmark::State& state) { RunLoop(state, "ReadDeltaTime"); }
void InternalCallManagedField(benchmark::State& state) { RunLoop(state, "ReadField"); }
void QuaternionInverseMirel(benchmark::State& state) { RunLoop(state, "InverseQuaternion"); }
void QuaternionInverseManaged(benchmark::State& state) { RunLoop(state, "InverseQuaternionManaged"); }
}

BENCHMARK(InternalCallMirel)->Name("InternalCall@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(InternalCallManagedField)->Name("InternalCall@managedfield")->Unit(benchmark::kMillisecond);
BENCHMARK(QuaternionInverseMirel)->Name("QuaternionInverse@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(QuaternionInverseManaged)->Name("QuaternionInverse@managed")->Unit(benchmark::kMillisecond);

// Internal-call overhead: a managed loop of one million engine internal calls (Time.deltaTime over
// the real time manager, Quaternion.Inverse through its INTERNAL_CALL_ form, Transform.position
// read and written on a child transform), timed from native around one managed call, against the
// same loop over a plain managed field or managed arithmetic.
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/Thread.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <unistd.h>

namespace
{
// Each benchmark times one managed loop, which makes the calls itself, so native code is entered
// once per iteration and its cost is spread over the whole loop. The registered functions only
// pick a loop by name; RunLoop finds it in the bench assembly, invokes it and reports the rate.
// StartRuntime must have succeeded before a scene object or managed wrapper is made, and RunLoop
// keeps that order. The runtime and the child transform are built once and shared by the
// benchmarks after that.
constexpr int kCallsPerLoop = 1000000;

// The static initializer runs the start once and keeps its result, even a null one: after a failed
// start each later benchmark gets the same null and skips instead of trying again.
MonoManager* StartRuntime()
{
    // The object model comes first because the time manager is produced through it, and the time
    // manager is in its slot before managed code can read Time.deltaTime.
    static MonoManager* manager = [] {
        StartObjectModel();
        Object* time = Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault);
        SetGameManager(kTimeManager, time);
        RegisterMirelEngineAOTModule();
        std::string error;
        // The scripting host's slots, as the program's wiring fills them.
        static ScopedManagedHostSlots managedHost;
        MonoManager* created = StartManagedRuntimeWithAssemblies(
            {MIREL_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelInternalCallBench.dll"}, &RegisterInternalCalls}, error);
        // Image 2 is the third name in the list above, the assembly with the loops; image 0 is
        // MirelEngine.dll, whose internal calls must be bound or the loops could not run them.
        if (!created || !created->GetImage(2) || !VerifyInternalCallsBound(created->GetImage(0)))
            return static_cast<MonoManager*>(nullptr);
        return created;
    }();
    return manager;
}

// The transform the position loops move: a child one level below a turned root, as a wheel on a
// truck would be, so that the world position is a real walk up the hierarchy.
Transform* BenchTransform()
{
    // Made on first use and then kept, so the get and set loops work on the same child.
    static Transform* transform = [] {
        GameObject& root = CreateGameObjectWithTransform("bench root");
        GameObject& child = CreateGameObjectWithTransform("bench child");
        Transform* rootTransform = root.QueryComponent<Transform>();
        rootTransform->SetLocalEulerAngles(Vector3f(0.0f, 30.0f, 0.0f));
        Transform* childTransform = child.QueryComponent<Transform>();
        childTransform->SetParent(rootTransform);
        return childTransform;
    }();
    return transform;
}

// passTransform must match the managed signature: it selects the overload by parameter count, one
// or none, and decides whether an argument array is passed.
void RunLoop(benchmark::State& state, const char* methodName, bool passTransform = false)
{
    MonoManager* manager = StartRuntime();
    MonoClass* klass = manager ? mono_class_from_name(manager->GetImage(2), "MirelBench", "InternalCallLoops") : nullptr;
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, passTransform ? 1 : 0) : nullptr;
    // The transform is created only once the method is found, which implies a started runtime;
    // otherwise the slot stays null and the check below skips.
    void* arguments[1] = {passTransform && method ? ObjectToScriptingObject(BenchTransform()) : nullptr};
    if (!method)
    {
        state.SkipWithError("the managed runtime or the loop did not start");
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        // The null instance means the loops are static methods.
        MonoObject* result = mono_runtime_invoke(method, nullptr, passTransform ? arguments : nullptr, &exception);
        benchmark::DoNotOptimize(result);
        if (exception)
        {
            state.SkipWithError("the loop raised");
            return;
        }
    }
    // The count must equal the managed loop's own: 200 iterations report 200,000,000 items, so the
    // rate is per call and not per loop.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void InternalCallMirel(benchmark::State& state) { RunLoop(state, "ReadDeltaTime"); }
void InternalCallManagedField(benchmark::State& state) { RunLoop(state, "ReadField"); }
void QuaternionInverseMirel(benchmark::State& state) { RunLoop(state, "InverseQuaternion"); }
void QuaternionInverseManaged(benchmark::State& state) { RunLoop(state, "InverseQuaternionManaged"); }
void TransformPositionGetMirel(benchmark::State& state) { RunLoop(state, "ReadPosition", true); }
void TransformPositionGetManaged(benchmark::State& state) { RunLoop(state, "ReadPositionField", true); }
void TransformPositionSetMirel(benchmark::State& state) { RunLoop(state, "WritePosition", true); }
void TransformPositionSetManaged(benchmark::State& state) { RunLoop(state, "WritePositionField", true); }
}

// With a million calls per loop, milliseconds per iteration read directly as nanoseconds per call:
// 5 ms / 1,000,000 is 5 ns.
BENCHMARK(InternalCallMirel)->Name("InternalCall@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(InternalCallManagedField)->Name("InternalCall@managedfield")->Unit(benchmark::kMillisecond);
BENCHMARK(QuaternionInverseMirel)->Name("QuaternionInverse@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(QuaternionInverseManaged)->Name("QuaternionInverse@managed")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformPositionGetMirel)->Name("TransformPositionGet@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformPositionGetManaged)->Name("TransformPositionGet@managedfield")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformPositionSetMirel)->Name("TransformPositionSet@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformPositionSetManaged)->Name("TransformPositionSet@managedfield")->Unit(benchmark::kMillisecond);

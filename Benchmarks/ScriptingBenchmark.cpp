// Script dispatch: the Update phase of 10,000 C# behaviours through the behaviour manager and
// the method cache against 10,000 native virtual calls; one invocation of an empty managed
// Update against a native virtual call; and the cost of resuming 1,000 coroutines that yield
// null every frame against stepping the same enumerators with plain runtime invokes.
#include "Benchmarks/ManagedExceptions.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/ManualClock.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// Measures what it costs to get from native code into C# scripts, each case beside a cheaper way
// of making the same kind of call. StartEngine brings up the runtime and the managers once for the
// process, and the benchmarks reach it through StartEngineOrSkip. Most engine cases then build a
// ScriptScene, whose game objects and script live until the benchmark returns, and time a direct
// invocation, a behaviour manager's pass or a delayed-call pass. Counts per iteration are fixed,
// so results can be read per call or per coroutine.
constexpr int kCalls = 10000;
// InvokeUpdate spreads its calls over this many instances, so 10,000 calls reach each instance 100
// times.
constexpr int kBehaviours = 100;
constexpr int kSceneBehaviours = 10000;
constexpr int kCoroutines = 1000;

// What the benchmarks need from the started engine. StartEngine creates one and never deletes it,
// so these pointers can be used in every later benchmark.
struct Engine
{
    MonoManager* manager = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    ManualClock* clock = nullptr;
};

// Builds the engine on the first call and returns the same pointer afterwards. A failed start is
// remembered as null and not tried again.
Engine* StartEngine()
{
    static Engine* engine = [] {
        StartObjectModel();
        RegisterMirelEngineAOTModule();
        std::string error;
        // The scripting host's slots, as the program's wiring fills them.
        static ScopedManagedHostSlots managedHost;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelBenchScripts.dll"}, &RegisterInternalCalls}, error);
        // Image 2 is MirelBenchScripts.dll, the source of every class BenchClass looks up; without
        // it the start counts as failed.
        if (!manager || !manager->GetImage(2))
            return static_cast<Engine*>(nullptr);
        Engine* created = new Engine();
        created->manager = manager;
        created->clock = new ManualClock();
        created->time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        created->calls = static_cast<DelayedCallManager*>(
            Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        // The two managers go into the global slots and are also kept in Engine, so
        // CoroutineResumeMirel can drive them directly without a whole player loop.
        SetGameManager(kTimeManager, created->time);
        SetGameManager(kDelayedCallManager, created->calls);
        return created;
    }();
    return engine;
}

// SkipWithError only marks the run and does not leave the function, so a caller must return when
// this gives null.
Engine* StartEngineOrSkip(benchmark::State& state)
{
    Engine* engine = StartEngine();
    if (!engine)
        state.SkipWithError("the managed runtime did not start");
    return engine;
}

// Gives null when the script assembly has no such class.
MonoClass* BenchClass(Engine& engine, const char* name)
{
    return mono_class_from_name(engine.manager->GetImage(2), "MirelBench", name);
}

// Game objects with one script component each, destroyed with the scope.
struct ScriptScene
{
    ScriptScene(Engine& engine, const char* className, int count)
    {
        // One script object serves all the components of the scene, so it has to outlive them.
        script = CreateMonoScriptForClass(BenchClass(engine, className));
        for (int i = 0; i < count; ++i)
        {
            GameObject& gameObject = CreateGameObjectWithTransform("bench");
            // Instance IDs are stored, not pointers, and the destructor looks each object up again
            // before destroying it.
            gameObjects.push_back(gameObject.GetInstanceID());
            behaviours.push_back(static_cast<MonoBehaviour*>(AddComponent(gameObject, MonoBehaviour::kClassID, script)));
        }
    }
    ~ScriptScene()
    {
        for (int instanceID : gameObjects)
            DestroyObjectHighLevel(FindObjectInIDMap(instanceID));
        // The shared script goes last, after the components that were created with it.
        DestroySingleObject(script);
    }
    MonoScript* script;
    std::vector<int> gameObjects;
    // Borrowed pointers: the components go away with their game objects, so these must not be used
    // once the scene is gone.
    std::vector<MonoBehaviour*> behaviours;
};

void InvokeUpdateMirel(benchmark::State& state)
{
    Engine* engine = StartEngineOrSkip(state);
    if (!engine)
        return;
    MonoClass* klass = BenchClass(*engine, "EmptyUpdate");
    // The method is looked up once, outside the timed loop, so the loop measures invocation and
    // not lookup.
    ScriptingMethod* update =
        engine->manager->GetScriptingMethodRegistry().GetMethod(klass, "Update", kScriptingMethodInstanceOnly);
    ScriptScene scene(*engine, "EmptyUpdate", kBehaviours);
    std::vector<MonoObject*> instances;
    for (MonoBehaviour* behaviour : scene.behaviours)
        instances.push_back(behaviour->GetInstance());
    for (auto _ : state)
    {
        for (int call = 0; call < kCalls; ++call)
        {
            // A fresh invocation is built for every call, so its construction belongs to the
            // measured cost.
            ScriptingInvocationNoArgs invocation(update);
            // The instances are taken in turn: calls 0, 100 and 200 all use instance 0.
            invocation.object = instances[size_t(call % kBehaviours)];
            invocation.InvokeIgnoringResult();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

struct NativeBehaviour
{
    virtual ~NativeBehaviour() {}
    virtual void Update() = 0;
};

struct EmptyNativeBehaviour : NativeBehaviour
{
    // The memory barrier gives the otherwise empty body an effect the compiler must keep, so the
    // call can't be dropped.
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
            // Hides where the pointer came from, so the compiler can't work out the concrete type
            // and replace the virtual call with a direct or inlined one.
            benchmark::DoNotOptimize(behaviour);
            behaviour->Update();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Any slot other than kUpdate and kLateUpdate gets the fixed manager. ScriptSlotManagedLoop picks
// its runner by the same rule, and the two must stay in step.
BaseBehaviourManager& ManagerOfSlot(int slot)
{
    return slot == kUpdate ? GetBehaviourManager() : slot == kLateUpdate ? GetLateBehaviourManager() : GetFixedBehaviourManager();
}

void SetNanosecondsPerCall(benchmark::State& state, int calls)
{
    state.SetItemsProcessed(state.iterations() * calls);
    // The flags scale the count by the iterations, divide by the time and invert the result, which
    // gives seconds per call. One iteration of 10,000 calls in 1 ms is 10,000,000 calls a second,
    // shown as 100 ns.
    state.counters["per_call"] = benchmark::Counter(double(calls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole Update phase: the behaviour manager walks 10,000 script components, each call going
// through the deferred-start test, the method slot and the GameObject's activity.
void UpdatePhaseMirel(benchmark::State& state)
{
    Engine* engine = StartEngineOrSkip(state);
    if (!engine)
        return;
    ScriptScene scene(*engine, "EmptyUpdate", kSceneBehaviours);
    // An untimed first pass, so that work done only once per component, such as a deferred start,
    // stays out of the figures.
    GetBehaviourManager().Update();
    for (auto _ : state)
        GetBehaviourManager().Update();
    SetNanosecondsPerCall(state, kSceneBehaviours);
}

void UpdatePhaseNative(benchmark::State& state)
{
    std::vector<std::unique_ptr<NativeBehaviour>> behaviours;
    for (int i = 0; i < kSceneBehaviours; ++i)
        behaviours.emplace_back(new EmptyNativeBehaviour);
    for (auto _ : state)
        for (const std::unique_ptr<NativeBehaviour>& behaviour : behaviours)
        {
            NativeBehaviour* target = behaviour.get();
            benchmark::DoNotOptimize(target);
            target->Update();
        }
    state.SetItemsProcessed(state.iterations() * kSceneBehaviours);
}

// Per call of the three per-frame script slots: each behaviour manager walks 10,000 script
// components calling the slot through the method cache, against a plain C# loop that calls the same
// methods of the same instances through an interface inside the runtime.
void ScriptSlotMirel(benchmark::State& state, int slot)
{
    Engine* engine = StartEngineOrSkip(state);
    if (!engine)
        return;
    ScriptScene scene(*engine, "EmptySlots", kSceneBehaviours);
    BaseBehaviourManager& manager = ManagerOfSlot(slot);
    manager.Update(); // the deferred Start runs once, outside the measurement
    for (auto _ : state)
        manager.Update();
    SetNanosecondsPerCall(state, kSceneBehaviours);
}

// The 10,000 interface calls happen inside a single runtime invoke, so crossing from native to
// managed code is paid once per iteration and hardly shows in the time per call.
void ScriptSlotManagedLoop(benchmark::State& state, int slot)
{
    Engine* engine = StartEngineOrSkip(state);
    if (!engine)
        return;
    ScriptScene scene(*engine, "EmptySlots", kSceneBehaviours);
    MonoClass* slots = BenchClass(*engine, "IFrameSlots");
    MonoClass* loop = BenchClass(*engine, "InterfaceLoop");
    const char* runner = slot == kUpdate ? "RunUpdate" : slot == kLateUpdate ? "RunLateUpdate" : "RunFixedUpdate";
    // BenchClass may have returned null, and the lookup must not be given a null class; the test
    // below then covers both a missing class and a missing method.
    MonoMethod* run = loop ? mono_class_get_method_from_name(loop, runner, 1) : nullptr;
    if (!slots || !run)
    {
        state.SkipWithError("the benchmark scripts lack the interface loop");
        return;
    }
    MonoArray* targets = mono_array_new(mono_domain_get(), slots, uintptr_t(kSceneBehaviours));
    // The array is pinned because its raw address sits in the argument list for the whole run,
    // where the collector would not update it.
    const uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(targets), true);
    // Stores through Mono's setter, which tells the collector about the new reference; a plain
    // write into the array would bypass that.
    for (int i = 0; i < kSceneBehaviours; ++i)
        mono_array_setref(targets, i, scene.behaviours[size_t(i)]->GetInstance());
    // A reference argument is passed as the object pointer itself, not as the address of a
    // variable holding it.
    void* arguments[1] = {targets};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(run, nullptr, arguments, &exception);
        if (exception)
        {
            state.SkipWithError("the interface loop threw");
            // Leaves the loop instead of returning, so the handle below is still freed.
            break;
        }
    }
    mono_gchandle_free(handle);
    SetNanosecondsPerCall(state, kSceneBehaviours);
}

// One frame's resumption of 1,000 coroutines: the delayed-call pass after Update runs each
// continuation (MoveNext, Current, a new queue entry for the next frame).
void CoroutineResumeMirel(benchmark::State& state)
{
    Engine* engine = StartEngineOrSkip(state);
    if (!engine)
        return;
    ScriptScene scene(*engine, "EveryFrameCoroutine", kCoroutines);
    std::vector<uint32_t> handles;
    // A coroutine that did not start gets no handle. These handles are not pinned: they only keep
    // the objects alive, and nothing here uses their addresses afterwards.
    for (MonoBehaviour* behaviour : scene.behaviours)
        if (MonoObject* coroutine = behaviour->StartCoroutineByName("Loop", nullptr))
            handles.push_back(mono_gchandle_new(coroutine, false));
    for (auto _ : state)
    {
        // The order makes up one frame: the clock moves on by 0.02 s, the time manager takes in
        // the new time, and only then are the delayed calls run against it.
        engine->clock->Advance(0.02);
        engine->time->Update();
        engine->calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    // The delayed-call manager is shared with the other benchmarks, so the coroutines are stopped
    // while their behaviours still exist, before the scene is destroyed.
    for (MonoBehaviour* behaviour : scene.behaviours)
        behaviour->StopAllCoroutines();
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}

// The same enumerators stepped by hand: MoveNext and Current through the runtime only.
void CoroutineResumeMono(benchmark::State& state)
{
    Engine* engine = StartEngineOrSkip(state);
    if (!engine)
        return;
    MonoClass* klass = BenchClass(*engine, "EveryFrameCoroutine");
    MonoMethod* loop = mono_class_get_method_from_name(klass, "Loop", 0);
    MonoClass* enumeratorInterface = engine->manager->GetCommonClasses().enumerator;
    MonoMethod* moveNextInterface = mono_class_get_method_from_name(enumeratorInterface, "MoveNext", 0);
    MonoMethod* currentInterface = mono_class_get_method_from_name(enumeratorInterface, "get_Current", 0);
    // mono_object_new allocates without running a constructor. The object serves only as the
    // instance on which Loop is called.
    MonoObject* script = mono_object_new(mono_domain_get(), klass);
    const uint32_t scriptHandle = mono_gchandle_new(script, true);
    std::vector<MonoObject*> enumerators;
    std::vector<uint32_t> handles;
    for (int i = 0; i < kCoroutines; ++i)
    {
        MonoObject* exception = nullptr;
        // Calling a C# iterator method only creates its enumerator; the body does not start until
        // the first MoveNext.
        MonoObject* enumerator = mono_runtime_invoke(loop, script, nullptr, &exception);
        if (bench_managed::ReportThrown(exception, "Loop"))
            break;
        // Pinned, because the vector holds raw addresses that the collector neither sees nor
        // updates.
        handles.push_back(mono_gchandle_new(enumerator, true));
        enumerators.push_back(enumerator);
    }
    // A throw above ends the creation early, so the count falls short. Everything made so far is
    // released before the run is skipped.
    if (enumerators.size() != size_t(kCoroutines))
    {
        for (uint32_t handle : handles)
            mono_gchandle_free(handle);
        mono_gchandle_free(scriptHandle);
        state.SkipWithError("the coroutines were not made");
        return;
    }
    // mono_runtime_invoke calls exactly the method it is given, so the interface methods are first
    // resolved to their implementations. Once is enough: all the enumerators come from the same
    // Loop method and share a class.
    MonoMethod* moveNext = mono_object_get_virtual_method(enumerators[0], moveNextInterface);
    MonoMethod* current = mono_object_get_virtual_method(enumerators[0], currentInterface);
    MonoObject* exception = nullptr;
    for (auto _ : state)
        for (MonoObject* enumerator : enumerators)
        {
            benchmark::DoNotOptimize(mono_runtime_invoke(moveNext, enumerator, nullptr, &exception));
            // Reads the yielded value as a scheduler would, so each step costs two invokes.
            benchmark::DoNotOptimize(mono_runtime_invoke(current, enumerator, nullptr, &exception));
        }
    bench_managed::ReportThrown(exception, "a coroutine's step");
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
    mono_gchandle_free(scriptHandle);
    // Items are coroutines, not invokes: 1,000 per iteration for 2,000 runtime calls.
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
}

BENCHMARK(InvokeUpdateMirel)->Name("InvokeUpdate@mirel");
BENCHMARK(InvokeUpdateNative)->Name("InvokeUpdate@native");
BENCHMARK(UpdatePhaseMirel)->Name("UpdatePhase10000@mirel");
BENCHMARK(UpdatePhaseNative)->Name("UpdatePhase10000@native");
// Each slot is registered as a pair that receives the same slot value, so the two results differ
// only in the way the calls are made.
BENCHMARK_CAPTURE(ScriptSlotMirel, update, int(kUpdate))->Name("ScriptSlotUpdate10000@mirel");
BENCHMARK_CAPTURE(ScriptSlotManagedLoop, update, int(kUpdate))->Name("ScriptSlotUpdate10000@csharpinterface");
BENCHMARK_CAPTURE(ScriptSlotMirel, late, int(kLateUpdate))->Name("ScriptSlotLateUpdate10000@mirel");
BENCHMARK_CAPTURE(ScriptSlotManagedLoop, late, int(kLateUpdate))->Name("ScriptSlotLateUpdate10000@csharpinterface");
BENCHMARK_CAPTURE(ScriptSlotMirel, fixed, int(kFixedUpdate))->Name("ScriptSlotFixedUpdate10000@mirel");
BENCHMARK_CAPTURE(ScriptSlotManagedLoop, fixed, int(kFixedUpdate))->Name("ScriptSlotFixedUpdate10000@csharpinterface");
BENCHMARK(CoroutineResumeMirel)->Name("CoroutineResume1000@mirel");
BENCHMARK(CoroutineResumeMono)->Name("CoroutineResume1000@mono");

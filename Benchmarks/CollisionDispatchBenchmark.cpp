// One fixed step (PhysicsManager::Simulate at 1/50 s) of N boxes resting on a ground box, every box
// handling "OnCollisionStay": through a C# behaviour, so that each step builds a managed Collision
// with its ContactPoint array per receiver, against a native component that reads the engine's
// record. The managed side also reports the managed bytes a step allocates.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Tests/TestSupport/ScopedSlot.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"


#include <benchmark/benchmark.h>

#include <unistd.h>
#include <vector>

namespace
{
// Measures what a resting contact costs per step when each box's stay message is handled by a
// script or by a C++ component. The first benchmark to run boots the engine through StartEngine,
// and later ones reuse it. Each benchmark call then builds and settles its own scene with
// RestingBoxes, times bare Simulate calls, and removes the scene through Destroy. The two scenes
// differ just in the receiver component added to each box, so the gap between the timings comes
// from the receivers.
const float kStep = 1.0f / 50.0f;

// The native receiver: reads the record as a script would see it.
class NativeStayReceiver : public Component
{
    DECLARE_OBJECT_CLASS(NativeStayReceiver, Component, 219, 0)
public:
    NativeStayReceiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    uint32_t GetSupportedMessages() override { return 1; }
    static void PostInitializeClass()
    {
        // The callback is registered under this class's own ID, which is what makes the
        // static_cast from Object inside it valid. The lambda captures nothing, so all state it
        // changes has to live on the receiver.
        RegisterMessageCallback(kClassID, kOnCollisionStay,
                                [](Object* receiver, int, MessageData& data) {
                                    NativeStayReceiver& self = *static_cast<NativeStayReceiver*>(receiver);
                                    const Collision& collision = *data.GetPointer<Collision>();
                                    ++self.stays;
                                    // A record may carry no contact points, and index 0 may be
                                    // read only when there is one. Without a contact the previous
                                    // normal stays in place, while the stay is still counted.
                                    if (!collision.contacts.empty())
                                        self.lastNormalY = collision.GetReceiverNormal(0).y;
                                },
                                kCollisionMessageParameter);
    }
    int stays = 0;
    float lastNormalY = 0.0f;
};

MonoManager* StartEngine()
{
    // The lambda runs once per process and its result is kept, null included. After a failed start
    // each later call returns null at once instead of trying again.
    static MonoManager* manager = []() -> MonoManager* {
        ObjectModelHost host;
        // The hook has to be set before StartObjectModel receives the host, so that the
        // benchmark's own component class is registered along with the object model.
        host.registerClasses = [] {
            MIREL_REGISTER_CLASS_CALLBACKS(NativeStayReceiver, &NativeStayReceiver::PostInitializeClass, nullptr, nullptr);
        };
        StartObjectModel(host);
        RegisterMirelEngineAOTModule();
        InstallInternalCallRegistration();
        // The scripting host's slots, as the program's wiring fills them.
        static ScopedManagedHostSlots managedHost;
        // Static storage keeps this object alive after the lambda returns. A plain local would be
        // destroyed there, before the first step is simulated.
        static ScopedSlot collisions(&GetCollisionToScripting, &SetCollisionToScripting, &CollisionToScripting);
        // The short circuit matters: the working directory changes only once the runtime has
        // started. The change holds for the whole process, so relative paths used afterwards
        // resolve against the benchmark data directory.
        if (!InitializeManagedRuntime() || chdir(MIREL_BENCH_DATA_DIR) != 0)
            return nullptr;
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        MonoManager* created = new MonoManager();
        SetMonoManager(created);
        // Positions in this list are the indices passed to GetImage, so the benchmark assembly has
        // to stay third: both the check below and the class lookups in StepOnMirel ask for image
        // 2. The names are set before AwakeFromLoad.
        created->GetAssemblyNames() = {"MirelEngine.dll", "", "MirelBenchPhysics.dll"};
        created->AwakeFromLoad();
        return created->GetImage(2) ? created : nullptr;
    }();
    return manager;
}

// A ground box and N boxes settled on it (the steps of settling are not timed).
std::vector<int> RestingBoxes(int count, MonoScript* script)
{
    // Instance IDs are kept rather than pointers, so that Destroy can look each object up and skip
    // one that no longer exists.
    std::vector<int> objects;
    GameObject& ground = CreateGameObjectWithTransform("Ground");
    // The ground collider is 1 high and centred at y = -0.5, which puts its top face at y = 0.
    ground.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    static_cast<BoxCollider*>(AddComponent(ground, BoxCollider::kClassID))->SetSize(Vector3f(400, 1, 400));
    objects.push_back(ground.GetInstanceID());
    for (int i = 0; i < count; ++i)
    {
        GameObject& box = CreateGameObjectWithTransform("Box");
        // Boxes fill rows of eight, 1.5 apart, and the integer division picks the row. Box 10 gets
        // x = 2 * 1.5 = 3 and z = 1 * 1.5 = 1.5.
        box.QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 8) * 1.5f, 0.5f, float(i / 8) * 1.5f));
        AddComponent(box, BoxCollider::kClassID);
        AddComponent(box, Rigidbody::kClassID);
        if (script)
            AddComponent(box, MonoBehaviour::kClassID, script);
        else
            AddComponent(box, NativeStayReceiver::kClassID);
        objects.push_back(box.GetInstanceID());
    }
    // Ten steps of 1/50 s give the boxes 0.2 s of simulated time to come to rest before timing
    // starts.
    for (int i = 0; i < 10; ++i)
        GetPhysicsManager().Simulate(kStep);
    return objects;
}

void Destroy(const std::vector<int>& objects)
{
    for (int id : objects)
        if (Object* object = FindObjectInIDMap(id))
            DestroyObjectHighLevel(object, true);
}

void StepOnMirel(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    if (!manager)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    MonoScript* script =
        CreateMonoScriptForClass(mono_class_from_name(manager->GetImage(2), "MirelBench", "StayReceiver"));
    const std::vector<int> objects = RestingBoxes(int(state.range(0)), script);
    for (auto _ : state)
        GetPhysicsManager().Simulate(kStep);
    // Untimed: the managed bytes of a step, from the runtime's per-thread allocation count.
    MonoMethod* allocated = mono_class_get_method_from_name(
        mono_class_from_name(manager->GetImage(2), "MirelBench", "StayReceiver"), "AllocatedBytes", 0);
    // Yields 0 when the method was not found or returned nothing, so a missing method shows as a
    // counter of 0 rather than a crash. The unboxing requires the C# method to return a 64-bit
    // integer.
    auto allocatedBytes = [allocated]() -> int64_t {
        MonoObject* boxed = allocated ? mono_runtime_invoke(allocated, nullptr, nullptr, nullptr) : nullptr;
        return boxed ? *static_cast<int64_t*>(mono_object_unbox(boxed)) : 0;
    };
    const int kMeasuredSteps = 50;
    const int64_t before = allocatedBytes();
    for (int i = 0; i < kMeasuredSteps; ++i)
        GetPhysicsManager().Simulate(kStep);
    // The two boxed results of the measuring calls are the measurement's own.
    const int64_t after = allocatedBytes();
    // Converting to double before dividing keeps fractions: a difference of 120 bytes over 50
    // steps reports 2.4, not 2.
    state.counters["managedBytesPerStep"] = double(after - before) / kMeasuredSteps;
    Destroy(objects);
    // The script goes last because the behaviours on the boxes were created from it.
    DestroySingleObject(script);
}

void StepOnNative(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // The null script makes RestingBoxes add NativeStayReceiver to each box instead of a
    // MonoBehaviour.
    const std::vector<int> objects = RestingBoxes(int(state.range(0)), nullptr);
    for (auto _ : state)
        GetPhysicsManager().Simulate(kStep);
    Destroy(objects);
}
} // namespace

// The multiplier of 4 over 1 to 64 gives runs with 1, 4, 16 and 64 boxes.
BENCHMARK(StepOnMirel)->Name("RestingStaySteps@mirel")->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepOnNative)->Name("RestingStaySteps@native")->RangeMultiplier(4)->Range(1, 64)->Unit(benchmark::kMicrosecond);

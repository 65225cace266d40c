// Instance-ID lookup: the engine's dense hash map against std::unordered_map holding the same
// keys (runtime IDs of 10,000 live objects), looked up in a shuffled order.
// SendMessage: one message dispatched to a GameObject with 10,000 components that handle it,
// against a loop of plain virtual calls doing the same work on 10,000 objects.
// EngineObjects: the engine-shaped allocation mix, 10,000 GameObjects with three components each
// made and destroyed through the object model, the objects' blocks from the labelled heap
// against the same from the default allocator behind operator new.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
const int kObjectCount = 10000;

// A component that counts the messages it receives.
class CountingComponent : public Component
{
    DECLARE_OBJECT_CLASS(CountingComponent, Component, 215, 0)
public:
    CountingComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void PostInitializeClass();
    int count = 0;
};

void CountMessage(Object* receiver, int, MessageData& data)
{
    static_cast<CountingComponent*>(receiver)->count += data.GetInt();
}

void CountingComponent::PostInitializeClass()
{
    RegisterMessageCallback(kClassID, kOnLevelWasLoaded, &CountMessage, kIntMessageParameter);
}

// The reference: a virtual call per object.
struct Receiver
{
    virtual ~Receiver() {}
    virtual void Receive(int value) = 0;
};
struct CountingReceiver : Receiver
{
    void Receive(int value) override { count += value; }
    int count = 0;
};

void StartBenchObjectModel()
{
    ObjectModelHost host;
    host.registerClasses = [] {
        MIREL_REGISTER_CLASS_CALLBACKS(CountingComponent, &CountingComponent::PostInitializeClass, nullptr, nullptr);
    };
    StartObjectModel(host);
}

struct LookupFixture
{
    LookupFixture()
    {
        StartBenchObjectModel();
        for (int i = 0; i < kObjectCount; ++i)
        {
            Object* object = Object::Produce(21, 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            ids.push_back(object->GetInstanceID());
            reference[object->GetInstanceID()] = object;
        }
        std::shuffle(ids.begin(), ids.end(), std::mt19937(12345));
    }
    std::vector<Object*> objects;
    std::vector<int> ids;
    std::unordered_map<int, Object*> reference;
};

LookupFixture& Lookup()
{
    static LookupFixture fixture;
    return fixture;
}

void InstanceIDLookupMirel(benchmark::State& state)
{
    LookupFixture& fixture = Lookup();
    for (auto _ : state)
        for (int id : fixture.ids)
            benchmark::DoNotOptimize(FindObjectInIDMap(id));
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(InstanceIDLookupMirel)->Name("InstanceIDLookup@mirel");

void InstanceIDLookupUnorderedMap(benchmark::State& state)
{
    LookupFixture& fixture = Lookup();
    for (auto _ : state)
        for (int id : fixture.ids)
        {
            auto found = fixture.reference.find(id);
            benchmark::DoNotOptimize(found == fixture.reference.end() ? nullptr : found->second);
        }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(InstanceIDLookupUnorderedMap)->Name("InstanceIDLookup@unordered_map");

void SendMessageMirel(benchmark::State& state)
{
    StartBenchObjectModel();
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    for (int i = 0; i < kObjectCount; ++i)
    {
        // Attached without the add message: 10,000 announcements would cost the set-up n squared.
        CountingComponent* component = static_cast<CountingComponent*>(
            Object::Produce(CountingComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::ComponentPair pair;
        pair.classID = CountingComponent::GetClassIDStatic();
        pair.component = component;
        gameObject->GetComponentContainerInternal().push_back(pair);
        component->SetGameObjectInternal(gameObject);
    }
    MessageData data;
    data.SetInt(1);
    for (auto _ : state)
        gameObject->SendMessageAny(kOnLevelWasLoaded, data);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    benchmark::DoNotOptimize(static_cast<CountingComponent*>(gameObject->GetComponentPtrAtIndex(0))->count);
}
BENCHMARK(SendMessageMirel)->Name("SendMessage@mirel");

void SendMessageVirtualCall(benchmark::State& state)
{
    std::vector<Receiver*> receivers;
    for (int i = 0; i < kObjectCount; ++i)
        receivers.push_back(new CountingReceiver());
    for (auto _ : state)
        for (Receiver* receiver : receivers)
            receiver->Receive(1);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    benchmark::DoNotOptimize(static_cast<CountingReceiver*>(receivers[0])->count);
    for (Receiver* receiver : receivers)
        delete receiver;
}
BENCHMARK(SendMessageVirtualCall)->Name("SendMessage@virtual_call");

// Each GameObject gets a Transform, a MeshFilter and a GUILayer, each announced to the others, and
// is destroyed with them. Everything but the objects' own blocks (the instance-ID map, component
// lists, names) is allocated alike in both rows: the label given to the object model picks the
// heap of the objects, BaseObject (the labelled "ALLOC_GAMEOBJECT" heap, with headers, guards and
// statistics) or NewDelete (the allocator behind the global operator new, raw blocks only).
template <MemoryLabel kLabel>
void EngineObjects(benchmark::State& state)
{
    StartBenchObjectModel();
    const int componentClasses[3] = {4 /* Transform */, 33 /* MeshFilter */, 92 /* GUILayer */};
    std::vector<GameObject*> gameObjects(kObjectCount);
    for (auto _ : state)
    {
        for (GameObject*& gameObject : gameObjects)
        {
            gameObject = static_cast<GameObject*>(
                Object::Produce(GameObject::GetClassIDStatic(), 0, kLabel, kCreateObjectDefault));
            for (int classID : componentClasses)
                gameObject->AddComponentInternal(
                    static_cast<Component*>(Object::Produce(classID, 0, kLabel, kCreateObjectDefault)));
        }
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK_TEMPLATE(EngineObjects, kMemBaseObject)->Name("EngineObjects10000x3@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EngineObjects, kMemNewDelete)->Name("EngineObjects10000x3@default")->Unit(benchmark::kMillisecond);
} // namespace

// Object: runtime instance IDs, the instance-ID map, creation modes, destruction with its events,
// persistent-pointer resolution through the persistent manager, and the managed-wrapper binding.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/BaseClasses/SharedInstanceIDMap.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// A concrete class that derives from NamedObject and not from GameObject; the typed-pointer test
// depends on both facts.
const int kMaterialClassID = 21;

// Passing ID 0 makes Produce take the next runtime ID, so each call moves the process-wide
// counter. Callers read the ID back from the object and destroy it themselves.
Object* ProduceRuntime(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

// Counts what the object model asks of the persistent manager and loads materials on demand.
class FakePersistentManager : public PersistentManager
{
public:
    Object* ReadObject(int instanceID) override
    {
        // Counted before the lookup, so failed loads show up in the tally as well as successful
        // ones.
        ++reads;
        lastRead = instanceID;
        // Presence of the key decides, not the bool stored under it: an entry set to false would
        // still load.
        if (!loadable.count(instanceID))
            return nullptr;
        // Default mode with a non-zero ID registers the object at once, which is why a second
        // resolve of the same ID is answered by the map without another read.
        Object* object = Object::Produce(kMaterialClassID, instanceID, kMemBaseObject, kCreateObjectDefault);
        // Marks the object as backed by storage, so destroying it reports to the installed
        // persistent manager. Tests must therefore destroy loaded objects while this fake is still
        // installed.
        object->SetIsPersistent(true);
        return object;
    }
    Object* ReadObjectThreadSafe(int instanceID) override
    {
        // Kept apart from reads so a test can tell which load path was taken. This path loads
        // nothing, so an absent ID resolves to null.
        ++threadSafeReads;
        (void)instanceID;
        return nullptr;
    }
    bool IsObjectAvailable(int instanceID) override { return loadable.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int instanceID, int mode) override
    {
        // Records each ID in call order along with the latest mode, letting a test check what
        // destruction passed on.
        forgotten.push_back(instanceID);
        forgetMode = mode;
    }
    bool InstanceIDToFileAndLocalID(int, int&, int&) override { return false; }
    int FileAndLocalIDToInstanceID(int, int) override { return 0; }

    std::map<int, bool> loadable;
    int reads = 0;
    int threadSafeReads = 0;
    int lastRead = 0;
    std::vector<int> forgotten;
    int forgetMode = 0;
};

// Installs a manager for one scope. Declare it after the manager it points to: locals are
// destroyed in reverse order, so the global pointer is cleared before the manager dies. The
// destructor sets null and does not restore an earlier manager, so these scopes do not nest.
struct ScopedPersistentManager
{
    explicit ScopedPersistentManager(PersistentManager& manager) { SetPersistentManager(&manager); }
    ~ScopedPersistentManager() { SetPersistentManager(nullptr); }
};

// Shared by the listeners below, which are plain functions and have no fixture to write to. Each
// event test clears it first, otherwise entries from an earlier test would fail the comparison.
std::vector<std::string> gEventOrder;

void RecordEventA(void* userData, Object* sender, int code)
{
    // Looks the sender up by ID at the moment of the call, so the text reveals whether the event
    // came before or after the ID left the map. A non-null user pointer adds " data".
    gEventOrder.push_back("A code " + std::to_string(code) + (FindObjectInIDMap(sender->GetInstanceID()) ? " mapped" : " gone") +
                          (userData ? " data" : ""));
}

void RecordEventB(void*, Object* sender, int code)
{
    gEventOrder.push_back("B code " + std::to_string(code) + (FindObjectInIDMap(sender->GetInstanceID()) ? " mapped" : " gone"));
}
} // namespace

TEST(InstanceIDs, RuntimeObjectsCountDownByTwoFromMinusTwelve)
{
    const int saved = GetRuntimeInstanceIDCounter();
    // The counter holds the last ID handed out and is lowered by two before use, so the first
    // object's ID lies two below the start value.
    SetRuntimeInstanceIDCounter(Object::kRuntimeInstanceIDStart);
    Object* first = ProduceRuntime(kMaterialClassID);
    Object* second = ProduceRuntime(kMaterialClassID);
    Object* third = ProduceRuntime(kMaterialClassID);
    EXPECT_EQ(-12, first->GetInstanceID());
    EXPECT_EQ(-14, second->GetInstanceID());
    EXPECT_EQ(-16, third->GetInstanceID());
    EXPECT_EQ(first, FindObjectInIDMap(-12));
    EXPECT_EQ(kMaterialClassID, third->GetClassID());
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(third);
    // Put the counter back below every ID handed out so far, so no ID repeats in this run.
    SetRuntimeInstanceIDCounter(std::min(saved, -16));
}

TEST(InstanceIDs, ReserveRuntimeRangeMovesOnlyCountersAboveTheReservedRange)
{
    struct Case
    {
        int counter;
        int expectedNext;
    };
    // Counters above -10000 are moved down to it, then the next object takes two less. -20 and
    // -9999 both become -10000 and give -10002; without the move, -9999 would give -10001. -10000
    // is already at the boundary and stays, and -10010 lies below it, so it simply steps to
    // -10012.
    const Case cases[] = {{-20, -10002}, {-9999, -10002}, {-10000, -10002}, {-10010, -10012}};
    const int saved = GetRuntimeInstanceIDCounter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.counter);
        SetRuntimeInstanceIDCounter(c.counter);
        ReserveRuntimeInstanceIDRange();
        Object* object = ProduceRuntime(kMaterialClassID);
        EXPECT_EQ(c.expectedNext, object->GetInstanceID());
        // Three of the cases produce -10002, so each object has to leave the map before the next
        // round reuses its ID.
        DestroySingleObject(object);
    }
    // The lower value is the one further along, as the counter runs downwards. -10012 is the
    // lowest ID used here, so restoring a higher saved value could hand it out again.
    SetRuntimeInstanceIDCounter(std::min(saved, -10012));
}

TEST(InstanceIDMap, StartsWith131072BucketsAndUsesEmptyAndDeletedKeys)
{
    // This is the starting size, not the current one: tests that ran earlier in the same process
    // may already have resized the table.
    EXPECT_EQ(size_t(131072), InitialInstanceIDMapBucketCount());
    // Afterwards it follows the library's growth and shrink rules: a power of two, at least 32.
    const size_t buckets = GetInstanceIDMapBucketCount();
    EXPECT_GE(buckets, size_t(32));
    // Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, while 96 & 95 is
    // 64. Zero would pass too, but the check for at least 32 excludes it.
    EXPECT_EQ(size_t(0), buckets & (buckets - 1));
    // -1 and -2 are the table's empty and deleted markers: they never name an object.
    EXPECT_EQ(nullptr, FindObjectInIDMap(-1));
    EXPECT_EQ(nullptr, FindObjectInIDMap(-2));
}

TEST(Produce, ModeOneLeavesTheObjectOutOfTheMapUntilRegistered)
{
    // The object carries its ID from the start, but lookups cannot find it until
    // RegisterInstanceIDLocked publishes it. This lets a loader finish an object before others can
    // reach it.
    Object* object = Object::Produce(kMaterialClassID, 90002, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(90002, object->GetInstanceID());
    EXPECT_EQ(kMaterialClassID, object->GetClassID());
    EXPECT_EQ(nullptr, FindObjectInIDMap(90002));
    RegisterInstanceIDLocked(object);
    EXPECT_EQ(object, FindObjectInIDMap(90002));
    DestroySingleObject(object);
    EXPECT_EQ(nullptr, FindObjectInIDMap(90002));
}

TEST(Produce, ModeZeroWithAnIDRegistersAtOnceAndUnknownOrAbstractClassesGiveNull)
{
    Object* object = Object::Produce(kMaterialClassID, 90004, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(object, FindObjectInIDMap(90004));
    DestroySingleObject(object);
    // Produce reports an unusable class by returning null, so callers passing a class ID from
    // outside must check the result.
    EXPECT_EQ(nullptr, Object::Produce(7, 0, kMemBaseObject, kCreateObjectDefault));    // no record
    EXPECT_EQ(nullptr, Object::Produce(56, 0, kMemBaseObject, kCreateObjectDefault));   // Collider: abstract
    EXPECT_EQ(nullptr, Object::Produce(9, 0, kMemBaseObject, kCreateObjectDefault));    // GameManager: abstract
}

TEST(Produce, IDZeroTakesOneRuntimeIDAndReassigningLeavesNoStaleEntry)
{
    // Produce with ID 0 in either mode registers the object under the next runtime ID at once.
    for (ObjectCreationMode mode : {kCreateObjectDefault, kCreateObjectFromNonMainThread})
    {
        SCOPED_TRACE(int(mode));
        // Read before producing, since Produce itself moves the counter. With the counter at -16,
        // the object gets -18 and the counter then reads -18.
        const int next = GetRuntimeInstanceIDCounter() - 2;
        Object* object = Object::Produce(kMaterialClassID, 0, kMemBaseObject, mode);
        ASSERT_NE(nullptr, object);
        const int first = object->GetInstanceID();
        EXPECT_EQ(next, first);
        EXPECT_EQ(next, GetRuntimeInstanceIDCounter()) << "exactly one runtime ID is used";
        EXPECT_EQ(object, FindObjectInIDMap(first));

        // A second assignment moves the object: its old ID no longer answers with it.
        Object::AssignRuntimeInstanceID(object);
        const int second = object->GetInstanceID();
        EXPECT_EQ(first - 2, second);
        EXPECT_EQ(object, FindObjectInIDMap(second));
        EXPECT_EQ(nullptr, FindObjectInIDMap(first));
        DestroySingleObject(object);
        // Both IDs are checked after destruction because an entry left under either one would
        // point at freed memory.
        EXPECT_EQ(nullptr, FindObjectInIDMap(first));
        EXPECT_EQ(nullptr, FindObjectInIDMap(second));
    }
}

TEST(Produce, TheMapsReservedKeysAreRefused)
{
    for (int reserved : {-1, -2})
    {
        SCOPED_TRACE(reserved);
        // A fresh capture per round, so the check for exactly one error counts just the message
        // for this key.
        LogCapture capture;
        EXPECT_EQ(nullptr, Object::Produce(kMaterialClassID, reserved, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(capture.ExactlyOneError("is reserved; nothing is produced."));
    }
    // Registering a loaded object that carries a reserved ID is refused too, and destroying it is safe.
    Object* object = Object::Produce(kMaterialClassID, 90008, kMemBaseObject, kCreateObjectFromNonMainThread);
    object->SetInstanceIDUnregistered(-2);
    LogCapture capture;
    RegisterInstanceIDLocked(object);
    EXPECT_TRUE(capture.ExactlyOneError("instance ID -2 is reserved and cannot be registered."));
    EXPECT_EQ(nullptr, FindObjectInIDMap(-2));
    DestroySingleObject(object);
}

TEST(Produce, FlagsWordHoldsLabelClassAndClearedMarkers)
{
    Object* object = Object::Produce(kMaterialClassID, 0, kMemTexture, kCreateObjectDefault);
    EXPECT_EQ(kMemTexture, object->GetMemoryLabel());
    // The memory label sits in the low bits and the class ID starts at bit 20: 21 << 20 adds
    // 22020096. Nothing else may be set on a new object.
    EXPECT_EQ(uint32_t(kMemTexture) | (uint32_t(kMaterialClassID) << 20), object->GetFlagsWord());
    object->SetHideFlags(kDontSave);
    object->SetIsPersistent(true);
    // Hide flags start at bit 15 and the persistent flag is bit 19. kDontSave has the value 4, so
    // it adds 4 << 15 = 131072, and the persistent flag adds 524288; label and class ID must come
    // through unchanged.
    EXPECT_EQ(uint32_t(kMemTexture) | (4u << 15) | (1u << 19) | (uint32_t(kMaterialClassID) << 20), object->GetFlagsWord());
    // Destroying a persistent object involves the persistent manager, and this test installs none,
    // so the flag is cleared first.
    object->SetIsPersistent(false);
    DestroySingleObject(object);
}

TEST(Destruction, ListenersRunNewestFirstWithCodeTwoBeforeTheIDLeavesTheMap)
{
    gEventOrder.clear();
    Object* object = ProduceRuntime(kMaterialClassID);
    // The value is not read. Its address serves as non-null user data, which RecordEventA reports
    // as " data".
    int marker = 0;
    object->AddEvent(&RecordEventA, &marker);
    object->AddEvent(&RecordEventB, nullptr);
    EXPECT_TRUE(object->HasEvent(&RecordEventA, &marker));
    DestroySingleObject(object);
    ASSERT_EQ(2u, gEventOrder.size());
    // B was added last and is called first. "mapped" shows that a listener can still find the
    // dying object by its ID.
    EXPECT_EQ("B code 2 mapped", gEventOrder[0]);
    EXPECT_EQ("A code 2 mapped data", gEventOrder[1]);
}

TEST(Destruction, UnregisterClearsTheIDAndRemovedListenersAreNotCalled)
{
    gEventOrder.clear();
    Object* object = ProduceRuntime(kMaterialClassID);
    // Saved now because UnregisterInstanceID sets the object's own ID to 0, and the map check
    // afterwards needs the old value.
    const int id = object->GetInstanceID();
    object->AddEvent(&RecordEventA, nullptr);
    object->AddEvent(&RecordEventB, nullptr);
    object->RemoveEvent(&RecordEventA, nullptr);
    // Calls the listeners with code 1 while the object stays alive and registered. The later code
    // 2 comes from UnregisterInstanceID, so B is recorded twice and the removed A not at all.
    object->InvokeEvent(1);
    UnregisterInstanceID(object);
    EXPECT_EQ(0, object->GetInstanceID());
    EXPECT_EQ(nullptr, FindObjectInIDMap(id));
    EXPECT_EQ((std::vector<std::string>{"B code 1 mapped", "B code 2 mapped"}), gEventOrder);
    // The listeners have been told and the map entry is gone, so all that remains is to delete the
    // object without unregistering it again.
    DeleteObjectNoUnregister(object);
}

namespace
{
void RemoveTheOtherListener(void*, Object* sender, int)
{
    gEventOrder.push_back("remover");
    sender->RemoveEvent(&RecordEventA, nullptr);
}
} // namespace

TEST(Destruction, AListenerRemovingAnotherDuringDestructionIsSafe)
{
    gEventOrder.clear();
    Object* object = ProduceRuntime(kMaterialClassID);
    object->AddEvent(&RecordEventA, nullptr);
    // Added after RecordEventA, so it runs before it. In the other order A would already have been
    // called and the removal would prove nothing.
    object->AddEvent(&RemoveTheOtherListener, nullptr);
    DestroySingleObject(object);
    // The list was detached before the calls, so the removal finds nothing and A still hears of it.
    EXPECT_EQ((std::vector<std::string>{"remover", "A code 2 mapped"}), gEventOrder);
}

TEST(Destruction, PersistentObjectsAreForgottenByThePersistentManagerFirst)
{
    FakePersistentManager manager;
    ScopedPersistentManager installed(manager);
    Object* object = Object::Produce(kMaterialClassID, 90006, kMemBaseObject, kCreateObjectDefault);
    object->SetIsPersistent(true);
    DestroySingleObject(object);
    EXPECT_EQ(std::vector<int>{90006}, manager.forgotten);
    // The fake starts with mode 0, so a 1 here can only have come from the destruction call.
    EXPECT_EQ(1, manager.forgetMode);
    EXPECT_EQ(nullptr, FindObjectInIDMap(90006));
}

TEST(PPtrResolve, PositiveAbsentIDsAskThePersistentManagerAndZeroOrNegativeNeverDo)
{
    FakePersistentManager manager;
    ScopedPersistentManager installed(manager);
    manager.loadable[90010] = true;

    // Zero means no object, and negative IDs belong to objects created at run time, which have no
    // stored data to load. Both are settled without the manager, even on a miss.
    EXPECT_EQ(nullptr, PPtr<Object>::Resolve(0));
    EXPECT_EQ(nullptr, PPtr<Object>::Resolve(-90012));
    EXPECT_EQ(0, manager.reads);

    Object* loaded = PPtr<Object>::Resolve(90010);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1, manager.reads);
    EXPECT_EQ(90010, manager.lastRead);
    // Once in memory the map answers; the manager is not asked again.
    EXPECT_EQ(loaded, PPtr<Object>::Resolve(90010));
    EXPECT_EQ(1, manager.reads);

    // This ID was not made loadable, so the manager is asked and answers null. The read count
    // still rises from 1 to 2, because a miss in the map is enough to trigger the request.
    EXPECT_EQ(nullptr, PPtr<Object>::Resolve(90020));
    EXPECT_EQ(2, manager.reads);
    DestroySingleObject(loaded);
}

TEST(PPtrResolve, WithoutAPersistentManagerPositiveAbsentIDsAreNull)
{
    // Depends on earlier tests having cleared the global pointer, which ScopedPersistentManager
    // does on leaving scope. ASSERT stops the test here, since the null checks below would mean
    // little with a manager installed.
    ASSERT_EQ(nullptr, GetPersistentManagerPtr());
    EXPECT_EQ(nullptr, PPtr<Object>::Resolve(90030));
    EXPECT_FALSE(IsObjectAvailable(90030));
}

TEST(PPtrResolve, TypedPointersRefuseObjectsOfOtherClasses)
{
    Object* material = ProduceRuntime(kMaterialClassID);
    // Each pointer is built from the same ID, and the class check takes effect in Get. The
    // material passes as a NamedObject; as a GameObject it gives null instead of a wrongly cast
    // pointer.
    PPtr<NamedObject> named(material->GetInstanceID());
    PPtr<GameObject> wrongType(material->GetInstanceID());
    EXPECT_EQ(material, static_cast<Object*>(named.Get()));
    EXPECT_EQ(nullptr, wrongType.Get());
    EXPECT_STREQ("PPtr<GameObject>", PPtr<GameObject>::GetTypeString());
    EXPECT_STREQ("PPtr<NamedObject>", PPtr<NamedObject>::GetTypeString()) << "each pointer type names its own class";
    DestroySingleObject(material);
}

TEST(PPtrResolve, OtherThreadsUseTheLockedLookupAndTheThreadSafeLoad)
{
    FakePersistentManager manager;
    ScopedPersistentManager installed(manager);
    Object* material = ProduceRuntime(kMaterialClassID);
    Object* found = nullptr;
    // Starts non-null, as found starts null, so each expected result can only come from the
    // worker's own assignment.
    Object* absent = material;
    std::thread worker([&] {
        found = InstanceIDToObjectThreadSafe(material->GetInstanceID());
        absent = InstanceIDToObjectThreadSafe(90040);
    });
    // The worker writes both results through references to locals, so they may be read only after
    // the join.
    worker.join();
    EXPECT_EQ(material, found);
    EXPECT_EQ(nullptr, absent);
    // The material is found in the map without a load. Only 90040 misses, and it goes to the
    // thread-safe load, not to ReadObject, which belongs to the main thread's path.
    EXPECT_EQ(1, manager.threadSafeReads);
    EXPECT_EQ(0, manager.reads);
    DestroySingleObject(material);
}

// Another thread registers objects, growing the table, while the main thread looks up those it
// was told of: inside a shared span the lookups take the lock, so none sees the table mid-rehash.
TEST(IDLookups, MainThreadLookupsStaySoundWhileAnotherThreadGrowsTheMap)
{
    // Far above the other fixed IDs in these tests, so the thousands of objects made here cannot
    // collide with them. Steps of two keep the IDs even.
    const int kFirstID = 40000000;
    const size_t bucketsBefore = GetInstanceIDMapBucketCount();
    // With 131072 buckets this makes 65536 + 1024 = 66560 objects, and IDs run up to 40133118,
    // well within int.
    const size_t count = bucketsBefore / 2 + 1024; // past half full: at least one rehash
    // Sized in full beforehand, so the worker fills separate slots and the vector never
    // reallocates. The main thread reads the slots only after the join.
    std::vector<Object*> made(count, nullptr);
    std::atomic<size_t> published{0};
    // Must come before the thread starts: from its first registration on, main-thread lookups have
    // to take the lock.
    BeginSharedInstanceIDMap();
    std::thread loader([&] {
        for (size_t i = 0; i < count; ++i)
        {
            made[i] = Object::Produce(kMaterialClassID, kFirstID + 2 * int(i), kMemBaseObject, kCreateObjectDefault);
            // Stored after Produce has registered the object. The release pairs with the acquire
            // load in the main thread, so a count of n guarantees that the first n IDs are in the
            // map.
            published.store(i + 1, std::memory_order_release);
        }
    });
    size_t wrong = 0;
    // Each round takes the latest published count and checks up to 32 of the newest objects. With
    // seen at 100, i runs from 100 down to 69, covering indexes 99 to 68. Writing i + 32 > seen
    // avoids the unsigned wrap that seen - 32 would give for small counts. The loop ends once
    // everything is published.
    for (size_t seen = 0; seen < count; seen = published.load(std::memory_order_acquire))
        for (size_t i = seen; i > 0 && i + 32 > seen; --i)
        {
            const int id = kFirstID + 2 * int(i - 1);
            Object* found = FindObjectInIDMap(id);
            // Adds 1 for a missing object or one with another ID. The null test comes first, so a
            // failed lookup is counted and not dereferenced.
            wrong += !found || found->GetInstanceID() != id;
        }
    loader.join();
    // Ends the span only after the join, when no other thread can change the table and main-thread
    // lookups can do without the lock again.
    EndSharedInstanceIDMap();
    EXPECT_FALSE(IsInstanceIDMapShared());
    EXPECT_EQ(0u, wrong);
    EXPECT_GT(GetInstanceIDMapBucketCount(), bucketsBefore) << "the other thread grew the table";
    for (Object* object : made)
        DestroySingleObject(object);
}

TEST(IDLookups, FilterLoadedInstanceIDsZeroesThoseInMemoryAndAvailabilityAsksTheManager)
{
    FakePersistentManager manager;
    ScopedPersistentManager installed(manager);
    manager.loadable[90052] = true;
    Object* material = ProduceRuntime(kMaterialClassID);
    int ids[] = {material->GetInstanceID(), 90050, 90052};
    // Works in place: a loaded object's slot becomes 0 and the array keeps its length and order.
    // 90050 stays as it is because it is not in memory.
    FilterLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(90050, ids[1]);
    // The fake manager does not list this ID, so the true answer has to come from the object being
    // in memory. For 90052 it is the reverse: not loaded, but the manager can supply it.
    EXPECT_TRUE(IsObjectAvailable(material->GetInstanceID()));
    EXPECT_FALSE(IsObjectAvailable(90050));
    EXPECT_TRUE(IsObjectAvailable(90052));
    DestroySingleObject(material);
}

TEST(IDLookups, FindAllDerivedObjectPointersSortsByInstanceIDNegativeFirst)
{
    GameObject* gameObject = NewGameObject("holder");
    Component* runtimeA = AttachComponent<TestRecordingComponent>(*gameObject);
    Component* runtimeB = AttachComponent<TestRecordingComponent>(*gameObject);
    Object* fromFile = Object::Produce(TestRecordingComponent::GetClassIDStatic(), 90060, kMemBaseObject, kCreateObjectDefault);

    std::vector<Object*> found;
    // Asking for the base class also returns objects of derived classes, here the recording
    // components.
    Object::FindAllDerivedObjectPointers(Component::GetClassIDStatic(), found);
    std::vector<int> ids;
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Turns a pointer into its index in the result. With IDs -16 for runtimeB, -14 for runtimeA
    // and 90060 for fromFile, the ascending order is B, A, fromFile.
    auto position = [&](Object* object) { return std::find(found.begin(), found.end(), object) - found.begin(); };
    EXPECT_LT(position(runtimeB), position(runtimeA)); // newer runtime objects have lower IDs
    EXPECT_LT(position(runtimeA), position(fromFile));
    // A GameObject holds components but is not one, so the search must leave it out.
    EXPECT_EQ(found.end(), std::find(found.begin(), found.end(), static_cast<Object*>(gameObject)));

    std::vector<int> counted;
    // With a null output list the call still returns the number of matches, which must agree with
    // the list collected above.
    EXPECT_EQ(int(found.size()), Object::FindAllDerivedObjects(Component::GetClassIDStatic(), nullptr, false));
    // Produced on its own and not attached to the game object, so it needs its own destruction.
    DestroySingleObject(fromFile);
    DestroyObjectHighLevel(gameObject);
}

TEST(NamedObject, RenamingToTheSameTextKeepsTheStorage)
{
    NamedObject* material = static_cast<NamedObject*>(ProduceRuntime(kMaterialClassID));
    // The text must be long enough for heap storage. A short name held inside the object would
    // keep its address whether or not the rename was skipped.
    material->SetName("Rock material with a name too long for small-string storage");
    const char* before = material->GetName();
    material->SetName("Rock material with a name too long for small-string storage");
    // An unchanged address means that a pointer obtained from GetName survives a rename to the
    // same text.
    EXPECT_EQ(before, material->GetName());
    material->SetName("Sand");
    EXPECT_STREQ("Sand", material->GetName());
    DestroySingleObject(material);
}

namespace
{
// Takes the place of a managed object. Tests pass its address as a ScriptingObjectPtr, and the
// fake host casts it back.
struct FakeWrapper
{
    Object* cachedPointer = nullptr;
};

class FakeScriptingHost : public ScriptingHost
{
public:
    // Increments before returning, so the first handle is 101. None equals 0, the value an object
    // reports when it has no handle.
    ScriptingGCHandle GCHandleNew(ScriptingObjectPtr) override { return ++lastHandle; }
    void GCHandleFree(ScriptingGCHandle handle) override { freed.push_back(handle); }
    void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override
    {
        // The cast holds only because the tests using this host bind nothing but FakeWrapper
        // addresses.
        reinterpret_cast<FakeWrapper*>(wrapper)->cachedPointer = object;
    }
    // From here on the overrides give empty answers; the wrapper test needs just the handle calls
    // and the cached pointer.
    int GetScriptType(MonoScript*) override { return 0; }
    bool IsEditorScript(MonoScript*) override { return false; }
    std::string GetScriptName(MonoScript*) override { return ""; }
    void SetScript(Object*, MonoScript*) override {}
    void CallResetMethod(Object*) override {}
    bool IsBeingDestroyed(Object*) override { return false; }
    MonoScript* FindScriptByClassName(const char*) override { return nullptr; }
    MonoScript* GetBehaviourScript(Object*) override { return nullptr; }
    std::vector<ScriptRequiredType> GetRequiredComponents(MonoScript*) override { return {}; }
    bool IsComponentOfType(Object*, const void*) override { return false; }
    bool IsInstanceOfScriptClass(Object*, MonoScript*) override { return false; }
    std::string GetScriptFullClassName(Object*) override { return ""; }

    ScriptingGCHandle lastHandle = 100;
    std::vector<ScriptingGCHandle> freed;
};
} // namespace

TEST(ManagedWrapper, DestructionDetachesTheWrapperAndFreesItsHandle)
{
    FakeScriptingHost host;
    // The global keeps a raw pointer to this local, so it has to be reset before the test returns,
    // and only after the material is destroyed, since its handle is freed through the host.
    SetScriptingHost(&host);
    FakeWrapper wrapper;
    // Must start non-null, or the null check after destruction would pass even if nothing had been
    // detached.
    wrapper.cachedPointer = reinterpret_cast<Object*>(&wrapper); // anything non-null
    Object* material = ProduceRuntime(kMaterialClassID);
    material->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(&wrapper));
    EXPECT_EQ(101u, material->GetGCHandle());
    DestroySingleObject(material);
    EXPECT_EQ(nullptr, wrapper.cachedPointer);
    // Comparing the whole list also shows that the handle was freed exactly once.
    EXPECT_EQ(std::vector<ScriptingGCHandle>{101u}, host.freed);
    SetScriptingHost(nullptr);
}

TEST(ManagedWrapper, WithoutAScriptingHostBindingKeepsNoHandle)
{
    FakeWrapper wrapper;
    Object* material = ProduceRuntime(kMaterialClassID);
    material->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(&wrapper));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(&wrapper), material->GetCachedScriptingObject());
    // The wrapper pointer is stored even without a host, but there is nobody to issue a handle, so
    // it stays 0.
    EXPECT_EQ(0u, material->GetGCHandle());
    material->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(nullptr, material->GetCachedScriptingObject());
    DestroySingleObject(material);
}

TEST(ImmediateDestruction, SwitchIsOffByDefaultAndToggles)
{
    EXPECT_FALSE(IsImmediateDestructionDisabled());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(IsImmediateDestructionDisabled());
    // The switch is global to the process, so it is turned off again before later tests run.
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(IsImmediateDestructionDisabled());
}

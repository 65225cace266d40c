#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace
{
LoadedObjectActivationQueue::ExecutionOrderFunction* gExecutionOrderFunction = nullptr;
}

DECLARE_ENGINE_HOOK(LoadedObjectActivationQueue::SetExecutionOrderFunction);
void LoadedObjectActivationQueue::SetExecutionOrderFunction(ExecutionOrderFunction* function)
{
    gExecutionOrderFunction = function;
}

LoadedObjectActivationQueue::ExecutionOrderFunction* LoadedObjectActivationQueue::GetExecutionOrderFunction()
{
    return gExecutionOrderFunction;
}

LoadedObjectActivationQueue::LoadedObjectActivationQueue(MemoryLabel label)
    : m_Buckets{Bucket(label), Bucket(label), Bucket(label), Bucket(label), Bucket(label), Bucket(label)}
{
}

void LoadedObjectActivationQueue::Reserve(size_t count)
{
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].reserve(m_Buckets[bucket].size() + count);
}

int LoadedObjectActivationQueue::BucketForClass(int classID)
{
    const int kRigidbody = 54, kMonoBehaviour = 114, kBucket4Class = 156, kGameObject = 1, kComponent = 2,
              kGameManager = 9;
    if (classID == kRigidbody)
        return 2;
    if (classID == kMonoBehaviour)
        return 5;
    if (classID == kBucket4Class)
        return 4;
    if (classID == kGameObject || Object::IsDerivedFromClassID(classID, kComponent))
        return 3;
    if (Object::IsDerivedFromClassID(classID, kGameManager))
        return 0;
    return 1;
}

void LoadedObjectActivationQueue::Add(Object& object)
{
    // Objects read on the loading thread are not registered yet, so the class is taken from the
    // object itself rather than from its flags word.
    int classID = object.GetClassIDVirtual();
    m_Buckets[BucketForClass(classID)].push_back(Entry{&object, object.GetInstanceID(), classID});
}

void LoadedObjectActivationQueue::RegisterAllInstanceIDs()
{
    LockObjectCreation();
    for (Bucket& bucket : m_Buckets)
        for (Entry& entry : bucket)
            SetClassIDAndRegisterInstanceID(entry.object);
    UnlockObjectCreation();
}

void LoadedObjectActivationQueue::AwakeEntries(Bucket& entries, AwakeFromLoadMode mode)
{
    // The bucket is moved out first: awake code may queue further objects or destroy queued ones.
    Bucket taken(std::move(entries));
    entries = Bucket(taken.get_memory_label());
    for (const Entry& entry : taken)
    {
        // Resolving may load the object again from its file; an object destroyed meanwhile that
        // cannot come back is skipped.
        if (Object* object = ResolveInstanceID(entry.instanceID))
            AwakeSingleObject(*object, mode);
    }
}

void LoadedObjectActivationQueue::AwakeBucket(int bucket, AwakeFromLoadMode mode)
{
    Bucket& entries = m_Buckets[bucket];
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
    AwakeEntries(entries, mode);
}

void LoadedObjectActivationQueue::AwakeAll(AwakeFromLoadMode mode)
{
    // Hierarchy activation queues components in hierarchy order and relies on that order; runtime
    // IDs decrease, so sorting them would reverse it. Loads wake bucket by bucket through AwakeBucket.
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        AwakeEntries(m_Buckets[bucket], mode);
}

void LoadedObjectActivationQueue::AwakeAllSortedByInstanceID(AwakeFromLoadMode mode)
{
    for (int bucket = 0; bucket < kScriptBucket; ++bucket)
        AwakeBucket(bucket, mode);
    // A level's scripts are awakened (and so queue their Start) in execution order; scripts of one
    // order keep the file order that ascending IDs give.
    SortScriptsByExecutionOrder(false);
    AwakeEntries(m_Buckets[kScriptBucket], mode);
}

void LoadedObjectActivationQueue::AwakeAllScriptOrdered(AwakeFromLoadMode mode)
{
    for (int bucket = 0; bucket < kScriptBucket; ++bucket)
        AwakeEntries(m_Buckets[bucket], mode);
    // Equal keys: descending instance ID, so that of two runtime objects the earlier created wakes first.
    SortScriptsByExecutionOrder(true);
    AwakeEntries(m_Buckets[kScriptBucket], mode);
}

void LoadedObjectActivationQueue::SortScriptsByExecutionOrder(bool descendingIDs)
{
    struct Keyed
    {
        int order;
        Entry entry;
    };
    Bucket& scripts = m_Buckets[kScriptBucket];
    std::vector<Keyed> keyed;
    keyed.reserve(scripts.size());
    for (const Entry& entry : scripts)
    {
        int order = 0;
        Object* object = ResolveInstanceID(entry.instanceID);
        if (object && gExecutionOrderFunction)
            order = gExecutionOrderFunction(*object);
        keyed.push_back(Keyed{order, entry});
    }
    std::sort(keyed.begin(), keyed.end(), [descendingIDs](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return descendingIDs ? a.entry.instanceID > b.entry.instanceID : a.entry.instanceID < b.entry.instanceID;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        scripts[i] = keyed[i].entry;
}

void LoadedObjectActivationQueue::ClearBucket(int bucket)
{
    MemoryLabel label = m_Buckets[bucket].get_memory_label();
    m_Buckets[bucket] = Bucket(label);
}

void LoadedObjectActivationQueue::Clear()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        ClearBucket(bucket);
}

void AwakeSingleObject(Object& object, AwakeFromLoadMode mode)
{
    object.AwakeFromLoad(mode);
}

// The awake queue: objects read or created in a batch are queued by class into six buckets, then
// registered in one step and awakened bucket by bucket, so that managers wake before assets,
// assets before rigidbodies, game objects and their components before scripts. Objects destroyed
// while queued are skipped.
#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/dynamic_array.h"

class LoadedObjectActivationQueue
{
public:
    enum { kBucketCount = 6, kScriptBucket = 5 };
    struct Entry
    {
        Object* object;
        int instanceID;
        int classID;
    };
    typedef dynamic_array<Entry> Bucket;

    // Script execution order of an object (0 when it is no script or has no script); the
    // program's wiring installs the scripting host's. Without one every script sorts with key 0.
    typedef int ExecutionOrderFunction(Object& object);
    static void SetExecutionOrderFunction(ExecutionOrderFunction* function);
    static ExecutionOrderFunction* GetExecutionOrderFunction();

    explicit LoadedObjectActivationQueue(MemoryLabel label = kMemDynamicArray);

    // Room for count items in each of buckets 1 to 5.
    void Reserve(size_t count);
    void Add(Object& object);
    // Enters every queued object in the instance-ID map under the object-creation lock, so that no
    // other thread sees a partly registered batch.
    void RegisterAllInstanceIDs();
    // Each bucket in turn, in insertion order; empties the buckets.
    void AwakeAll(AwakeFromLoadMode mode);
    // Each bucket in turn, sorted by ascending instance ID, the scripts first by their execution
    // order (loaded batches); empties the buckets.
    void AwakeAllSortedByInstanceID(AwakeFromLoadMode mode);
    void AwakeBucket(int bucket, AwakeFromLoadMode mode);
    // Buckets 0 to 4 in insertion order, then the scripts by execution order.
    void AwakeAllScriptOrdered(AwakeFromLoadMode mode);
    void ClearBucket(int bucket);
    void Clear();

    static int BucketForClass(int classID);
    const Bucket& GetBucket(int bucket) const { return m_Buckets[bucket]; }

private:
    void AwakeEntries(Bucket& entries, AwakeFromLoadMode mode);
    // The script bucket sorted by execution order; equal orders by ascending or descending ID.
    void SortScriptsByExecutionOrder(bool descendingIDs);

    Bucket m_Buckets[kBucketCount];
};

// Calls the object's AwakeFromLoad with the mode.
void AwakeSingleObject(Object& object, AwakeFromLoadMode mode);

// The awake queue: objects queued by class into six buckets and awakened bucket by bucket, so that
// managers wake before assets, assets before rigidbodies, and scripts last. Objects destroyed
// while queued are skipped.
#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"

class LoadedObjectActivationQueue
{
public:
    enum { kBucketCount = 6 };
    struct Entry
    {
        Object* object;
        int instanceID;
        int classID;
    };

    void Reserve(size_t count);
    void Add(Object& object);
    // Calls AwakeFromLoad(mode) on every queued object still alive, bucket 0 first; empties.
    void AwakeAll(AwakeFromLoadMode mode);
    static int BucketForClass(int classID);
    const std::vector<Entry>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

private:
    std::vector<Entry> m_Buckets[kBucketCount];
};

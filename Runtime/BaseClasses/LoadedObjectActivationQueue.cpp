#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"

#include "Runtime/BaseClasses/BaseObject.h"

void LoadedObjectActivationQueue::Reserve(size_t count)
{
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].reserve(count);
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
    int classID = object.GetClassID();
    m_Buckets[BucketForClass(classID)].push_back(Entry{&object, object.GetInstanceID(), classID});
}

void LoadedObjectActivationQueue::AwakeAll(AwakeFromLoadMode mode)
{
    // Script execution order within bucket 5 belongs to the scripting host; without one the
    // behaviours wake in queue order.
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        std::vector<Entry> entries;
        entries.swap(m_Buckets[bucket]);
        for (const Entry& entry : entries)
        {
            Object* object = FindObjectInIDMap(entry.instanceID);
            if (object == entry.object)
                object->AwakeFromLoad(mode);
        }
    }
}

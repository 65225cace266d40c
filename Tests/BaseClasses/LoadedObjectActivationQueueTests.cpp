// The awake queue: objects go into buckets by class and wake bucket by bucket; objects destroyed
// while queued are skipped.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/ObjectModelTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

TEST(AwakeQueue, BucketsByClass)
{
    struct Case
    {
        int classID;
        int bucket;
    };
    const Case cases[] = {
        {54, 2},  // Rigidbody
        {114, 5}, // MonoBehaviour
        {156, 4},
        {1, 3},   // GameObject
        {4, 3},   // Transform: a component
        {65, 3},  // BoxCollider
        {5, 0},   // TimeManager: a game manager
        {29, 0},  // SceneSettings
        {21, 1},  // Material
        {43, 1},  // Mesh
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        EXPECT_EQ(c.bucket, LoadedObjectActivationQueue::BucketForClass(c.classID));
    }
    LogCapture capture;
    EXPECT_EQ(1, LoadedObjectActivationQueue::BucketForClass(3000)); // a bad ID from a file: no crash
}

TEST(AwakeQueue, AwakensBucketsInOrderAndSkipsDestroyedObjects)
{
    GameObject* gameObject = NewGameObject("queued");
    TestRecordingComponent* first = AttachComponent<TestRecordingComponent>(*gameObject, "first");
    TestRecordingComponent* destroyed = AttachComponent<TestRecordingComponent>(*gameObject, "destroyed");
    TestRecordingComponent* last = AttachComponent<TestRecordingComponent>(*gameObject, "last");
    Object* manager = Object::Produce(5, 0, kMemManager, kCreateObjectDefault);

    LoadedObjectActivationQueue queue;
    queue.Add(*first);
    queue.Add(*destroyed);
    queue.Add(*manager);
    queue.Add(*last);
    EXPECT_EQ(1u, queue.GetBucket(0).size());
    EXPECT_EQ(3u, queue.GetBucket(3).size());
    DestroyObjectHighLevel(destroyed, true);
    TestEvents().clear();
    queue.AwakeAll(kActivateAwakeFromLoad);
    EXPECT_EQ((std::vector<std::string>{"awake 8 first", "awake 8 last"}), TestEvents());
    EXPECT_TRUE(queue.GetBucket(3).empty());
    DestroySingleObject(manager);
    DestroyObjectHighLevel(gameObject);
}

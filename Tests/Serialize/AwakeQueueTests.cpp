// The awake queue of loaded batches: registration in one step, buckets by kind of class with
// ascending instance IDs inside, scripts by execution order, destroyed objects skipped.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
std::vector<int> gAwakened;
std::map<int, int> gExecutionOrder;

// Stands for an object of any class ID, as the loader produces it: not yet registered.
class AwakeRecorder : public EditorExtension
{
public:
    AwakeRecorder(int classID) : EditorExtension(kMemBaseObject, kCreateObjectDefault), m_ClassID(classID) {}
    int GetClassIDVirtual() const override { return m_ClassID; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        EXPECT_EQ(3, int(mode));
        gAwakened.push_back(GetInstanceID());
    }
    int m_ClassID;
};

AwakeRecorder* Loaded(int classID, int instanceID)
{
    AwakeRecorder* object = new (AllocateObjectMemory(sizeof(AwakeRecorder), kMemBaseObject)) AwakeRecorder(classID);
    object->SetInstanceIDUnregistered(instanceID);
    return object;
}

int OrderOf(Object& object)
{
    std::map<int, int>::const_iterator found = gExecutionOrder.find(object.GetInstanceID());
    return found == gExecutionOrder.end() ? 0 : found->second;
}

class AwakeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gAwakened.clear();
        gExecutionOrder.clear();
        LoadedObjectActivationQueue::SetExecutionOrderFunction(&OrderOf);
    }
    void TearDown() override
    {
        LoadedObjectActivationQueue::SetExecutionOrderFunction(nullptr);
        for (AwakeRecorder* object : m_Objects)
            if (FindObjectInIDMap(object->GetInstanceID()) == object)
                DestroySingleObject(object);
    }
    void Queue(int classID, int instanceID)
    {
        m_Objects.push_back(Loaded(classID, instanceID));
        m_Queue.Add(*m_Objects.back());
    }
    LoadedObjectActivationQueue m_Queue;
    std::vector<AwakeRecorder*> m_Objects;
};
} // namespace

TEST_F(AwakeQueueTest, ManagersAssetsRigidbodiesThenGameObjectsEachByAscendingID)
{
    Queue(4, 1020);   // Transform
    Queue(1, 1010);   // GameObject
    Queue(54, 1030);  // Rigidbody
    Queue(5, 1040);   // TimeManager
    Queue(21, 1008);  // Material
    Queue(43, 1004);  // Mesh
    EXPECT_EQ(nullptr, FindObjectInIDMap(1010));
    m_Queue.RegisterAllInstanceIDs();
    EXPECT_EQ(m_Objects[1], FindObjectInIDMap(1010));
    m_Queue.AwakeAllSortedByInstanceID(AwakeFromLoadMode(3));
    EXPECT_EQ((std::vector<int>{1040, 1004, 1008, 1030, 1010, 1020}), gAwakened);
    for (int bucket = 0; bucket < LoadedObjectActivationQueue::kBucketCount; ++bucket)
        EXPECT_TRUE(m_Queue.GetBucket(bucket).empty());
}

TEST_F(AwakeQueueTest, ScriptsWakeByExecutionOrderThenDescendingIDAndDestroyedOnesAreSkipped)
{
    Queue(114, 1005);
    Queue(114, 1009);
    Queue(114, 1007);
    Queue(114, 1011); // destroyed before the awakening
    Queue(1, 1003);
    gExecutionOrder[1007] = -10;
    m_Queue.RegisterAllInstanceIDs();
    DestroySingleObject(m_Objects[3]);
    m_Objects.erase(m_Objects.begin() + 3);
    m_Queue.AwakeAllScriptOrdered(AwakeFromLoadMode(3));
    EXPECT_EQ((std::vector<int>{1003, 1007, 1009, 1005}), gAwakened);
}

TEST_F(AwakeQueueTest, EmptyQueueAwakensNothing)
{
    m_Queue.RegisterAllInstanceIDs();
    m_Queue.AwakeAllSortedByInstanceID(AwakeFromLoadMode(3));
    m_Queue.AwakeAllScriptOrdered(AwakeFromLoadMode(3));
    EXPECT_TRUE(gAwakened.empty());
}

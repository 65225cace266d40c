// The awake queue of loaded batches: registration in one step, buckets by kind of class with
// ascending instance IDs inside, scripts by execution order, destroyed objects skipped.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"
#include "Tests/TestSupport/ScopedSlot.h"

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
        // The test's orders stand in for the scripts' for the fixture's lifetime.
        m_Order.reset(new ScopedSlot(&LoadedObjectActivationQueue::GetExecutionOrderFunction,
                                     &LoadedObjectActivationQueue::SetExecutionOrderFunction, &OrderOf));
    }
    void TearDown() override
    {
        m_Order.reset();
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
    std::unique_ptr<ScopedSlot> m_Order;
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

// A loaded level's scripts: their execution order first, file order (ascending IDs) within one
// order; the other buckets keep ascending IDs.
TEST_F(AwakeQueueTest, ALoadedLevelsScriptsWakeByExecutionOrderThenAscendingID)
{
    Queue(114, 1002); // order 50
    Queue(114, 1004); // order -50
    Queue(114, 1006); // order 0
    Queue(114, 1003); // order 0
    Queue(4, 1001);
    gExecutionOrder[1002] = 50;
    gExecutionOrder[1004] = -50;
    m_Queue.RegisterAllInstanceIDs();
    m_Queue.AwakeAllSortedByInstanceID(AwakeFromLoadMode(3));
    EXPECT_EQ((std::vector<int>{1001, 1004, 1003, 1006, 1002}), gAwakened);
}

TEST_F(AwakeQueueTest, EmptyQueueAwakensNothing)
{
    m_Queue.RegisterAllInstanceIDs();
    m_Queue.AwakeAllSortedByInstanceID(AwakeFromLoadMode(3));
    m_Queue.AwakeAllScriptOrdered(AwakeFromLoadMode(3));
    EXPECT_TRUE(gAwakened.empty());
}

// Reading off the main thread: batch loads leave objects out of the instance-ID map until the main
// thread integrates them (within a time limit) or a level switch takes them through an awake
// queue; failed reads are reported.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

namespace
{
std::atomic<int> gClockTicks{0};
// Each reading of the clock advances it by one millisecond.
double TickingClock()
{
    return gClockTicks.fetch_add(1) * 0.001;
}

class ThreadedReadingTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        gClockTicks = 0;
        m_Clock.reset(new ScopedSlot(&PathNamePersistentManager::GetIntegrationClock,
                                     &PathNamePersistentManager::SetIntegrationClock, &TickingClock));
    }
    void TearDown() override
    {
        m_Clock.reset();
        LoadingTest::TearDown();
    }
    std::unique_ptr<ScopedSlot> m_Clock;
    std::vector<LinkRecord> Records(int count)
    {
        std::vector<LinkRecord> records;
        for (int i = 1; i <= count; ++i)
            records.push_back(LinkRecord{i, 100 + i});
        return records;
    }
    int CountInMap(const std::vector<int>& ids)
    {
        int count = 0;
        for (int id : ids)
            count += FindObjectInIDMap(id) != nullptr;
        return count;
    }
};
} // namespace

TEST_F(ThreadedReadingTest, BatchLoadKeepsObjectsOutOfTheMapUntilHandedOver)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, Records(3)));
    std::vector<int> locals, ids;
    LoadProgress progress;
    ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded(level, locals, ids, -1, false, &progress));
    for (int id : ids)
        Track(id);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), locals);
    EXPECT_FLOAT_EQ(3.0f, progress.total); // raised by the file's object count
    EXPECT_FLOAT_EQ(3.0f, progress.done);
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(0, CountInMap(ids));
    EXPECT_TRUE(m_Manager->IsLoadingThreaded(ids[1]));
    EXPECT_TRUE(m_Manager->IsObjectAvailable(ids[1]));
    EXPECT_TRUE(m_Manager->HasPendingIntegration());

    // Without the loading thread's permission nothing is integrated.
    m_Manager->IntegrateThreadedObjects(10.0f);
    EXPECT_EQ(0, CountInMap(ids));

    // A main-thread read of a waiting object hands that very object over.
    TestLinkObject* second = dynamic_pptr_cast<TestLinkObject>(ResolveInstanceID(ids[1]));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(102, second->m_Value);
    EXPECT_EQ(1, CountInMap(ids));
    EXPECT_FALSE(m_Manager->IsLoadingThreaded(ids[1]));

    // Loading the file again skips what is loaded or waiting.
    std::vector<int> again;
    LoadProgress progressAgain;
    ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded(level, locals, again, 3, false, &progressAgain));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), again);

    LoadedObjectActivationQueue queue;
    m_Manager->MoveIntegrationListToAwakeQueue(queue);
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
    EXPECT_EQ(2u, queue.GetBucket(1).size());
    queue.RegisterAllInstanceIDs();
    EXPECT_EQ(3, CountInMap(ids));
    queue.AwakeAllSortedByInstanceID(PathNamePersistentManager::kDidLoadThreaded);
}

TEST_F(ThreadedReadingTest, SceneLoadUsesAPreallocatedRangeThatEndsWithTheLoad)
{
    std::string level = PathOf("scene");
    ASSERT_TRUE(WriteLinkFile(level, {{2, 1}, {5, 2}}));
    m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("elsewhere"), 1); // takes ID 2
    std::vector<int> locals, ids;
    ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded(level, locals, ids, -1, true, nullptr));
    for (int id : ids)
        Track(id);
    // first = 4, so local l has 4 + 2 l; the range ends at 4 + 2 * 5.
    EXPECT_EQ((std::vector<int>{8, 14}), ids);
    EXPECT_EQ(16, m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("elsewhere"), 2));
    int fileIndex = -1, localID = 0;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedIdentifier(8, fileIndex, localID));

    LoadedObjectActivationQueue queue;
    m_Manager->MoveIntegrationListToAwakeQueue(queue);
    queue.RegisterAllInstanceIDs();
    TestLinkObject* object = dynamic_pptr_cast<TestLinkObject>(FindObjectInIDMap(14));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(2, object->m_Value);
    EXPECT_FALSE(object->IsPersistent()); // scene objects do not come back from the file
    EXPECT_FALSE(m_Manager->IsObjectAvailable(16 + 2));
}

TEST_F(ThreadedReadingTest, SceneReferencePastTheFilesObjectsGetsAnIDOutsideTheRange)
{
    std::string level = PathOf("scene");
    // Object 1 refers to local ID 40, which the file does not hold.
    ASSERT_TRUE(WriteLinkFile(level, {{1, 1, 0, 40}, {2, 2, 0, 1}}));
    std::vector<int> locals, ids;
    ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded(level, locals, ids, -1, true, nullptr));
    for (int id : ids)
        Track(id);
    LoadedObjectActivationQueue queue;
    m_Manager->MoveIntegrationListToAwakeQueue(queue);
    queue.RegisterAllInstanceIDs();
    TestLinkObject* first = dynamic_pptr_cast<TestLinkObject>(FindObjectInIDMap(ids[0]));
    TestLinkObject* second = dynamic_pptr_cast<TestLinkObject>(FindObjectInIDMap(ids[1]));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ids[0], second->m_Strong.GetInstanceID()); // inside the range
    // The range ends at ids[1]; the stray reference took a fresh ID of its own, never one that a
    // later object receives.
    int stray = first->m_Strong.GetInstanceID();
    EXPECT_GT(stray, ids[1]);
    for (int local = 1; local <= 60; ++local)
        ASSERT_NE(stray, m_Manager->GetInstanceIDFromPathAndLocalID(PathOf("later"), local)) << local;
}

TEST_F(ThreadedReadingTest, UnknownFileGivesOneAndReadsNothing)
{
    std::vector<int> locals{1}, ids;
    EXPECT_EQ(1, m_Manager->LoadFileCompletelyThreaded(PathOf("missing"), locals, ids, 1, false, nullptr));
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
}

TEST_F(ThreadedReadingTest, FailedThreadedReadIsReportedAndLeavesNoObject)
{
    std::string level = PathOf("level");
    {
        dynamic_array<uint8_t> truncated;
        truncated.push_back(1);
        truncated.push_back(2);
        SerializedFileWriter writer;
        writer.AddObjectData(1, TestLinkObject::GetClassIDStatic(), truncated);
        ASSERT_TRUE(writer.WriteToFile(level));
    }
    std::vector<int> locals, ids;
    {
        LogCapture capture;
        ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded(level, locals, ids, -1, false, nullptr));
        EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "it is left out"));
    }
    ASSERT_EQ(1u, ids.size());
    Track(ids[0]);
    EXPECT_TRUE(m_Manager->HasPendingIntegration());
    LoadedObjectActivationQueue queue;
    m_Manager->MoveIntegrationListToAwakeQueue(queue);
    for (int bucket = 0; bucket < LoadedObjectActivationQueue::kBucketCount; ++bucket)
        EXPECT_TRUE(queue.GetBucket(bucket).empty());
    EXPECT_FALSE(m_Manager->IsLoadingThreaded(ids[0]));
}

TEST_F(ThreadedReadingTest, ObjectListSkipsZeroDuplicatesLoadedAndUnknownIDsButCountsThem)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, Records(3)));
    TestLinkObject* loaded = Load(level, 3);
    ASSERT_NE(nullptr, loaded);
    int first = m_Manager->GetInstanceIDFromPathAndLocalID(level, 1);
    Track(first);
    const int ids[] = {first, first, loaded->GetInstanceID(), 0, 55555};
    LoadProgress progress(nullptr, 1.0f, 5.0f);
    m_Manager->LoadObjectsThreaded(ids, 5, &progress);
    EXPECT_FLOAT_EQ(5.0f, progress.done);
    LoadedObjectActivationQueue queue;
    m_Manager->MoveIntegrationListToAwakeQueue(queue);
    ASSERT_EQ(1u, queue.GetBucket(1).size());
    EXPECT_EQ(first, queue.GetBucket(1)[0].instanceID);
    queue.RegisterAllInstanceIDs();
}

TEST_F(ThreadedReadingTest, IntegrationHonoursTheTimeLimitAndOnlyWhileAllowed)
{
    std::string level = PathOf("level");
    ASSERT_TRUE(WriteLinkFile(level, Records(12)));
    std::vector<int> locals, ids;
    ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded(level, locals, ids, -1, false, nullptr));
    for (int id : ids)
        Track(id);

    std::thread loader([this] { m_Manager->AllowIntegrationAndWait(); });
    // Until the loader allows it, nothing moves; afterwards a limit of 0 integrates one per call.
    while (CountInMap(ids) == 0)
        m_Manager->IntegrateThreadedObjects(0.0f);
    EXPECT_EQ(1, CountInMap(ids));
    m_Manager->IntegrateThreadedObjects(0.0f);
    EXPECT_EQ(2, CountInMap(ids));
    // The clock advances 1 ms per reading: with 3.5 ms, the fourth object is the one past the limit.
    m_Manager->IntegrateThreadedObjects(0.0035f);
    EXPECT_EQ(6, CountInMap(ids));
    m_Manager->IntegrateThreadedObjects(1.0f);
    EXPECT_EQ(12, CountInMap(ids));
    loader.join();
    EXPECT_FALSE(m_Manager->HasPendingIntegration());
    // Integration went through AwakeFromLoad with the objects entered in the map in load order.
    TestLinkObject* last = dynamic_pptr_cast<TestLinkObject>(FindObjectInIDMap(ids.back()));
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(112, last->m_Value);
    EXPECT_TRUE(last->IsPersistent());
}

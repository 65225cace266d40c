// The loading thread: priority order of its queue, the main-thread step of an operation, the
// per-priority integration budget (with an injected clock), completion callbacks, stopping, and the
// step of a reproducible run, which waits for the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/SharedInstanceIDMap.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/ScopedSlot.h"

namespace
{
std::mutex gEventMutex;
std::vector<std::string> gEvents;

void Record(const std::string& event)
{
    std::lock_guard<std::mutex> guard(gEventMutex);
    gEvents.push_back(event);
}

std::vector<std::string> Events()
{
    std::lock_guard<std::mutex> guard(gEventMutex);
    return gEvents;
}

class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(const std::string& name, int priority, bool mainThreadStep = false)
        : m_Name(name), m_MainThreadStep(mainThreadStep)
    {
        SetPriority(priority);
    }
    ~TestOperation() override { Record("delete " + m_Name); }
    void Perform() override
    {
        Record("perform " + m_Name);
        m_SawSharedMap.store(IsInstanceIDMapShared());
        if (m_Blocking)
            while (!m_Release.load())
                Thread::Sleep(0.001);
        if (m_PerformSeconds > 0.0)
            Thread::Sleep(m_PerformSeconds);
        if (!m_MainThreadStep)
        {
            SetProgress(1.0f);
            SetDone();
        }
        else
            SetProgress(0.9f);
    }
    void IntegrateMainThread() override
    {
        Record("main " + m_Name);
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return m_MainThreadStep; }
    bool MustCompleteNextFrame() override { return m_MustComplete; }
    bool GetAllowActivation() override { return m_AllowActivation.load(); }
    void SetAllowActivation(bool allow) override { m_AllowActivation.store(allow); }

    std::string m_Name;
    bool m_MainThreadStep;
    bool m_MustComplete = false;
    bool m_Blocking = false;
    double m_PerformSeconds = 0.0;
    std::atomic<bool> m_Release{false};
    std::atomic<bool> m_AllowActivation{true};
    std::atomic<bool> m_SawSharedMap{false};
};

void OnComplete(Object*, void* userData)
{
    Record(std::string("complete ") + static_cast<const char*>(userData));
}

void OnCleanup(void* userData)
{
    Record(std::string("cleanup ") + static_cast<const char*>(userData));
}

TestOperation* Queue(const char* name, int priority, Object* target, bool mainThreadStep = false)
{
    TestOperation* operation = new TestOperation(name, priority, mainThreadStep);
    operation->SetCompletionCallback(&OnComplete, target, const_cast<char*>(name), &OnCleanup);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

class LoadingThreadTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        gEvents.clear();
        m_Target = NewTestObject<TestLinkObject>();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        DestroySingleObject(m_Target);
        LoadingTest::TearDown();
    }
    TestLinkObject* m_Target = nullptr;
    // Tests put in steps and clocks of their own; what the suite found comes back after each.
    ScopedSlot m_MainThreadStep{&PreloadManager::GetMainThreadStep, &PreloadManager::SetMainThreadStep,
                                PreloadManager::GetMainThreadStep()};
    ScopedSlot m_Clock{&PathNamePersistentManager::GetIntegrationClock, &PathNamePersistentManager::SetIntegrationClock,
                       PathNamePersistentManager::GetIntegrationClock()};
};
} // namespace

TEST(LoadingThreadBudget, FollowsTheThreadPriority)
{
    const int cases[][2] = {{0, 2}, {1, 4}, {2, 10}, {4, 50}, {3, 4}, {-1, 4}, {7, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(c[1], PreloadManager::GetIntegrationBudgetMs(c[0]));
    }
}

TEST_F(LoadingThreadTest, RunsHigherPriorityFirstAndEqualPrioritiesInArrivalOrder)
{
    PreloadManager& manager = GetPreloadManager();
    manager.SetThreadPriority(Thread::kHighPriority);
    TestOperation* operations[] = {Queue("a", 0, m_Target), Queue("b", 0, m_Target), Queue("c", 4, m_Target),
                                   Queue("d", 2, m_Target)};
    for (TestOperation* operation : operations)
        operation->Release(); // the queue holds its own reference
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    manager.WaitForAllAsyncOperationsToComplete();
    // The priority is set to below normal each time the thread starts.
    EXPECT_EQ(Thread::kBelowNormalPriority, manager.GetThreadPriority());
    EXPECT_FALSE(manager.IsLoadingOrQueued());

    std::vector<std::string> performed, completed;
    for (const std::string& event : Events())
        if (event.compare(0, 8, "perform ") == 0)
            performed.push_back(event.substr(8));
        else if (event.compare(0, 9, "complete ") == 0)
            completed.push_back(event.substr(9));
    EXPECT_EQ((std::vector<std::string>{"c", "d", "a", "b"}), performed);
    EXPECT_EQ(performed, completed); // callbacks on the main thread, in completion order
    EXPECT_FALSE(IsInstanceIDMapShared()) << "the map is the main thread's alone once the thread is idle";
    // Every operation was released and deleted after its callbacks.
    std::vector<std::string> events = Events();
    EXPECT_EQ(4, std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.compare(0, 7, "delete ") == 0; }));
}

TEST_F(LoadingThreadTest, MainThreadStepWaitsForActivationAndCallbacksComeAfterIt)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* level = Queue("level", 0, m_Target, true);
    level->SetAllowActivation(false);
    manager.UpdatePreloading();
    // The operation performs and then awaits its main-thread step, which activation holds back.
    while (level->GetProgress() < 0.9f)
        manager.UpdatePreloading();
    for (int i = 0; i < 3; ++i)
        manager.UpdatePreloading();
    EXPECT_FALSE(level->IsDone());
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    EXPECT_FLOAT_EQ(0.9f, level->GetProgress());

    level->SetAllowActivation(true);
    // The thread publishes the awaiting operation just after its progress; the step then runs.
    while (!level->IsDone())
        manager.UpdatePreloading();
    EXPECT_FLOAT_EQ(1.0f, level->GetProgress());
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ((std::vector<std::string>{"perform level", "main level", "complete level", "cleanup level"}), Events());
    level->Release();
}

// Under a fixed frame time one step waits for the thread: whatever can finish does, in that very
// step, however long the thread took, and the thread stops where a script holds an activation back.
TEST_F(LoadingThreadTest, InAReproducibleRunEveryStepEndsWithTheThreadSettled)
{
    struct FrameTime
    {
        FrameTime() { SetFixedFrameTime(1.0 / 60.0); }
        ~FrameTime() { SetFixedFrameTime(0.0); }
    } frameTime;
    PreloadManager& manager = GetPreloadManager();
    TestOperation* slow = Queue("slow", 4, m_Target, true);
    slow->m_PerformSeconds = 0.05;
    TestOperation* held = Queue("held", 0, m_Target, true);
    held->SetAllowActivation(false);

    manager.UpdatePreloadingSingleStep();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_FALSE(held->IsDone());
    EXPECT_FLOAT_EQ(0.9f, held->GetProgress()) << "performed, waiting for its activation";
    const std::vector<std::string> first = {"perform slow", "main slow", "perform held", "complete slow", "cleanup slow"};
    EXPECT_EQ(first, Events());
    manager.UpdatePreloadingSingleStep();
    EXPECT_EQ(first, Events()) << "nothing moves while the activation is held back";

    held->SetAllowActivation(true);
    manager.UpdatePreloadingSingleStep();
    EXPECT_TRUE(held->IsDone());
    std::vector<std::string> all = first;
    all.insert(all.end(), {"main held", "complete held", "cleanup held"});
    EXPECT_EQ(all, Events());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    slow->Release();
    held->Release();
}

TEST_F(LoadingThreadTest, CallbackOfADestroyedTargetIsSkippedButItsCleanupRuns)
{
    TestLinkObject* doomed = NewTestObject<TestLinkObject>();
    Queue("gone", 0, doomed)->Release();
    DestroySingleObject(doomed);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ((std::vector<std::string>{"perform gone", "cleanup gone", "delete gone"}), Events());
}

TEST_F(LoadingThreadTest, StopCancelsQueuedOperationsAndTheThreadStartsAgainLater)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* blocker = Queue("blocker", 4, m_Target);
    blocker->m_Blocking = true;
    Queue("queued1", 0, m_Target)->Release();
    Queue("queued2", 0, m_Target)->Release();
    manager.UpdatePreloading();
    while (Events().empty())
        Thread::Sleep(0.001);
    // Stop asks the thread to quit before its main-thread steps run; the step lets the blocker end.
    static TestOperation* release;
    release = blocker;
    PreloadManager::SetMainThreadStep([](bool flag) {
        if (flag)
            release->m_Release.store(true);
    });
    manager.Stop();
    PreloadManager::SetMainThreadStep(nullptr); // the blocker goes below
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(blocker->m_SawSharedMap.load());
    EXPECT_FALSE(IsInstanceIDMapShared()) << "a stopped thread leaves the map to the main thread";
    EXPECT_EQ((std::vector<std::string>{"perform blocker", "complete blocker", "cleanup blocker", "cleanup queued1",
                                        "delete queued1", "cleanup queued2", "delete queued2"}),
              Events());
    blocker->Release();

    gEvents.clear();
    Queue("later", 0, m_Target)->Release();
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ((std::vector<std::string>{"perform later", "complete later", "cleanup later", "delete later"}), Events());
}

// Lookups on the main thread take no lock only while the thread cannot touch the map: it works
// inside the span the main thread opened, and the span closes once it is idle.
TEST_F(LoadingThreadTest, TheThreadWorksOnlyWhileTheMainThreadSharesTheObjectMap)
{
    PreloadManager& manager = GetPreloadManager();
    EXPECT_FALSE(IsInstanceIDMapShared());
    TestOperation* first = Queue("first", 0, m_Target, true);
    first->SetAllowActivation(false);
    manager.UpdatePreloading();
    EXPECT_TRUE(IsInstanceIDMapShared()) << "opened before the thread can take the operation";
    while (first->GetProgress() < 0.9f)
        manager.UpdatePreloading();
    manager.UpdatePreloading();
    EXPECT_TRUE(IsInstanceIDMapShared()) << "an operation awaiting its main-thread step still holds the span";
    first->SetAllowActivation(true);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(first->m_SawSharedMap.load());
    EXPECT_FALSE(IsInstanceIDMapShared());

    // Queued from another thread while the map is not shared: nothing runs until the main thread
    // opens the span again.
    TestOperation* second = new TestOperation("second", 0);
    std::thread([&] { manager.AddToQueue(second); }).join();
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(second->m_SawSharedMap.load());
    EXPECT_FALSE(IsInstanceIDMapShared());
    first->Release();
    second->Release();
}

TEST_F(LoadingThreadTest, OperationThatMustCompleteNextFrameBlocksTheFrameStep)
{
    PreloadManager& manager = GetPreloadManager();
    TestOperation* urgent = Queue("urgent", 0, m_Target, true);
    urgent->m_MustComplete = true;
    manager.UpdatePreloadingSingleStep();
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    urgent->Release();
}

namespace
{
std::atomic<int> gTicks{0};
// 0.9 ms per reading keeps every budget off a tick.
double TickPerReading()
{
    return gTicks.fetch_add(1) * 0.0009;
}

// Loads every object of a file on the loading thread and waits for the main thread to take them.
class LoadFileOperation : public PreloadManagerOperation
{
public:
    explicit LoadFileOperation(const std::string& path) : m_Path(path) {}
    void Perform() override
    {
        std::vector<int> locals;
        GetPersistentManager()->LoadFileCompletelyThreaded(m_Path, locals, m_InstanceIDs, -1, false, nullptr);
        m_Loaded.store(true);
        GetPersistentManager()->AllowIntegrationAndWait();
        SetProgress(1.0f);
        SetDone();
    }
    void IntegrateMainThread() override {}
    bool HasIntegrateMainThread() override { return false; }
    bool MustCompleteNextFrame() override { return false; }
    std::string m_Path;
    std::vector<int> m_InstanceIDs;
    std::atomic<bool> m_Loaded{false};
};
} // namespace

TEST_F(LoadingThreadTest, EachFrameIntegratesWithinTheBudgetOfTheThreadPriority)
{
    std::string level = PathOf("level");
    std::vector<LinkRecord> records;
    for (int i = 1; i <= 60; ++i)
        records.push_back(LinkRecord{i, i});
    ASSERT_TRUE(WriteLinkFile(level, records));
    PathNamePersistentManager::SetIntegrationClock(&TickPerReading);

    // The clock gains 0.9 ms per reading after each object: a frame integrates objects until the
    // elapsed time passes the budget, so the object that crosses it is the last.
    struct Case
    {
        int priority;
        int largestFrame;
    };
    const Case cases[] = {{-1, 5}, {0, 3}, {2, 12}, {4, 56}, {7, 5}};
    PreloadManager& manager = GetPreloadManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priority);
        // The first case starts the thread, which sets below normal; later ones find it running.
        if (c.priority >= 0)
            manager.SetThreadPriority(c.priority);
        LoadFileOperation* operation = new LoadFileOperation(level);
        manager.AddToQueue(operation);
        // A frame whose try-lock meets the loading thread's poll integrates less, never more.
        int inMap = 0, largestFrame = 0;
        auto frame = [&] {
            manager.UpdatePreloading();
            if (!operation->m_Loaded.load())
                return;
            int now = 0;
            for (int id : operation->m_InstanceIDs)
                now += FindObjectInIDMap(id) != nullptr;
            largestFrame = std::max(largestFrame, now - inMap);
            inMap = now;
        };
        frame(); // starts the thread when not running; may already integrate
        while (!operation->m_Loaded.load())
            Thread::Sleep(0.001);
        while (inMap < 60)
            frame();
        EXPECT_EQ(c.largestFrame, largestFrame);
        manager.WaitForAllAsyncOperationsToComplete();
        for (int id : operation->m_InstanceIDs)
            if (Object* object = FindObjectInIDMap(id))
                DestroySingleObject(object);
        m_Manager->UnloadStream(level);
        operation->Release();
    }
}

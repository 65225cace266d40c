// Creation and destruction from a loading thread and the main thread at once: the object mutex
// keeps the instance-ID map and the runtime-ID counter consistent. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
const int kMaterialClassID = 21;
const int kRounds = 20000;

class StressEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartObjectModel();
    }
};
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new StressEnvironment);

struct WorkerResult
{
    std::vector<int> runtimeIDs;
    int lookupFailures = 0;
    int stillMappedAfterDestroy = 0;
};

// Creates runtime objects and file objects (mode 1, registered afterwards, as the loader does),
// checks each through the locked lookup, and destroys every other one at once.
void Churn(int firstFileID, WorkerResult& result)
{
    std::vector<Object*> kept;
    for (int i = 0; i < kRounds; ++i)
    {
        Object* runtime = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Object* loaded = Object::Produce(kMaterialClassID, firstFileID + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread);
        LockObjectCreation();
        SetClassIDAndRegisterInstanceID(loaded);
        UnlockObjectCreation();
        result.runtimeIDs.push_back(runtime->GetInstanceID());
        if (FindObjectInIDMapLocked(runtime->GetInstanceID()) != runtime || FindObjectInIDMapLocked(loaded->GetInstanceID()) != loaded)
            ++result.lookupFailures;
        if (i % 2 == 0)
        {
            const int id = runtime->GetInstanceID();
            DestroySingleObject(runtime);
            if (FindObjectInIDMapLocked(id))
                ++result.stillMappedAfterDestroy;
        }
        else
        {
            kept.push_back(runtime);
        }
        kept.push_back(loaded);
    }
    for (Object* object : kept)
        DestroySingleObject(object);
}
} // namespace

TEST(InstanceIDStress, LoadingThreadAndMainThreadCreateAndDestroyConcurrently)
{
    const size_t before = GetInstanceIDMapSize();
    WorkerResult loading, main;
    std::thread loader([&] { Churn(1000000, loading); });
    Churn(2000000, main);
    loader.join();

    EXPECT_EQ(0, loading.lookupFailures);
    EXPECT_EQ(0, main.lookupFailures);
    EXPECT_EQ(0, loading.stillMappedAfterDestroy);
    EXPECT_EQ(0, main.stillMappedAfterDestroy);

    // Every runtime ID handed out is distinct, even and negative.
    std::set<int> all(loading.runtimeIDs.begin(), loading.runtimeIDs.end());
    all.insert(main.runtimeIDs.begin(), main.runtimeIDs.end());
    EXPECT_EQ(size_t(2 * kRounds), all.size());
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](int id) { return id < 0 && id % 2 == 0; }));
    EXPECT_EQ(before, GetInstanceIDMapSize());
}

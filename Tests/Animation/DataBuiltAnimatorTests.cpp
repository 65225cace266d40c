// The level the data builder writes from Tests/Fixtures/Scenes/Animators: three Animators whose
// avatar and controller point into an asset file that holds neither, as every Animator of this
// system does. Read as the player reads a level, then run for 300 frames: each Animator tries to
// build its runtime data once, no load of a missing asset is asked for again, nothing is logged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
const int kFirstInstanceID = 3000002;

// The level's objects under their instance IDs, the references into the missing asset file
// under IDs of their own; every load asked of it fails, and is counted.
class CountingPersistentManager : public ReferenceTablePersistentManager
{
public:
    Object* ReadObject(int instanceID) override
    {
        ++m_Loads[instanceID];
        return nullptr;
    }
    std::map<int, int> m_Loads;
};
} // namespace

TEST(DataBuiltAnimators, UnresolvedReferencesAreTriedOnceOverThreeHundredFrames)
{
    std::ifstream in(std::string(MIREL_TEST_DATA_DIR) + "/Animators/level0", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "build the test data first (make data)";
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0, "level0"));
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);

    CountingPersistentManager references;
    int instanceID = kFirstInstanceID;
    std::map<int, int> instanceOf;
    for (int localID : localIDs)
    {
        instanceOf[localID] = instanceID;
        references.Add(instanceID, 0, localID);
        instanceID += 2;
    }
    for (int pathID = 200; pathID < 206; ++pathID)
    {
        references.Add(instanceID, 1, pathID);
        instanceID += 2;
    }

    LogCapture log;
    std::vector<Object*> objects;
    for (int localID : localIDs)
        objects.push_back(file.ReadObject(localID, instanceOf[localID], kCreateObjectDefault, false));
    std::vector<Animator*> animators;
    for (Object* object : objects)
    {
        ASSERT_NE(object, nullptr);
        if (Animator* animator = dynamic_cast<Animator*>(object))
            animators.push_back(animator);
    }
    ASSERT_EQ(animators.size(), 3u);
    for (Object* object : objects)
        if (dynamic_cast<GameObject*>(object))
            object->AwakeFromLoad(kDefaultAwakeFromLoad);
    for (Object* object : objects)
        if (!dynamic_cast<GameObject*>(object))
            object->AwakeFromLoad(kDefaultAwakeFromLoad);

    // The stored fields came through.
    EXPECT_EQ(animators[0]->GetCullingMode(), 0);
    EXPECT_EQ(animators[1]->GetCullingMode(), 1);
    EXPECT_TRUE(animators[1]->GetAnimatePhysics());
    EXPECT_FALSE(animators[2]->GetApplyRootMotion());
    for (Animator* animator : animators)
    {
        EXPECT_TRUE(animator->HasControllerAndAvatar());
        EXPECT_TRUE(animator->GetNormalListIndex() != -1 || animator->GetPhysicsListIndex() != -1) << "they join with both references set";
    }

    AnimatorManager& manager = *GetAnimatorManager();
    for (int frame = 0; frame < 300; ++frame)
    {
        manager.EvaluatePass(true, 0.02f);
        manager.ApplyPass(true, 0.02f);
        manager.EvaluatePass(false, 1.0f / 60.0f);
        manager.ApplyPass(false, 1.0f / 60.0f);
    }
    for (Animator* animator : animators)
        EXPECT_EQ(animator->GetInitializeAttemptCount(), 1u);
    for (const auto& entry : references.m_Loads)
        EXPECT_EQ(entry.second, 1) << "instance " << entry.first << " was asked for again";
    EXPECT_EQ(references.m_Loads.size(), 3u) << "each Animator's avatar asked for once; the build stops there";
    EXPECT_EQ(log.Count(), 0u);

    // Destroying a GameObject frees its components (and children), which are in the list too:
    // take the GameObjects' IDs before any of them goes, and destroy those still there.
    std::vector<int> gameObjectIDs;
    for (Object* object : objects)
        if (dynamic_cast<GameObject*>(object))
            gameObjectIDs.push_back(object->GetInstanceID());
    for (int id : gameObjectIDs)
        if (Object* gameObject = FindObjectInIDMap(id))
            DestroyObjectHighLevel(static_cast<GameObject*>(gameObject), true);
}

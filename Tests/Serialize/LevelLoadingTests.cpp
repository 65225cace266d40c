// Level loads from scene and shared-assets files written by the project's writer: single and
// additive switches on the loading thread, a load that must finish within the frame, the progress
// held at 0.9 until the main-thread step, and a missing scene file.
#include <gtest/gtest.h>

#include <utility>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Tests/Serialize/LoadingTestSupport.h"

namespace
{
const int kSceneSettingsClass = 29, kTimeManagerClass = 5, kLightmapSettingsClass = 157;

GameObject* MakeGameObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    AddComponent(*gameObject, Transform::GetClassIDStatic());
    return gameObject;
}

std::vector<GameObject*> GameObjectsNamed(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), objects);
    std::vector<GameObject*> found;
    for (Object* object : objects)
        if (name == object->GetName())
            found.push_back(static_cast<GameObject*>(object));
    return found;
}

int CountLive(int classID)
{
    return Object::FindAllDerivedObjects(classID, nullptr, false);
}

// Writes game objects (each with its Transform) and further objects of the classes to one file.
bool WriteScene(const std::string& path, const std::vector<const char*>& gameObjects, const std::vector<int>& classes)
{
    std::vector<std::pair<Object*, int>> pending;
    std::vector<GameObject*> made;
    int next = 1;
    for (const char* name : gameObjects)
    {
        GameObject* gameObject = MakeGameObject(name);
        made.push_back(gameObject);
        pending.emplace_back(gameObject, next++);
        pending.emplace_back(gameObject->QueryComponent<Transform>(), next++);
    }
    std::vector<Object*> others;
    for (int classID : classes)
    {
        others.push_back(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        pending.emplace_back(others.back(), next++);
    }
    bool ok = true;
    {
        ReferenceTablePersistentManager table;
        SerializedFileWriter writer;
        for (const std::pair<Object*, int>& entry : pending)
            table.Add(entry.first->GetInstanceID(), 0, entry.second);
        for (const std::pair<Object*, int>& entry : pending)
            ok = writer.AddObject(*entry.first, entry.second) && ok;
        ok = writer.WriteToFile(path) && ok;
    }
    for (GameObject* gameObject : made)
        DestroyObjectHighLevel(gameObject, true);
    for (Object* object : others)
        DestroySingleObject(object);
    return ok;
}

class LevelLoadingTest : public ManagerSlotsTest
{
protected:
    void SetUp() override
    {
        ManagerSlotsTest::SetUp();
        m_Scene = PathOf("level1");
        m_Assets = PathOf("sharedassets1.assets");
        ASSERT_TRUE(WriteScene(m_Scene, {"Ground", "Truck"},
                               {kSceneSettingsClass, kTimeManagerClass, kLightmapSettingsClass}));
        ASSERT_TRUE(WriteLinkFile(m_Assets, {{1, 11}, {2, 12, 0, 1}}));
        for (int local : {1, 2})
            Track(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, local));
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        for (const char* name : {"Ground", "Truck", "Old", "Kept"})
            for (GameObject* gameObject : GameObjectsNamed(name))
                DestroyObjectHighLevel(gameObject, true);
        ManagerSlotsTest::TearDown();
    }
    // Queues the load and runs frames until it is done.
    void LoadLevel(PreloadLevelOperation::LoadingMode mode, const std::string& scene)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::CreatePreloadLevelOperation(scene, m_Assets, 1, mode, false);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
        operation->Release();
    }

    std::string m_Scene, m_Assets;
};
} // namespace

TEST_F(LevelLoadingTest, SingleLoadReplacesTheSceneAndBindsTheLevelManagers)
{
    MakeGameObject("Old");
    GameObject* kept = MakeGameObject("Kept");
    kept->SetHideFlags(kDontSave);
    Object* oldSettings = Object::Produce(kSceneSettingsClass, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManager(kSceneSettings, oldSettings);
    int timeManagers = CountLive(kTimeManagerClass);

    LoadLevel(PreloadLevelOperation::kLoadLevel, m_Scene);

    EXPECT_TRUE(GameObjectsNamed("Old").empty());
    EXPECT_EQ(1u, GameObjectsNamed("Kept").size());
    ASSERT_EQ(1u, GameObjectsNamed("Truck").size());
    GameObject* truck = GameObjectsNamed("Truck")[0];
    EXPECT_GT(truck->GetInstanceID(), 0);
    EXPECT_FALSE(truck->IsPersistent()); // scene objects do not come back from the file
    Transform* transform = truck->QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(truck, transform->GetGameObject());

    // The level's settings are bound; its global manager was never read; the rest are fresh.
    Object* settings = GetGameManagerSlot(kSceneSettings);
    ASSERT_NE(nullptr, settings);
    EXPECT_NE(oldSettings, settings);
    EXPECT_GT(settings->GetInstanceID(), 0);
    EXPECT_EQ(timeManagers + (timeManagers == 0 ? 1 : 0), CountLive(kTimeManagerClass));
    for (int slot = kFirstLevelManager; slot < kManagerCount; ++slot)
    {
        if (SlotClass(slot) != -1)
        {
            EXPECT_NE(nullptr, GetGameManagerSlot(slot)) << slot;
        }
    }

    // The shared assets came in as persistent objects; the scene file is closed, the assets file open.
    TestLinkObject* asset = dynamic_pptr_cast<TestLinkObject>(
        FindObjectInIDMap(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, 2)));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(12, asset->m_Value);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_FALSE(m_Manager->IsStreamLoaded(m_Scene));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(m_Assets));
}

TEST_F(LevelLoadingTest, AdditiveLoadKeepsTheSceneAndItsLevelManagers)
{
    MakeGameObject("Old");
    Object* oldSettings = Object::Produce(kSceneSettingsClass, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManager(kSceneSettings, oldSettings);
    int sceneSettings = CountLive(kSceneSettingsClass);
    int lightmapSettings = CountLive(kLightmapSettingsClass);

    LoadLevel(PreloadLevelOperation::kLoadAdditiveLevel, m_Scene);

    EXPECT_EQ(1u, GameObjectsNamed("Old").size());
    EXPECT_EQ(1u, GameObjectsNamed("Truck").size());
    EXPECT_EQ(1u, GameObjectsNamed("Ground").size());
    EXPECT_EQ(oldSettings, GetGameManagerSlot(kSceneSettings));
    EXPECT_EQ(sceneSettings, CountLive(kSceneSettingsClass)); // the level's settings were not read
    EXPECT_EQ(lightmapSettings, CountLive(kLightmapSettingsClass)); // read, merged and destroyed
}

TEST_F(LevelLoadingTest, LoadThatMustCompleteFinishesWithinOneFrameStep)
{
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreatePreloadLevelOperation(m_Scene, m_Assets, 1, PreloadLevelOperation::kLoadLevel, true);
    GetPreloadManager().UpdatePreloadingSingleStep();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1u, GameObjectsNamed("Truck").size());
    operation->Release();
}

TEST_F(LevelLoadingTest, ProgressHoldsAtNineTenthsUntilTheSceneIsSwitchedIn)
{
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreatePreloadLevelOperation(m_Scene, m_Assets, 1, PreloadLevelOperation::kLoadLevel, false);
    operation->SetAllowActivation(false);
    PreloadManager& preload = GetPreloadManager();
    while (operation->GetProgress() < 0.9f)
        preload.UpdatePreloading();
    for (int frame = 0; frame < 5; ++frame)
        preload.UpdatePreloading();
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(GameObjectsNamed("Truck").empty()); // read, but not yet in the scene
    operation->SetAllowActivation(true);
    preload.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1u, GameObjectsNamed("Truck").size());
    operation->Release();
}

TEST_F(LevelLoadingTest, MissingSceneFileStillSwitchesToAnEmptyScene)
{
    MakeGameObject("Old");
    LoadLevel(PreloadLevelOperation::kLoadLevel, PathOf("no such level"));
    EXPECT_TRUE(GameObjectsNamed("Old").empty());
    for (int slot = kFirstLevelManager; slot < kManagerCount; ++slot)
    {
        if (SlotClass(slot) != -1)
        {
            EXPECT_NE(nullptr, GetGameManagerSlot(slot)) << slot;
        }
    }
}

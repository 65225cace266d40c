// Level loads from scene and shared-assets files written by the project's writer: single and
// additive switches on the loading thread, a load that must finish within the frame, the progress
// held at 0.9 until the main-thread step, and a missing scene file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/LevelRenderingHook.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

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

// A scene component that uses assets, as a renderer uses its materials: the level's reference
// into the shared assets.
class TestAssetUser : public Component
{
    DECLARE_OBJECT_CLASS(TestAssetUser, Component, 203, 0)
public:
    TestAssetUser(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    std::vector<PPtr<Object>> m_Assets;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }
};

// Registered before the test environment builds the class tables, as the environment's own
// test classes are.
const bool gAssetUserRegistered = [] {
    MIREL_REGISTER_CLASS(TestAssetUser);
    RegisterObjectTransfer<TestAssetUser>();
    return true;
}();

// An object of another file a scene refers to: the file's path and the object's local ID.
struct SceneReference
{
    std::string path;
    int localID;
};

// Writes game objects (each with its Transform) and further objects of the classes to one file.
// With references, the last game object also carries a TestAssetUser that uses them.
bool WriteScene(const std::string& path, const std::vector<const char*>& gameObjects, const std::vector<int>& classes,
                const std::vector<SceneReference>& references = {})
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
    TestAssetUser* user = nullptr;
    if (!references.empty() && !made.empty())
        user = static_cast<TestAssetUser*>(AddComponent(*made.back(), TestAssetUser::GetClassIDStatic()));
    if (user)
        pending.emplace_back(user, next++);
    std::vector<Object*> others;
    for (int classID : classes)
    {
        others.push_back(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        pending.emplace_back(others.back(), next++);
    }
    bool ok = references.empty() || user;
    {
        ReferenceTablePersistentManager table;
        SerializedFileWriter writer;
        for (const std::pair<Object*, int>& entry : pending)
            table.Add(entry.first->GetInstanceID(), 0, entry.second);
        // Each referenced file becomes an external reference; the uses stand in for their objects
        // under IDs no live object has.
        std::vector<std::string> externals;
        int fakeID = 910000;
        for (const SceneReference& reference : references)
        {
            auto found = std::find(externals.begin(), externals.end(), reference.path);
            if (found == externals.end())
            {
                FileIdentifier identifier;
                identifier.pathName = reference.path;
                writer.AddExternalRef(identifier);
                found = externals.insert(externals.end(), reference.path);
            }
            table.Add(fakeID, int(found - externals.begin()) + 1, reference.localID);
            if (user)
                user->m_Assets.emplace_back(fakeID);
            fakeID += 2;
        }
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
        // The truck uses the second shared asset, which uses the first.
        ASSERT_TRUE(WriteScene(m_Scene, {"Ground", "Truck"},
                               {kSceneSettingsClass, kTimeManagerClass, kLightmapSettingsClass}, {{m_Assets, 2}}));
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

    // The shared assets came in as persistent objects. The scene file is closed by the switch; the
    // unused-asset collection that ends the load closes every file not opened from memory, so the
    // assets file goes too, while the assets still in use stay loaded with their values.
    TestLinkObject* asset = dynamic_pptr_cast<TestLinkObject>(
        FindObjectInIDMap(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, 2)));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(12, asset->m_Value);
    EXPECT_TRUE(asset->IsPersistent());
    TestLinkObject* used = dynamic_pptr_cast<TestLinkObject>(FindObjectInIDMap(asset->m_Strong.GetInstanceID()));
    ASSERT_NE(nullptr, used);
    EXPECT_EQ(11, used->m_Value);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(m_Scene));
    EXPECT_FALSE(m_Manager->IsStreamLoaded(m_Assets));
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

TEST_F(LevelLoadingTest, ThePreloadListOfTheSharedAssetsLoadsItsAssetsWithTheLevel)
{
    // Local ID 1 of the shared assets lists an asset of another file that nothing else references.
    std::string extra = PathOf("extra.assets");
    ASSERT_TRUE(WriteLinkFile(extra, {{1, 77}, {2, 78}}));
    {
        ReferenceTablePersistentManager table;
        table.Add(900000, 1, 1);
        SerializedFileWriter writer;
        FileIdentifier reference;
        reference.pathName = extra;
        writer.AddExternalRef(reference);
        PreloadData* preload = static_cast<PreloadData*>(Object::Produce(150, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, preload);
        EXPECT_TRUE(preload->IsSkippedByGarbageCollection());
        preload->m_Assets.emplace_back(900000);
        TestLinkObject* asset = NewTestObject<TestLinkObject>();
        asset->m_Value = 12;
        ASSERT_TRUE(writer.AddObject(*preload, 1));
        ASSERT_TRUE(writer.AddObject(*asset, 2));
        DestroySingleObject(preload);
        DestroySingleObject(asset);
        ASSERT_TRUE(writer.WriteToFile(m_Assets));
    }
    // The scene uses the listed asset, and holds the list too so that it can be read after the load
    // (a list nothing uses goes with the unused assets).
    ASSERT_TRUE(WriteScene(m_Scene, {"Ground", "Truck"}, {kSceneSettingsClass}, {{extra, 1}, {m_Assets, 1}}));
    int listed = m_Manager->GetInstanceIDFromPathAndLocalID(extra, 1);
    int unlisted = m_Manager->GetInstanceIDFromPathAndLocalID(extra, 2);
    Track(listed);

    LoadLevel(PreloadLevelOperation::kLoadLevel, m_Scene);

    TestLinkObject* loaded = dynamic_pptr_cast<TestLinkObject>(FindObjectInIDMap(listed));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(77, loaded->m_Value);
    EXPECT_EQ(nullptr, FindObjectInIDMap(unlisted));
    PreloadData* list = dynamic_pptr_cast<PreloadData>(FindObjectInIDMap(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, 1)));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1u, list->m_Assets.size());
    EXPECT_EQ(listed, list->m_Assets[0].GetInstanceID());
}

TEST_F(LevelLoadingTest, TheLoadUnloadsTheSharedAssetsNothingInTheSceneUses)
{
    // The scene uses asset 1, which uses 2; nothing uses 3, and only 3 uses 4.
    ASSERT_TRUE(WriteLinkFile(m_Assets, {{1, 11, 0, 2}, {2, 12}, {3, 13, 0, 4}, {4, 14}}));
    ASSERT_TRUE(WriteScene(m_Scene, {"Ground", "Truck"}, {kSceneSettingsClass}, {{m_Assets, 1}}));
    for (int local : {3, 4})
        Track(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, local));
    struct Case
    {
        const char* label;
        int localID;
        bool survives;
    };
    const Case cases[] = {
        {"used by the scene", 1, true},
        {"used by a used asset", 2, true},
        {"used by nothing", 3, false},
        {"used only by an unused asset", 4, false},
    };

    LoadLevel(PreloadLevelOperation::kLoadLevel, m_Scene);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TestLinkObject* asset = dynamic_pptr_cast<TestLinkObject>(
            FindObjectInIDMap(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, c.localID)));
        EXPECT_EQ(c.survives, asset != nullptr);
        if (asset)
        {
            EXPECT_EQ(10 + c.localID, asset->m_Value);
        }
    }
    // An unloaded asset keeps its identity: asked for again, it comes back from its file.
    TestLinkObject* again = Load(m_Assets, 3);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(13, again->m_Value);
    EXPECT_TRUE(again->IsPersistent());
}

TEST_F(LevelLoadingTest, AnAdditiveLoadUnloadsNothing)
{
    // Only a single load ends with the collection; an additive one keeps even unused assets.
    ASSERT_TRUE(WriteScene(m_Scene, {"Ground", "Truck"}, {kSceneSettingsClass}));

    LoadLevel(PreloadLevelOperation::kLoadAdditiveLevel, m_Scene);

    for (int local : {1, 2})
    {
        SCOPED_TRACE(local);
        EXPECT_NE(nullptr, FindObjectInIDMap(m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, local)));
    }
}

namespace
{
// Counts the quality levels applied.
class CountingQualityServices : public QualitySettingsServices
{
public:
    void SetAnisoLimit(int) override { ++applied; }
    int applied = 0;
};

int gAfterLoadCalls = 0;
void CountAfterLoadCall(Object*, void*)
{
    ++gAfterLoadCalls;
}
} // namespace

TEST_F(LevelLoadingTest, EverySwitchRunsTheAfterLoadDelayedCallsAndAppliesTheQualityLevelOnce)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(
        Object::Produce(DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->Reset();
    SetGameManager(kDelayedCallManager, calls);
    SetGameManager(kQualitySettings, quality);
    CountingQualityServices services;
    SetQualitySettingsServices(&services);
    for (PreloadLevelOperation::LoadingMode mode : {PreloadLevelOperation::kLoadLevel, PreloadLevelOperation::kLoadMainData})
    {
        SCOPED_TRACE(int(mode));
        gAfterLoadCalls = 0;
        services.applied = 0;
        // One call waits for the load, one runs with the frame only.
        calls->CallDelayed(&CountAfterLoadCall, PPtr<Object>(calls->GetInstanceID()), 0.0f, nullptr, 0.0f, nullptr,
                           DelayedCallManager::kAfterLoadingCompleted);
        calls->CallDelayed(&CountAfterLoadCall, PPtr<Object>(calls->GetInstanceID()), 0.0f, nullptr, 0.0f, nullptr,
                           DelayedCallManager::kRunDynamicFrameRate);
        LoadLevel(mode, m_Scene);
        EXPECT_EQ(1, gAfterLoadCalls);
        EXPECT_EQ(1, services.applied);
        // The slots are bound again by the load: keep the test's managers in them.
        SetGameManager(kDelayedCallManager, calls);
        SetGameManager(kQualitySettings, quality);
        calls->ClearAll();
    }
    SetQualitySettingsServices(nullptr);
}

namespace
{
const int kMeshRendererClass = MeshRenderer::GetClassIDStatic();

// Stands in for rendering and physics: answers from its settings and records what level loading
// asked of it, and in which order.
class RecordingLevelHooks : public LevelRenderingHook
{
public:
    int currentCount = 3, currentMode = 0, loadedCount = 2, loadedMode = 0;
    std::vector<int> handOutIndices = {0, 254, 5}; // one per renderer, in the order they are asked
    std::vector<std::string> calls;
    std::vector<int> setIndices;
    Object* appendedTo = nullptr;
    int appendedFrom = 0;
    Object* recreated = nullptr;
    bool oldSceneAliveAtFlush = false, oldSceneAliveAtRecreate = false;

    void FlushCullingState() override
    {
        calls.push_back("FlushCullingState");
        oldSceneAliveAtFlush = !GameObjectsNamed("Old").empty();
    }
    int GetLightmapCount(Object& settings) override { return IsCurrent(settings) ? currentCount : loadedCount; }
    int GetLightmapsMode(Object& settings) override { return IsCurrent(settings) ? currentMode : loadedMode; }
    bool GetLightmapIndex(Object& object, int& index) override
    {
        if (object.GetClassIDVirtual() != kMeshRendererClass)
            return false;
        // The scene streams the engine's own renderer, not a stand-in of it.
        EXPECT_NE(nullptr, dynamic_cast<MeshRenderer*>(&object));
        if (!m_Indices.count(object.GetInstanceID()))
        {
            m_Indices[object.GetInstanceID()] = handOutIndices.at(m_Indices.size());
        }
        index = m_Indices[object.GetInstanceID()];
        return true;
    }
    void SetLightmapIndex(Object&, int index) override { setIndices.push_back(index); }
    void AppendLightmaps(Object& current, Object& loaded) override
    {
        calls.push_back("AppendLightmaps");
        appendedTo = &current;
        appendedFrom = loaded.GetInstanceID();
    }
    void RecreateScene(Object& physicsManager)
    {
        calls.push_back("RecreateScene");
        recreated = &physicsManager;
        oldSceneAliveAtRecreate = !GameObjectsNamed("Old").empty();
    }

private:
    bool IsCurrent(Object& settings) const { return &settings == GetGameManagerSlot(kLightmapSettings); }
    std::map<int, int> m_Indices;
};

class LevelLoadingHookTest : public LevelLoadingTest
{
protected:
    void SetUp() override
    {
        LevelLoadingTest::SetUp();
        m_LitScene = PathOf("level2");
        ASSERT_TRUE(WriteScene(m_LitScene, {"Lit"},
                               {kMeshRendererClass, kMeshRendererClass, kMeshRendererClass, kLightmapSettingsClass}));
        SetLevelRenderingHook(&m_Hooks);
        s_Hooks = &m_Hooks;
    }
    void TearDown() override
    {
        SetLevelRenderingHook(nullptr);
        s_Hooks = nullptr;
        DestroyRenderers();
        for (GameObject* gameObject : GameObjectsNamed("Lit"))
            DestroyObjectHighLevel(gameObject, true);
        LevelLoadingTest::TearDown();
    }
    static void DestroyRenderers()
    {
        std::vector<Object*> renderers;
        Object::FindAllDerivedObjectPointers(kMeshRendererClass, renderers);
        for (Object* renderer : renderers)
            DestroySingleObject(renderer);
    }

    RecordingLevelHooks m_Hooks;
    std::string m_LitScene;

public:
    static RecordingLevelHooks* s_Hooks;
};
RecordingLevelHooks* LevelLoadingHookTest::s_Hooks = nullptr;

// A manager in the physics slot that tells the hooks when level loading asks for a new scene.
class RecordingPhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RecordingPhysicsManager, GlobalGameManager, 204, 0)
public:
    RecordingPhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void RecreateScene() override
    {
        if (LevelLoadingHookTest::s_Hooks)
            LevelLoadingHookTest::s_Hooks->RecreateScene(*this);
    }
};

const bool gRecordingPhysicsRegistered = [] {
    MIREL_REGISTER_CLASS(RecordingPhysicsManager);
    RegisterObjectTransfer<RecordingPhysicsManager>();
    return true;
}();
} // namespace

TEST_F(LevelLoadingHookTest, SingleLoadFlushesCullingFirstAndRecreatesThePhysicsSceneAfterTheOldSceneIsGone)
{
    MakeGameObject("Old");
    Object* previous = GetGameManagerIfExists(kPhysicsManager);
    Object* physics = Object::Produce(RecordingPhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManager(kPhysicsManager, physics);
    const int physicsID = physics->GetInstanceID();

    LoadLevel(PreloadLevelOperation::kLoadLevel, m_Scene);

    EXPECT_EQ((std::vector<std::string>{"FlushCullingState", "RecreateScene"}), m_Hooks.calls);
    EXPECT_TRUE(m_Hooks.oldSceneAliveAtFlush);
    EXPECT_FALSE(m_Hooks.oldSceneAliveAtRecreate);
    EXPECT_EQ(physics, m_Hooks.recreated);
    // The collection of unused objects after the load may have taken the recorder already.
    if (Object* recorder = FindObjectInIDMap(physicsID))
        DestroySingleObject(recorder);
    SetGameManager(kPhysicsManager, previous);
}

TEST_F(LevelLoadingHookTest, AdditiveLoadShiftsLightmappedRenderersAndAppendsTheLoadedLightmaps)
{
    struct Case
    {
        const char* name;
        int currentCount, currentMode, loadedCount, loadedMode;
        std::vector<int> expectedIndices; // the renderers' new indices, sorted
        bool appends;
        const char* warning;
    };
    const Case cases[] = {
        {"after three current lightmaps", 3, 0, 2, 0, {3, 8}, true, nullptr},
        {"into a scene without lightmaps", 0, 0, 2, 0, {}, true, nullptr},
        {"with another lightmaps mode", 3, 0, 2, 1, {3, 8}, true,
         "different lightmaps mode than the current one. Current: Single Lightmaps. Loaded: Dual Lightmaps. Will use: "
         "Single Lightmaps."},
        {"a level without lightmaps", 3, 2, 0, 3, {}, false, nullptr},
    };
    Object* current = Object::Produce(kLightmapSettingsClass, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManager(kLightmapSettings, current);
    const int lightmapSettings = CountLive(kLightmapSettingsClass);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Hooks = RecordingLevelHooks();
        m_Hooks.currentCount = c.currentCount;
        m_Hooks.currentMode = c.currentMode;
        m_Hooks.loadedCount = c.loadedCount;
        m_Hooks.loadedMode = c.loadedMode;
        LogCapture log;

        LoadLevel(PreloadLevelOperation::kLoadAdditiveLevel, m_LitScene);

        std::vector<int> indices = m_Hooks.setIndices;
        std::sort(indices.begin(), indices.end());
        EXPECT_EQ(c.expectedIndices, indices);
        EXPECT_EQ(c.appends, m_Hooks.appendedTo == current);
        if (c.appends)
        {
            EXPECT_NE(0, m_Hooks.appendedFrom);
            EXPECT_EQ(nullptr, FindObjectInIDMap(m_Hooks.appendedFrom)) << "the loaded settings are destroyed";
        }
        if (c.warning)
            EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, c.warning));
        else
            EXPECT_TRUE(log.NothingLogged());
        EXPECT_EQ(current, GetGameManagerSlot(kLightmapSettings));
        EXPECT_EQ(lightmapSettings, CountLive(kLightmapSettingsClass));
        // An additive load neither destroys a scene nor makes a new physics scene.
        EXPECT_EQ(0, std::count(m_Hooks.calls.begin(), m_Hooks.calls.end(), "FlushCullingState"));
        EXPECT_EQ(0, std::count(m_Hooks.calls.begin(), m_Hooks.calls.end(), "RecreateScene"));
        DestroyRenderers();
    }
}

namespace
{
// What the level load's upload step saw: how often it ran and whether the level was in yet.
int gUploadSteps = 0;
bool gLevelInAtUpload = false;
void RecordUploadStep()
{
    ++gUploadSteps;
    gLevelInAtUpload = !GameObjectsNamed("Truck").empty();
}
} // namespace

TEST_F(LevelLoadingTest, EveryLoadUploadsQueuedTexturesOnceBeforeTheLevelSwitchesIn)
{
    // No preload main-thread step is installed: only the level load itself can upload.
    SetUploadQueuedTexturesFunction(&RecordUploadStep);
    for (PreloadLevelOperation::LoadingMode mode : {PreloadLevelOperation::kLoadLevel,
                                                    PreloadLevelOperation::kLoadAdditiveLevel})
    {
        SCOPED_TRACE(int(mode));
        for (GameObject* gameObject : GameObjectsNamed("Truck"))
            DestroyObjectHighLevel(gameObject, true);
        gUploadSteps = 0;
        gLevelInAtUpload = true;
        LoadLevel(mode, m_Scene);
        EXPECT_EQ(1, gUploadSteps);
        EXPECT_FALSE(gLevelInAtUpload);
        EXPECT_FALSE(GameObjectsNamed("Truck").empty());
    }
    SetUploadQueuedTexturesFunction(nullptr);
}

namespace
{
int gEpochsBegun = 0;
int gProceduralWaits = 0;
bool gWaitHadProgress = false;
void RecordEpoch()
{
    ++gEpochsBegun;
}
void RecordProceduralWait(LoadProgress* progress)
{
    ++gProceduralWaits;
    // On the loading thread, after the scene's objects were read: the load's own progress counts them.
    gWaitHadProgress = progress != nullptr && progress->total > 0;
}
} // namespace

TEST_F(LevelLoadingTest, ALevelLoadsWithoutProceduralMaterialsAndWithThemBeginsOneEpochAndWaitsOnce)
{
    // No procedural generation system: nothing is installed and the level loads as ever.
    LoadLevel(PreloadLevelOperation::kLoadLevel, m_Scene);
    EXPECT_FALSE(GameObjectsNamed("Truck").empty());

    ProceduralLoadingCalls calls;
    calls.beginLoadEpoch = &RecordEpoch;
    calls.waitForPending = &RecordProceduralWait;
    SetProceduralLoadingCalls(calls);
    gEpochsBegun = gProceduralWaits = 0;
    LoadLevel(PreloadLevelOperation::kLoadLevel, m_Scene);
    SetProceduralLoadingCalls(ProceduralLoadingCalls());
    EXPECT_EQ(gEpochsBegun, 1);
    EXPECT_EQ(gProceduralWaits, 1);
    EXPECT_TRUE(gWaitHadProgress) << "the wait reports into the load's progress";
}

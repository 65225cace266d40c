// A level load ends with the unused-asset collection, and with the scripting host installed that
// collection counts what scripts hold: an asset that only a script field uses survives the load.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tests/TestSupport/UniqueTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kArrivedName = "arrived with the level";

bool WriteObjects(const std::string& path, const std::vector<Object*>& objects)
{
    ReferenceTablePersistentManager table;
    SerializedFileWriter writer;
    for (size_t i = 0; i < objects.size(); ++i)
        table.Add(objects[i]->GetInstanceID(), 0, int(i) + 1);
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i)
        ok = writer.AddObject(*objects[i], int(i) + 1) && ok;
    return writer.WriteToFile(path) && ok;
}

// The level's shared assets: two text assets, "held" (local ID 1) and "unused" (local ID 2).
bool WriteSharedAssets(const std::string& path)
{
    std::vector<Object*> texts;
    for (const char* text : {"held", "unused"})
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->Reset();
        asset->SetName(text);
        asset->SetScript(text);
        texts.push_back(asset);
    }
    // Local ID 3: a material whose saved float "_Glow" is 0.25.
    Material* material = static_cast<Material*>(Object::Produce(Material::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName("glowing");
    material->GetSavedProperties().m_Floats[FastPropertyName::GetID("_Glow")] = 0.25f;
    texts.push_back(material);
    const bool ok = WriteObjects(path, texts);
    for (Object* asset : texts)
        DestroySingleObject(asset);
    return ok;
}

// The level's scene: one game object with its Transform.
bool WriteScene(const std::string& path)
{
    GameObject& gameObject = CreateGameObjectWithTransform(kArrivedName);
    const bool ok = WriteObjects(path, {&gameObject, gameObject.QueryComponent<Transform>()});
    DestroyObjectHighLevel(&gameObject, true);
    return ok;
}

int CountNamed(const char* name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), objects);
    int count = 0;
    for (Object* object : objects)
        count += object->GetName() == std::string(name) ? 1 : 0;
    return count;
}

class LevelLoadScriptReferenceTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        m_Scene = UniqueTempPath("level1");
        m_Assets = UniqueTempPath("sharedassets1", ".assets");
        ASSERT_TRUE(WriteSharedAssets(m_Assets));
        ASSERT_TRUE(WriteScene(m_Scene));
        m_Files.reset(new PathNamePersistentManager());
        for (int slot = 0; slot < kManagerCount; ++slot)
            m_SlotsBefore[slot] = GetGameManagerSlot(slot) ? GetGameManagerSlot(slot)->GetInstanceID() : 0;
        // The test host runs its scripting manager outside the slots; a load binding a fresh one
        // there would reload the scripts and drop every behaviour's managed instance.
        int& monoSlotClass = GetGameManagerTable().m_ManagerClassIDs[kMonoManager];
        m_MonoSlotClass = monoSlotClass;
        monoSlotClass = -1;
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), gameObjects);
        for (Object* gameObject : gameObjects)
            if (gameObject->GetName() == std::string(kArrivedName))
                DestroyObjectHighLevel(gameObject, true);
        // The loads bound fresh managers where the slots were empty or held level managers.
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            Object* now = GetGameManagerSlot(slot);
            Object* before = m_SlotsBefore[slot] ? FindObjectInIDMap(m_SlotsBefore[slot]) : nullptr;
            if (now && now != before)
                DestroySingleObject(now);
            SetGameManager(slot, before);
        }
        GetGameManagerTable().m_ManagerClassIDs[kMonoManager] = m_MonoSlotClass;
        for (int local : {1, 2, 3})
            if (Object* asset = FindObjectInIDMap(m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, local)))
                DestroySingleObject(asset);
        m_Files.reset();
        std::remove(m_Scene.c_str());
        std::remove(m_Assets.c_str());
        ScriptSceneFixture::TearDown();
    }

    void LoadLevel()
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::CreatePreloadLevelOperation(
            m_Scene, m_Assets, 1, PreloadLevelOperation::kLoadLevel, false);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }

    static void SetAssetField(MonoBehaviour& behaviour, Object* asset)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(behaviour.GetInstance()), "m_Asset");
        ASSERT_NE(nullptr, field);
        mono_field_set_value(behaviour.GetInstance(), field, asset ? GetScriptingWrapperForObject(asset) : nullptr);
    }

    static void SetMaterialField(MonoBehaviour& behaviour, Object* material)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(behaviour.GetInstance()), "m_Material");
        ASSERT_NE(nullptr, field);
        mono_field_set_value(behaviour.GetInstance(), field, material ? GetScriptingWrapperForObject(material) : nullptr);
    }

    static bool Alive(int instanceID) { return FindObjectInIDMap(instanceID) != nullptr; }

    std::string m_Scene, m_Assets;
    std::unique_ptr<PathNamePersistentManager> m_Files;
    int m_SlotsBefore[kManagerCount] = {};
    int m_MonoSlotClass = -1;
};
} // namespace

TEST_F(LevelLoadScriptReferenceTest, AnAssetHeldOnlyByAScriptFieldSurvivesTheLoadAndGoesWithTheNextOnceReleased)
{
    // A behaviour that outlives the scene switch holds the asset, read on demand from the level's
    // shared assets, in its field; nothing else uses it.
    GameObject& keeper = NewGameObject("keeper");
    keeper.SetHideFlags(kDontSave);
    MonoBehaviour* behaviour = AddScript(keeper, "CollectorScript");
    ASSERT_NE(nullptr, behaviour);
    ASSERT_NE(nullptr, behaviour->GetInstance());
    const int heldID = m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, 1);
    const int unusedID = m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, 2);
    TextAsset* held = dynamic_pptr_cast<TextAsset>(ResolveInstanceID(heldID));
    ASSERT_NE(nullptr, held);
    ASSERT_TRUE(held->IsPersistent());
    SetAssetField(*behaviour, held);

    LoadLevel();

    EXPECT_EQ(1, CountNamed(kArrivedName)) << "the level's scene came in";
    ASSERT_TRUE(Alive(heldID));
    EXPECT_EQ("held", held->GetScript());
    EXPECT_FALSE(Alive(unusedID)) << "loaded with the level's shared assets, used by nothing";
    EXPECT_TRUE(Alive(behaviour->GetInstanceID()));

    // Once the script lets go, the next load unloads it.
    SetAssetField(*behaviour, nullptr);
    LoadLevel();

    EXPECT_EQ(1, CountNamed(kArrivedName)) << "the previous level's scene went";
    EXPECT_FALSE(Alive(heldID));
    EXPECT_TRUE(Alive(behaviour->GetInstanceID()));
}

TEST_F(LevelLoadScriptReferenceTest, AnAssetHeldOnlyByAScriptsStaticFieldSurvivesTheLoad)
{
    // No object's transfer reports a static field: only the walk of the managed heap finds it, so
    // this holds only because the load's collection counts script references.
    const int heldID = m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, 1);
    TextAsset* held = dynamic_pptr_cast<TextAsset>(ResolveInstanceID(heldID));
    ASSERT_NE(nullptr, held);
    MonoClass* script = TestScriptClass("CollectorScript");
    ASSERT_NE(nullptr, script);
    MonoClassField* field = mono_class_get_field_from_name(script, "s_Static");
    ASSERT_NE(nullptr, field);
    MonoVTable* statics = mono_class_vtable(mono_domain_get(), script);
    mono_field_static_set_value(statics, field, GetScriptingWrapperForObject(held));

    LoadLevel();

    EXPECT_TRUE(Alive(heldID));
    EXPECT_FALSE(Alive(m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, 2)));
    mono_field_static_set_value(statics, field, nullptr);
}

TEST_F(LevelLoadScriptReferenceTest, AMaterialKeepsWhatScriptsSetWhileHeldAndComesBackAsStoredOnceUnloaded)
{
    // A script sets a saved property and one its shader does not declare (kept only in the built
    // sheet). A level load neither reads nor rebuilds a material that stays: both are kept.
    GameObject& keeper = NewGameObject("keeper");
    keeper.SetHideFlags(kDontSave);
    MonoBehaviour* behaviour = AddScript(keeper, "CollectorScript");
    ASSERT_NE(nullptr, behaviour);
    ASSERT_NE(nullptr, behaviour->GetInstance());
    const int materialID = m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, 3);
    Material* material = dynamic_pptr_cast<Material>(ResolveInstanceID(materialID));
    ASSERT_NE(nullptr, material);
    const int glow = FastPropertyName::GetID("_Glow"), undeclared = FastPropertyName::GetID("_Undeclared");
    EXPECT_FLOAT_EQ(0.25f, material->GetSavedProperties().m_Floats[glow]);
    material->SetFloat(glow, 0.75f);
    material->SetFloat(undeclared, 5.0f);
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(undeclared));
    SetMaterialField(*behaviour, material);

    LoadLevel();

    ASSERT_EQ(material, FindObjectInIDMap(materialID)) << "the same material, not a second copy";
    EXPECT_FLOAT_EQ(0.75f, material->GetSavedProperties().m_Floats[glow]);
    EXPECT_FLOAT_EQ(5.0f, material->GetFloat(undeclared));

    // Released, the next load unloads it; the file then gives it again as stored: the saved value
    // of the file, nothing of the old sheet. Unloading is not destroying: the object keeps its
    // instance ID and its place in its file, so a reference held elsewhere finds it again.
    SetMaterialField(*behaviour, nullptr);
    LoadLevel();
    ASSERT_FALSE(Alive(materialID));
    const int rereadID = m_Files->GetInstanceIDFromPathAndLocalID(m_Assets, 3);
    EXPECT_EQ(materialID, rereadID);
    Material* reread = dynamic_pptr_cast<Material>(ResolveInstanceID(rereadID));
    ASSERT_NE(nullptr, reread);
    EXPECT_FLOAT_EQ(0.25f, reread->GetSavedProperties().m_Floats[glow]);
    EXPECT_FLOAT_EQ(0.0f, reread->GetFloat(undeclared));
}

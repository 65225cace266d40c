// Script components of one scene file that name each other through script fields (a pair, and a
// cycle of three) all come back with their references set: when the scene is loaded as a level on
// the loading thread, again when a second such scene replaces it, and when the behaviours are read
// one by one on the main thread. Reading the first behaviour of a cycle loads the next on demand,
// and the last one's reference back must find the first although the first is still being read.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
MonoClassField* NextField(MonoBehaviour& behaviour)
{
    return mono_class_get_field_from_name(mono_object_get_class(behaviour.GetInstance()), "next");
}

// The instance ID of the behaviour the link's field names; 0 for null.
int NextOf(MonoBehaviour& behaviour)
{
    MonoObject* next = nullptr;
    mono_field_get_value(behaviour.GetInstance(), NextField(behaviour), &next);
    return next ? GetInstanceIDFromScriptingWrapper(next) : 0;
}

// The scene's game objects by name prefix: "<prefix> pair 0", "<prefix> pair 1", "<prefix> ring 0"
// to "<prefix> ring 2", each with a SceneLink whose next is the following member of its group (the
// last naming the first).
const int kGroupSizes[] = {2, 3};
const char* const kGroupNames[] = {"pair", "ring"};

std::string MemberName(const std::string& prefix, int group, int member)
{
    return prefix + " " + kGroupNames[group] + " " + std::to_string(member);
}

class SceneLinkLoadTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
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
        std::set<int> scripts;
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), gameObjects);
        for (Object* object : gameObjects)
        {
            GameObject* gameObject = static_cast<GameObject*>(object);
            if (std::string(gameObject->GetName()).rfind("linked ", 0) != 0)
                continue;
            if (MonoBehaviour* behaviour = gameObject->QueryComponent<MonoBehaviour>())
                scripts.insert(behaviour->GetScriptPPtr().GetInstanceID());
            DestroyObjectHighLevel(gameObject, true);
        }
        // The scenes' own scripts (the fixture's run-time one stays with the fixture).
        const int fixtureScript = ScriptFor("SceneLink")->GetInstanceID();
        for (int id : scripts)
            if (Object* script = id != fixtureScript ? FindObjectInIDMap(id) : nullptr)
                DestroySingleObject(script);
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            Object* now = GetGameManagerSlot(slot);
            Object* before = m_SlotsBefore[slot] ? FindObjectInIDMap(m_SlotsBefore[slot]) : nullptr;
            if (now && now != before)
                DestroySingleObject(now);
            SetGameManager(slot, before);
        }
        GetGameManagerTable().m_ManagerClassIDs[kMonoManager] = m_MonoSlotClass;
        m_Files.reset();
        for (const std::string& path : m_Paths)
            std::remove(path.c_str());
        ScriptSceneFixture::TearDown();
    }

    // Writes a scene of the two groups under the prefix: the script first, then each member's game
    // object, Transform and behaviour in member order, so that every link but the last of a group
    // points forward in the file. The objects built for it are destroyed again.
    std::string WriteScene(const std::string& prefix)
    {
        const std::string path = UniqueTempPath(prefix.substr(prefix.rfind(' ') + 1).c_str());
        m_Paths.push_back(path);
        MonoScript* script = ScriptFor("SceneLink");
        std::vector<Object*> objects{script};
        std::vector<GameObject*> built;
        for (int group = 0; group < 2; ++group)
        {
            std::vector<MonoBehaviour*> members;
            for (int member = 0; member < kGroupSizes[group]; ++member)
            {
                GameObject& gameObject = CreateGameObjectWithTransform(MemberName(prefix, group, member).c_str());
                MonoBehaviour* behaviour = AddScript(gameObject, "SceneLink");
                if (!behaviour || !behaviour->GetInstance())
                    return std::string();
                built.push_back(&gameObject);
                members.push_back(behaviour);
                objects.insert(objects.end(), {&gameObject, gameObject.QueryComponent<Transform>(), behaviour});
            }
            for (size_t i = 0; i < members.size(); ++i)
                mono_field_set_value(members[i]->GetInstance(), NextField(*members[i]),
                                     members[(i + 1) % members.size()]->GetInstance());
        }
        ReferenceTablePersistentManager table;
        SerializedFileWriter writer;
        for (size_t i = 0; i < objects.size(); ++i)
            table.Add(objects[i]->GetInstanceID(), 0, int(i) + 1);
        bool ok = true;
        for (size_t i = 0; i < objects.size(); ++i)
            ok = writer.AddObject(*objects[i], int(i) + 1) && ok;
        ok = writer.WriteToFile(path) && ok;
        for (GameObject* gameObject : built)
            DestroyObjectHighLevel(gameObject, true);
        return ok ? path : std::string();
    }

    void LoadLevel(const std::string& scene)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::CreatePreloadLevelOperation(scene, std::string(), 1, PreloadLevelOperation::kLoadLevel, false);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }

    static MonoBehaviour* LinkNamed(const std::string& name)
    {
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), gameObjects);
        for (Object* object : gameObjects)
            if (object->GetName() == name)
                return static_cast<GameObject*>(object)->QueryComponent<MonoBehaviour>();
        return nullptr;
    }

    // Every member of both groups is there with its instance, and its field names the next member.
    static void ExpectLinksClosed(const std::string& prefix)
    {
        for (int group = 0; group < 2; ++group)
            for (int member = 0; member < kGroupSizes[group]; ++member)
            {
                SCOPED_TRACE(MemberName(prefix, group, member));
                MonoBehaviour* behaviour = LinkNamed(MemberName(prefix, group, member));
                MonoBehaviour* next = LinkNamed(MemberName(prefix, group, (member + 1) % kGroupSizes[group]));
                ASSERT_TRUE(behaviour && next);
                ASSERT_NE(nullptr, behaviour->GetInstance());
                EXPECT_NE(0, NextOf(*behaviour)) << "the reference came back null";
                EXPECT_EQ(next->GetInstanceID(), NextOf(*behaviour));
            }
    }

    std::unique_ptr<PathNamePersistentManager> m_Files;
    std::vector<std::string> m_Paths;
    int m_SlotsBefore[kManagerCount] = {};
    int m_MonoSlotClass = -1;
};
} // namespace

TEST_F(SceneLinkLoadTest, BehavioursThatNameEachOtherAllKeepTheirReferencesThroughTwoLevelLoads)
{
    const std::string first = WriteScene("linked first");
    const std::string second = WriteScene("linked second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(nullptr, LinkNamed(MemberName("linked first", 0, 0))) << "the built objects went again";

    LogCapture log;
    LoadLevel(first);
    ExpectLinksClosed("linked first");

    // The second scene replaces the first; its links close among its own behaviours.
    LoadLevel(second);
    EXPECT_EQ(nullptr, LinkNamed(MemberName("linked first", 1, 0))) << "the first level's scene went";
    ExpectLinksClosed("linked second");
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(SceneLinkLoadTest, BehavioursThatNameEachOtherAllKeepTheirReferencesWhenReadOnDemandOnTheMainThread)
{
    const std::string scene = WriteScene("linked main");
    ASSERT_FALSE(scene.empty());
    // The first member of each group: reading it reads the rest of its group through the fields.
    // Script, then game object, Transform and behaviour per member: the behaviours are at 4 and 10.
    for (int localID : {4, 10})
    {
        SCOPED_TRACE(localID);
        MonoBehaviour* first = dynamic_pptr_cast<MonoBehaviour>(ResolveInstanceID(m_Files->GetInstanceIDFromPathAndLocalID(scene, localID)));
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, first->GetInstance());
    }
    ExpectLinksClosed("linked main");
}

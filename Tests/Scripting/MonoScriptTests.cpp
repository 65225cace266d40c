// MonoScript and the MonoManager as engine objects: what a script names and serializes, the cache
// its awake builds (on the loading thread only when attached to the runtime), execution order,
// the scripting manager's script set, and the manager's own serialized fields.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/TestSupport/LogCapture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Instance ID 0 goes in as the requested ID, and this helper makes no awake call, so each test
// decides when a script builds its cache. A failed cast is recorded by EXPECT, which does not stop
// the test, and null is returned.
template<class T>
T* NewObject()
{
    T* object = dynamic_pptr_cast<T>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(object, nullptr);
    if (object)
        object->Reset();
    return object;
}

// Lists only the direct children in tree order, so comparing the result checks which fields are
// serialized and also their sequence.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (const auto& child : tree.m_Children)
        names.push_back(child->m_Name);
    return names;
}

// The size comparison has to come first: the three-iterator std::equal reads as many bytes from b
// as a holds.
bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
}

TEST(MonoScript, InitNamesTheClassItsNamespaceAndItsAssemblysDisplayName)
{
    MonoScript* script = CreateMonoScriptForClass(TestScriptClass("LifeCycleRecorder"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "LifeCycleRecorder");
    EXPECT_EQ(script->GetNameSpace(), "MirelTests");
    EXPECT_EQ(script->GetScriptFullClassName(), "MirelTests.LifeCycleRecorder");
    // rfind with start position 0 can match only at the beginning, so this is a "starts with"
    // test. The version digits between the two checked pieces are left open.
    EXPECT_EQ(script->GetAssemblyName().rfind("MirelTestScripts, Version=", 0), 0u) << script->GetAssemblyName();
    EXPECT_NE(script->GetAssemblyName().find(", Culture=neutral, PublicKeyToken=null"), std::string::npos)
        << script->GetAssemblyName();
    EXPECT_EQ(script->GetExecutionOrder(), 0);
    EXPECT_EQ(script->GetPropertiesHash(), 0u);
    // Made at run time: registered with the manager and already awake with a usable cache.
    EXPECT_EQ(GetMonoManager().FindScriptByClassName("LifeCycleRecorder"), script);
    EXPECT_EQ(GetMonoManager().FindScriptByClass(TestScriptClass("LifeCycleRecorder")), script);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    EXPECT_EQ(script->GetClass(), TestScriptClass("LifeCycleRecorder"));
    // The ID is kept before the destroy because the script pointer may not be used afterwards,
    // while the set is still checked for that ID.
    const int instanceID = script->GetInstanceID();
    DestroySingleObject(script);
    // The set drops entries of scripts that are gone.
    EXPECT_EQ(GetMonoManager().FindScriptByClassName("LifeCycleRecorder"), nullptr);
    EXPECT_EQ(GetMonoManager().GetScriptInstanceIDs().count(instanceID), 0u);
}

TEST(MonoScript, TheSerializedFormHoldsNamesAndOrderButNoTextAndReadsBackToAWorkingScript)
{
    MonoScript* script = NewObject<MonoScript>();
    ASSERT_NE(script, nullptr);
    script->SetName("LifeCycleRecorder");
    // Here the assembly is given by file name, not by the display name a run-time script carries.
    // The copy must return exactly this text.
    script->SetClassIdentity("LifeCycleRecorder", "MirelTests", "MirelTestScripts.dll");
    // A value other than 0, the order a run-time script reports, so that a field skipped in the
    // round trip would show.
    script->SetExecutionOrder(-7);

    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    EXPECT_EQ(tree.m_Type, "MonoScript");
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName",
                                                           "m_Namespace", "m_AssemblyName", "m_IsEditorScript"}));

    dynamic_array<uint8_t> bytes;
    // Write, read into a second object, then write that one: equal bytes show that no serialized
    // field was dropped or changed on the way, including those without a check of their own.
    WriteObjectToVector(*script, bytes, 0);
    MonoScript* copy = NewObject<MonoScript>();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(copy->GetExecutionOrder(), -7);
    EXPECT_EQ(copy->GetScriptFullClassName(), "MirelTests.LifeCycleRecorder");
    EXPECT_EQ(copy->GetAssemblyName(), "MirelTestScripts.dll");
    dynamic_array<uint8_t> again;
    WriteObjectToVector(*copy, again, 0);
    EXPECT_TRUE(SameBytes(bytes, again));

    // No cache before the awake; the awake finds the class through the manager's assemblies.
    EXPECT_EQ(copy->GetScriptType(), kScriptTypeNotInitialized);
    copy->AwakeFromLoad(AwakeFromLoadMode(1));
    EXPECT_EQ(copy->GetScriptType(), kScriptTypeMonoBehaviourDerived);

    // The first awake of this object happens under a class name that does not exist. The result
    // must be the state for a failed lookup, which differs from the state of a script that never
    // looked.
    script->SetClassIdentity("NoSuchClass", "MirelTests", "MirelTestScripts.dll");
    script->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeClassNotFound);
    DestroySingleObject(copy);
    DestroySingleObject(script);
}

namespace
{
// Holds one attach slot on a thread of its own until released.
class SlotHolder
{
public:
    // Returns only after the thread has tried to attach, so a caller that has built a holder can
    // ask Attached() straight away. If the attach failed, the thread still reports ready and the
    // constructor does not hang.
    SlotHolder()
        : m_Thread([this] {
              // Declared before the lock, so on the way out the mutex is released first and the
              // slot is given back last, on the same thread that took it.
              ScopedScriptingThreadAttach attach(GetScriptingRootDomain());
              std::unique_lock<std::mutex> lock(m_Mutex);
              // Stored under the mutex and before m_Ready, so the constructor cannot wake up and
              // see an old value.
              m_Attached = attach.IsAttached();
              m_Ready = true;
              m_Changed.notify_all();
              // Waiting gives up the mutex, which lets the constructor go on. The predicate covers
              // spurious wake-ups and a release that was set before this wait began.
              m_Changed.wait(lock, [this] { return m_Release; });
          })
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Ready; });
    }
    // Sets the flag under the mutex, wakes the thread and joins it. Since the attach ends with the
    // thread's function, the slot is free again once the destructor returns.
    ~SlotHolder()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Release = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }
    // Needs no lock: the value was written before the constructor returned, and the thread does
    // not write it again.
    bool Attached() const { return m_Attached; }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Ready = false;
    bool m_Release = false;
    bool m_Attached = false;
    // Must stay the last member. Members are initialized in declaration order and the thread
    // starts at once, using the mutex, the condition variable and the flags above.
    std::thread m_Thread;
};

// Runs the loading-thread half of the awake on a new thread. The join means the caller can read
// the script's cache afterwards without a race.
void ThreadedAwake(MonoScript* script)
{
    std::thread loader([script] { script->AwakeFromLoadThreaded(); });
    loader.join();
}
}

TEST(MonoScript, TheLoadingThreadBuildsTheCacheOnlyWhileAttachedAndOtherwiseLeavesItToTheMainThread)
{
    MonoScript* script = NewObject<MonoScript>();
    ASSERT_NE(script, nullptr);
    script->SetClassIdentity("PlainStart", "MirelTests", "MirelTestScripts.dll");

    ThreadedAwake(script);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    // The awake that follows a threaded one keeps that cache.
    MonoScriptCache* built = script->GetScriptCache();
    // Comparing the cache pointers, not just the script type, shows that the main-thread awake did
    // not build a second cache of the same kind.
    script->AwakeFromLoad(AwakeFromLoadMode(3));
    EXPECT_EQ(script->GetScriptCache(), built);

    MonoScript* late = NewObject<MonoScript>();
    ASSERT_NE(late, nullptr);
    late->SetClassIdentity("PlainStart", "MirelTests", "MirelTestScripts.dll");
    {
        // With every slot taken the loading thread must not call into the runtime.
        std::vector<std::unique_ptr<SlotHolder>> holders;
        // Each constructor waits for its own thread, so after the loop all slots have been asked
        // for and none is still pending.
        for (int i = 0; i < kScriptingAttachSlots; ++i)
            holders.push_back(std::make_unique<SlotHolder>());
        for (const auto& holder : holders)
            ASSERT_TRUE(holder->Attached());
        ThreadedAwake(late);
        // Not initialized, as opposed to class not found: the threaded awake left the script
        // untouched and did not record a failed lookup.
        EXPECT_EQ(late->GetScriptType(), kScriptTypeNotInitialized);
    }
    // The holders went out of scope above and their slots are free again. The ordinary awake now
    // builds what the threaded one left undone.
    late->AwakeFromLoad(AwakeFromLoadMode(3));
    EXPECT_EQ(late->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    DestroySingleObject(late);
    DestroySingleObject(script);
}

TEST(MonoManager, IsTheGlobalManagerOfClass116AndSerializesItsScriptsAndAssemblyNames)
{
    EXPECT_EQ(Object::ClassIDToString(MonoManager::kClassID), "MonoManager");
    EXPECT_TRUE(Object::IsDerivedFromClassID(MonoManager::kClassID, 6));
    EXPECT_EQ(Object::ClassIDToString(MonoScript::kClassID), "MonoScript");
    EXPECT_TRUE(Object::IsDerivedFromClassID(MonoScript::kClassID, 49));
    EXPECT_TRUE(Object::IsDerivedFromClassID(MonoBehaviour::kClassID, 8));

    MonoManager* manager = NewObject<MonoManager>();
    ASSERT_NE(manager, nullptr);
    MonoScript* first = NewObject<MonoScript>();
    MonoScript* second = NewObject<MonoScript>();
    manager->RegisterScript(second);
    manager->RegisterScript(first);
    manager->GetAssemblyNames() = {"MirelEngine.dll", "MirelEngine-firstpass.dll", "Game.dll"};

    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Scripts", "m_AssemblyNames"}));

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*manager, bytes, 0);
    MonoManager* copy = NewObject<MonoManager>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(copy->GetAssemblyNames(), manager->GetAssemblyNames());
    EXPECT_EQ(copy->GetScriptInstanceIDs(), manager->GetScriptInstanceIDs());
    // Without the count, the comparison before it would also pass if both sets were empty.
    EXPECT_EQ(copy->GetScriptInstanceIDs().size(), 2u);

    // The running manager stays the one the host installed.
    EXPECT_EQ(GetMonoManagerPtr(), &GetMonoManager());
    EXPECT_NE(GetMonoManagerPtr(), copy);
    DestroySingleObject(copy);
    DestroySingleObject(manager);
    DestroySingleObject(first);
    DestroySingleObject(second);
}

namespace
{
// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ScriptOrder : public ScriptSceneFixture
{
};
}

TEST_F(ScriptOrder, ScriptsWithALowerExecutionOrderUpdateFirstWhateverTheOrderOfAdding)
{
    GameObject& gameObject = NewGameObject("ordered");
    ScriptFor("EarlyRecorder")->SetExecutionOrder(-5);
    // The default-order script is added first, so the order of adding alone would put "late"
    // ahead. Only the -5 of the other script can turn that round.
    AddRecorder(gameObject, "late");
    MonoClass* recorder = TestScriptClass("LifeCycleRecorder");
    // The static is looked up on LifeCycleRecorder although the script added next is
    // EarlyRecorder. It is set just before that add and cleared right after, so the tag applies to
    // this one component.
    MonoClassField* field = mono_class_get_field_from_name(recorder, "s_NextTag");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), recorder), field,
                                mono_string_new(mono_domain_get(), "early"));
    AddScript(gameObject, "EarlyRecorder");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), recorder), field, nullptr);
    Frames(2);
    const std::string events = Events();
    // The comma-joined text also demands that the two calls are neighbours. A search is used
    // because the log holds other events as well.
    EXPECT_NE(events.find("early.Update,late.Update"), std::string::npos) << events;
    EXPECT_NE(events.find("early.LateUpdate,late.LateUpdate"), std::string::npos) << events;
}

TEST_F(ScriptOrder, AMessageMethodWithTheWrongSignatureIsReportedOnceAndNeverCalled)
{
    GameObject& gameObject = NewGameObject("wrong");
    // Capturing starts before the script is added, because the error is expected at that point and
    // not in the first frame.
    LogCapture capture;
    AddScript(gameObject, "WrongUpdateSignature");
    EXPECT_TRUE(capture.ExactlyOneError("Script error: Update() can not take parameters."));
    Frames(2);
    // Two frames give two LateUpdate events and no Update: the bad method is skipped while the
    // component's other messages still arrive.
    EXPECT_EQ(Events(), "LateUpdate,LateUpdate");
    // Counted after the frames, so a message repeated on every frame would be caught here.
    EXPECT_EQ(capture.Count(), 1u);
}

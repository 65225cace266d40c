/*
 * Runs C# behaviours in a small scene, with time moved by hand and the effects read back as text.
 * SetUp registers the two managers before any frame runs; a test then adds objects and scripts,
 * steps frames and drains the managed event log. Game objects and scripts are remembered by
 * instance ID instead of pointer, so TearDown can look each one up and skip those the test has
 * already destroyed.
 */
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/TestSupport/ManagedTestRegistration.h"

#include <map>

namespace
{
void LifeCycleNative_DestroyGameObjectOf(MonoObject* behaviour)
{
    MonoBehaviour* target = dynamic_pptr_cast<MonoBehaviour>(ScriptingWrapperToObject(behaviour));
    // The whole game object goes, not just the calling component; a behaviour that has no game
    // object is ignored.
    if (target && target->GetGameObject())
        DestroyObjectHighLevel(target->GetGameObject());
}

}

void RegisterLifeCycleTestInternalCalls()
{
    mono_add_internal_call("MirelTests.LifeCycleNative::DestroyGameObjectOf",
                           reinterpret_cast<const void*>(&LifeCycleNative_DestroyGameObjectOf));
}


void ScriptSceneFixture::SetUp()
{
    m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    m_Calls = static_cast<DelayedCallManager*>(
        Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kTimeManager, m_Time);
    SetGameManager(kDelayedCallManager, m_Calls);
    // The first frame after a reset keeps time still and the next one moves by a fixed small
    // step; let both pass so that every frame of the test moves the game clock by its seconds.
    Frames(2);
    // Drains the log so that the first call in a test returns only what the test caused.
    Events();
}

void ScriptSceneFixture::TearDown()
{
    // Game objects go first, while their scripts and both managers still exist, since destroying
    // them can still run script code.
    for (int instanceID : m_GameObjects)
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(instanceID)))
            DestroyObjectHighLevel(gameObject);
    m_GameObjects.clear();
    // Scripts live with the test, so that no script object outlives it.
    for (const auto& entry : m_Scripts)
        if (Object* script = FindObjectInIDMap(entry.second))
            DestroySingleObject(script);
    m_Scripts.clear();
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    // Discards events recorded during the destruction above, which would otherwise turn up in a
    // later test.
    Events();
}

GameObject& ScriptSceneFixture::NewGameObject(const char* name, bool active)
{
    GameObject& gameObject = CreateGameObjectWithTransform(name);
    m_GameObjects.push_back(gameObject.GetInstanceID());
    // The ID is already stored, so an inactive object is cleaned up too. Scripts added afterwards
    // join an object that is already inactive.
    if (!active)
        gameObject.Deactivate(kDefaultDeactivate);
    return gameObject;
}

MonoScript* ScriptSceneFixture::ScriptFor(const char* className)
{
    auto found = m_Scripts.find(className);
    // A stored ID may belong to a script that is gone; the lookup then fails and a new script
    // replaces the entry. A failed creation is not stored, so the next call tries again.
    if (found != m_Scripts.end())
        if (MonoScript* script = dynamic_pptr_cast<MonoScript>(FindObjectInIDMap(found->second)))
            return script;
    MonoScript* script = CreateMonoScriptForClass(TestScriptClass(className));
    if (script)
        m_Scripts[className] = script->GetInstanceID();
    return script;
}

MonoBehaviour* ScriptSceneFixture::AddScript(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponent(gameObject, MonoBehaviour::kClassID, ScriptFor(className), &error);
    // The expectation does not stop the test, so callers can still receive null.
    EXPECT_NE(component, nullptr) << error;
    return dynamic_pptr_cast<MonoBehaviour>(component);
}

MonoBehaviour* ScriptSceneFixture::AddRecorder(GameObject& gameObject, const char* tag)
{
    MonoClass* recorder = TestScriptClass("LifeCycleRecorder");
    MonoClassField* field = mono_class_get_field_from_name(recorder, "s_NextTag");
    MonoString* text = tag ? mono_string_new(mono_domain_get(), tag) : nullptr;
    // The tag travels through a static field, so it must be set before the component is created.
    // It is cleared afterwards so that a recorder added by other means does not inherit it.
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), recorder), field, text);
    MonoBehaviour* behaviour = AddScript(gameObject, "LifeCycleRecorder");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), recorder), field, nullptr);
    return behaviour;
}

void ScriptSceneFixture::Frame(double seconds)
{
    // The clock moves before the loop runs, so the frame sees the new time: Frames(5, 0.1) gives
    // five steps of 0.1, not one of 0.5.
    m_Clock.Advance(seconds);
    PlayerLoop();
}

void ScriptSceneFixture::Frames(int count, double seconds)
{
    for (int i = 0; i < count; ++i)
        Frame(seconds);
}

std::string ScriptSceneFixture::Events()
{
    MonoClass* log = TestScriptClass("EventLog");
    MonoMethod* take = log ? mono_class_get_method_from_name(log, "Take", 0) : nullptr;
    MonoObject* exception = nullptr;
    // Take is static, hence the null instance. An exception becomes a marker text that a
    // comparison with expected events will not match.
    MonoObject* result = take ? mono_runtime_invoke(take, nullptr, nullptr, &exception) : nullptr;
    return exception ? std::string("<exception>") : ScriptingStringToStdString(reinterpret_cast<MonoString*>(result));
}

MonoObject* ScriptSceneFixture::CallScript(MonoBehaviour* behaviour, const char* method, void** arguments)
{
    MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
    // A count of -1 matches the name with any number of parameters, so the caller must pass as
    // many arguments as the method takes.
    MonoMethod* target = instance ? mono_class_get_method_from_name(mono_object_get_class(instance), method, -1) : nullptr;
    EXPECT_NE(target, nullptr) << "no script method " << method;
    if (!target)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, instance, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << DescribeException(exception);
    // A void method also gives null, so null alone does not mean that the call failed.
    return result;
}

void ScriptSceneFixture::Destroy(GameObject& gameObject)
{
    DestroyObjectHighLevel(&gameObject);
}

// main of test_exportgenerated: starts the object model with a time and an input manager, the
// managed runtime with every internal call bound, checks that the engine assembly declares no
// internal call without native side (the start-up check every host makes), then runs the C++
// suites and the C# test classes.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Audio/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingRandom.h"
#include "Platform/Input/TouchTable.h"
#include "Tests/TestSupport/TouchFeeding.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/TemporaryHome.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/ExportGenerated/ScriptingCollision.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/TestSupport/ScopedSlot.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Filters/CollisionMeshData.h"

#include "Tests/TestSupport/ManagedTestRegistration.h"
#include "Tests/TestSupport/ManagedWebServers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
// Hosts the managed binding tests in a native process. Start-up produces the managers and keeps
// them in file-level pointers; small internal calls let C# scripts change or read native state
// through those pointers, so that a test can compare it with what the engine API reports.
// HostCalls joins all host tables, which are then registered with Mono and checked for gaps before
// a test runs. Most of these calls use the pointers without a null test, so the object model must
// start before scripting, and at the end the managed runtime goes before the managers it can
// reach.
MonoManager* s_Manager = nullptr;
TimeManager* s_Time = nullptr;
InputManager* s_Input = nullptr;
ManualClock* s_Clock = nullptr;
BuildSettings* s_Build = nullptr;
PhysicsManager* s_Physics = nullptr;
TemporaryHome* s_Home = nullptr;
// Empty until StartScripting fills it.
std::string s_DataFolder;

// The last entry that reached the log while a managed test watched it.
struct WatchedLog
{
    // Counts every entry since the watch began, while the other fields keep only the latest one.
    // After two messages the count is 2 and the text is that of the second.
    int count = 0;
    int mode = 0;
    int instanceID = 0;
    std::string message;
} s_Log;

void WatchLog(const char* message, std::string&, std::string&, int, std::string&, int*, int mode, int instanceID)
{
    ++s_Log.count;
    s_Log.mode = mode;
    s_Log.instanceID = instanceID;
    // A std::string must not be built from a null pointer, so a missing message is kept as an
    // empty one.
    s_Log.message = message ? message : "";
}

// Internal calls through which the C# tests set the native state they then read back through
// the engine API.
void Native_SetKeyState(int key, bool down) { s_Input->SetKeyState(key, down); }
void Native_EndInputFrame() { s_Input->InputEndFrame(); }
void Native_ResetInput() { s_Input->ResetInputState(); }
void Native_ProcessInput() { s_Input->ProcessInput(); }
void Native_SetMousePosition(float x, float y) { s_Input->SetMousePosition(Vector2f(x, y)); }
float Native_GetCompositionCursorX() { return s_Input->GetCompositionCursorPos().x; }
float Native_GetCompositionCursorY() { return s_Input->GetCompositionCursorPos().y; }
// Puts back a scale of 1 and a fixed step of 0.02 seconds, fifty steps to a second, so that one
// test's values do not leak into the next. The manual clock is not rewound; its reading keeps
// growing over the whole run.
void Native_ResetTime()
{
    s_Time->SetTimeScale(1.0f);
    s_Time->SetFixedDeltaTime(0.02f);
    s_Time->ResetTime();
}
// Moving the clock and updating the time manager are two calls, so a script decides how much time
// passes before an update.
void Native_AdvanceClock(double seconds) { s_Clock->Advance(seconds); }
void Native_UpdateTime() { s_Time->Update(); }
bool Native_StepFixedTime() { return s_Time->StepFixedTime(); }
void Native_SeedRandom(uint32_t seed) { GetScriptingRandom().SetState(ScriptingRandom::StateFromSeed(seed)); }
// Sets the four state words directly, past the expansion that a single seed goes through in
// Native_SeedRandom.
void Native_SetRandomState(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { GetScriptingRandom().SetState({x, y, z, w}); }
uint32_t Native_GetRandomW() { return GetScriptingRandom().GetState().w; }
void Native_WatchLog()
{
    // Cleared before the callback goes in, so an entry that arrives right after the installation
    // is not wiped out.
    s_Log = WatchedLog();
    SetLogPreprocessCallback(&WatchLog);
}
// Only the callback is removed. The record stays, so a script can stop watching first and read
// count, mode and message afterwards.
void Native_UnwatchLog() { SetLogPreprocessCallback(nullptr); }
int Native_WatchedLogCount() { return s_Log.count; }
int Native_WatchedLogMode() { return s_Log.mode; }
int Native_WatchedLogInstanceID() { return s_Log.instanceID; }
MonoString* Native_WatchedLogMessage() { return CreateScriptingStringFromStdString(s_Log.message); }
void Native_SetWrapperInstanceID(MonoObject* wrapper, int instanceID) { ScriptingObjectSetInstanceID(wrapper, instanceID); }
MonoObject* Native_NewGameObject()
{
    // The cast is unchecked and holds because Produce is asked for GameObject's own class ID.
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName("binding test");
    return ObjectToScriptingObject(gameObject);
}
// Fixed steps as the player loop runs them: the fixed behaviours, then the simulation.
void Native_StepPhysics(float dt, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // What a script sets on a body in its fixed update takes part in the simulation that
        // follows; the other way round it would show one step late. The time manager is not
        // advanced here, dt reaches the simulation alone.
        GetFixedBehaviourManager().Update();
        GetPhysicsManager().Simulate(dt);
    }
}

// The managed record of a contact pair (first, second) as the message to one side sees it: the
// contacts have points (i, 0, 0) and kit normals (0, 1, 0); velocity is first minus second.
MonoObject* Native_MakeCollision(MonoObject* first, MonoObject* second, const Vector3f* relativeVelocity,
                                 bool toSecond, int contactCount)
{
    // Filled by hand, so the conversion to a managed record can be tested without a real impact.
    // Either collider may be null, because the unchecked conversion is used.
    Collision collision;
    collision.colliders[0] = ScriptingObjectToObjectOfClass<Collider>(first);
    collision.colliders[1] = ScriptingObjectToObjectOfClass<Collider>(second);
    // The body of a side stays null when that side has no collider.
    for (int i = 0; i < 2; ++i)
        collision.bodies[i] = collision.colliders[i] ? collision.colliders[i]->FindAttachedRigidbody(nullptr) : nullptr;
    // The vector arrives as a pointer and is read at once, so the caller has to pass one.
    collision.relativeVelocity = *relativeVelocity;
    // False addresses the message to the first collider, true to the second. Nothing else is
    // swapped for the second side here: colliders, velocity and normals stay in the order first,
    // second.
    collision.receiverSide = toSecond;
    // A count of 3 gives points at x = 0, 1 and 2; a count of 0 gives a collision without
    // contacts.
    for (int i = 0; i < contactCount; ++i)
        collision.contacts.push_back(ContactPoint{{collision.colliders[0], collision.colliders[1]},
                                                  Vector3f(float(i), 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)});
    return CollisionRecordToScripting(collision);
}

// Reads the spring from the native joint, so a test can see that a drive set by a script has
// really arrived there.
float Native_AngularXDriveSpring(MonoObject* joint)
{
    return ScriptingObjectToObjectOfClassChecked<ConfigurableJoint>(joint)->GetAngularXDrive().positionSpring;
}

void Native_DestroyNative(MonoObject* wrapper)
{
    // A wrapper without a native object behind it is left alone, so destroying twice does no harm.
    if (Object* object = ScriptingWrapperToObject(wrapper))
        DestroyObjectHighLevel(object);
}
// Unlike Native_DestroyNative this leaves the native object alive; only the wrapper loses its
// direct pointer to it.
void Native_ClearCachedPtr(MonoObject* wrapper) { ScriptingObjectSetCachedPtr(wrapper, nullptr); }
// The conversions as a binding uses them: `this` checked, an optional argument unchecked.
int Native_CheckedGameObjectID(MonoObject* wrapper)
{
    // The result is used without a null test: the checked conversion is relied on not to come back
    // with null for a missing object.
    return ScriptingObjectToObjectOfClassChecked<GameObject>(wrapper)->GetInstanceID();
}
int Native_UncheckedComponentID(MonoObject* wrapper)
{
    Component* component = ScriptingObjectToObjectOfClass<Component>(wrapper);
    // Here null is an ordinary answer, and 0 tells the script that there was no component.
    return component ? component->GetInstanceID() : 0;
}
std::string s_Console;
void CaptureConsole(int, const char* format, va_list arguments)
{
    // Output longer than 4095 characters in one call is cut; vsnprintf keeps the last byte for the
    // terminator. Separate calls are joined without a limit.
    char line[4096];
    std::vsnprintf(line, sizeof(line), format, arguments);
    s_Console += line;
}
void Native_WatchConsole()
{
    s_Console.clear();
    SetConsoleOutputCallback(&CaptureConsole);
}
MonoString* Native_UnwatchConsole()
{
    // Capturing stops before the string is made, so the result holds only what was printed during
    // the watch.
    SetConsoleOutputCallback(nullptr);
    return CreateScriptingStringFromStdString(s_Console);
}
// Touches 0..count-1 with finger i at (x + i, y), begun in one input frame and, unless the phase
// is Began, given that phase in the next; the scripts then read that closed frame.
void Native_SetTouches(int count, float x, float y, int phase)
{
    // Two parallel lists, one entry per finger. With count 3, x 10 and y 5 the fingers are at (10,
    // 5), (11, 5) and (12, 5).
    std::vector<float> xs, ys;
    for (int i = 0; i < count; ++i)
    {
        xs.push_back(x + float(i));
        ys.push_back(y);
    }
    FeedTouches(GetTouchTable(), xs, ys, phase);
}
void Native_SetAcceleration(float x, float y, float z)
{
    // Static, so the time keeps rising across calls and across tests: the first sample is stamped
    // 1.016, the second 1.032. Two samples never share a timestamp.
    static double timestamp = 1.0;
    GetTouchTable().PushAccelerationSample(x, y, z, timestamp += 0.016);
}
bool Native_QuitRequested() { return s_Input->ShouldQuit(); }
MonoString* Native_HomeFolder() { return CreateScriptingStringFromStdString(s_Home->Path()); }
int Native_ComponentGameObjectID(MonoObject* wrapper)
{
    return ScriptingComponentToGameObjectChecked(wrapper)->GetInstanceID();
}
int Native_RunMainThreadReleases() { return int(RunQueuedMainThreadReleases()); }
int Native_QueuedMainThreadReleases() { return int(GetQueuedMainThreadReleaseCount()); }
int Native_LiveWebRequests() { return WWW::GetLiveCount(); }

// The single source for both the registration and the list of names given to the start-up check,
// so the two cannot drift apart. A new host call needs its entry here or in one of the tables
// joined below.
const std::vector<InternalCallEntry>& HostCalls()
{
    // Mono finds a call by its text, namespace, class and method, and the cast to a plain pointer
    // drops the C++ signature. A name or parameter list that differs from the C# declaration
    // therefore goes unnoticed by the compiler.
    static const std::vector<InternalCallEntry> calls = {
        {"MirelTests.Native::SetKeyState", reinterpret_cast<const void*>(&Native_SetKeyState)},
        {"MirelTests.Native::EndInputFrame", reinterpret_cast<const void*>(&Native_EndInputFrame)},
        {"MirelTests.Native::ResetInput", reinterpret_cast<const void*>(&Native_ResetInput)},
        {"MirelTests.Native::ProcessInput", reinterpret_cast<const void*>(&Native_ProcessInput)},
        {"MirelTests.Native::SetMousePosition", reinterpret_cast<const void*>(&Native_SetMousePosition)},
        {"MirelTests.Native::GetCompositionCursorX", reinterpret_cast<const void*>(&Native_GetCompositionCursorX)},
        {"MirelTests.Native::GetCompositionCursorY", reinterpret_cast<const void*>(&Native_GetCompositionCursorY)},
        {"MirelTests.Native::ResetTime", reinterpret_cast<const void*>(&Native_ResetTime)},
        {"MirelTests.Native::AdvanceClock", reinterpret_cast<const void*>(&Native_AdvanceClock)},
        {"MirelTests.Native::UpdateTime", reinterpret_cast<const void*>(&Native_UpdateTime)},
        {"MirelTests.Native::StepFixedTime", reinterpret_cast<const void*>(&Native_StepFixedTime)},
        {"MirelTests.Native::SeedRandom", reinterpret_cast<const void*>(&Native_SeedRandom)},
        {"MirelTests.Native::SetRandomState", reinterpret_cast<const void*>(&Native_SetRandomState)},
        {"MirelTests.Native::GetRandomW", reinterpret_cast<const void*>(&Native_GetRandomW)},
        {"MirelTests.Native::WatchLog", reinterpret_cast<const void*>(&Native_WatchLog)},
        {"MirelTests.Native::UnwatchLog", reinterpret_cast<const void*>(&Native_UnwatchLog)},
        {"MirelTests.Native::WatchedLogCount", reinterpret_cast<const void*>(&Native_WatchedLogCount)},
        {"MirelTests.Native::WatchedLogMode", reinterpret_cast<const void*>(&Native_WatchedLogMode)},
        {"MirelTests.Native::WatchedLogInstanceID", reinterpret_cast<const void*>(&Native_WatchedLogInstanceID)},
        {"MirelTests.Native::WatchedLogMessage", reinterpret_cast<const void*>(&Native_WatchedLogMessage)},
        {"MirelTests.Native::SetWrapperInstanceID", reinterpret_cast<const void*>(&Native_SetWrapperInstanceID)},
        {"MirelTests.Native::WatchConsole", reinterpret_cast<const void*>(&Native_WatchConsole)},
        {"MirelTests.Native::UnwatchConsole", reinterpret_cast<const void*>(&Native_UnwatchConsole)},
        {"MirelTests.Native::SetTouches", reinterpret_cast<const void*>(&Native_SetTouches)},
        {"MirelTests.Native::SetAcceleration", reinterpret_cast<const void*>(&Native_SetAcceleration)},
        {"MirelTests.Native::QuitRequested", reinterpret_cast<const void*>(&Native_QuitRequested)},
        {"MirelTests.Native::HomeFolder", reinterpret_cast<const void*>(&Native_HomeFolder)},
        {"MirelTests.Native::NewGameObject", reinterpret_cast<const void*>(&Native_NewGameObject)},
        {"MirelTests.Native::DestroyNative", reinterpret_cast<const void*>(&Native_DestroyNative)},
        {"MirelTests.Native::ClearCachedPtr", reinterpret_cast<const void*>(&Native_ClearCachedPtr)},
        {"MirelTests.Native::StepPhysics", reinterpret_cast<const void*>(&Native_StepPhysics)},
        {"MirelTests.Native::MakeCollision", reinterpret_cast<const void*>(&Native_MakeCollision)},
        {"MirelTests.Native::AngularXDriveSpring", reinterpret_cast<const void*>(&Native_AngularXDriveSpring)},
        {"MirelTests.Native::CheckedGameObjectID", reinterpret_cast<const void*>(&Native_CheckedGameObjectID)},
        {"MirelTests.Native::UncheckedComponentID", reinterpret_cast<const void*>(&Native_UncheckedComponentID)},
        {"MirelTests.Native::ComponentGameObjectID", reinterpret_cast<const void*>(&Native_ComponentGameObjectID)},
        {"MirelTests.Native::RunMainThreadReleases", reinterpret_cast<const void*>(&Native_RunMainThreadReleases)},
        {"MirelTests.Native::LiveWebRequests", reinterpret_cast<const void*>(&Native_LiveWebRequests)},
        {"MirelTests.Native::QueuedMainThreadReleases", reinterpret_cast<const void*>(&Native_QueuedMainThreadReleases)},
    };
    // Joined once, on the first call, and kept for the life of the process, so callers may hold on
    // to the reference.
    static const std::vector<InternalCallEntry> all = [] {
        std::vector<InternalCallEntry> list = calls;
        const std::vector<InternalCallEntry>& rendering = RenderingHostCalls();
        list.insert(list.end(), rendering.begin(), rendering.end());
        const std::vector<InternalCallEntry>& gui = GUIHostCalls();
        list.insert(list.end(), gui.begin(), gui.end());
        const std::vector<InternalCallEntry>& animation = AnimationHostCalls();
        list.insert(list.end(), animation.begin(), animation.end());
        // A local copy that ends with this lambda. The entries are copied on into the list, but a
        // name is passed to Mono as a C string, so its characters must live longer than this
        // vector.
        const std::vector<InternalCallEntry> web = ManagedWebServers::WebServerCalls("MirelTests.WebServerNative");
        list.insert(list.end(), web.begin(), web.end());
        return list;
    }();
    return all;
}

// Given to the runtime start-up as a callback, so the binding takes place at the point where that
// start-up asks for it. The engine's own calls come first, then the host's.
void RegisterHostInternalCalls()
{
    RegisterInternalCalls();
    for (const InternalCallEntry& call : HostCalls())
        mono_add_internal_call(call.name, call.function);
}

void StartHostObjectModel()
{
    // Comes first, since the Produce calls below need the classes it registers.
    StartObjectModel();
    // In place before the time manager is produced. It starts at 100 seconds and moves only when a
    // test advances it, which keeps the results independent of the machine's speed.
    s_Clock = new ManualClock(100.0);
    s_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    s_Input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // No project settings are loaded in this host, so the default axes are made explicitly.
    s_Input->MakeDefaultAxes();
    SetGameManager(kTimeManager, s_Time);
    SetGameManager(kInputManager, s_Input);
    s_Build = static_cast<BuildSettings*>(Object::Produce(BuildSettings::kClassID, 0, kMemManager, kCreateObjectDefault));
    // Fixed values for the scripts to read back: three levels, with indices 0 to 2, and a version
    // text.
    s_Build->levels = {"Scenes/Menu.scene", "Scenes/Level1.scene", "Scenes/Level2.scene"};
    s_Build->m_Version = "2.1.3";
    // Called once the fields are filled, in the order an object read from a file would go through.
    s_Build->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetGameManager(kBuildSettings, s_Build);
    // The audio kit on its silent output, driven only by the tests.
    AudioKit::SetDriverCountOverride(0);
    // Both audio settings come before the audio manager is produced and awakened, so its start-up
    // already finds them.
    AudioKit::SetStepLockedNoSound(true);
    Object* audio = Object::Produce(AudioManager::kClassID, 0, kMemManager, kCreateObjectDefault);
    SetGameManager(kAudioManager, audio);
    // The manager is in its slot before it wakes, so code reached from here can find it there.
    audio->AwakeFromLoad(kDefaultAwakeFromLoad);
    s_Physics = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kPhysicsManager, s_Physics);
}

// Needs the object model to be running. The two slots are static so that their functions stay
// installed after the return; as plain locals they would end with this function, before a test has
// run.
bool StartScripting()
{
    s_DataFolder = MIREL_BINDINGS_DATA_DIR;
    // Collision messages hand the scripts a managed Collision, as in the program.
    static ScopedSlot collisions(&GetCollisionToScripting, &SetCollisionToScripting, &CollisionToScripting);
    // Mesh colliders cook their meshes with the physics module's kit, as in the program.
    static ScopedSlot cooking(&GetCollisionMeshSDKFunction, &SetCollisionMeshSDKFunction, &GetPhysicsSDK);
    s_Manager = StartManagedTestRuntime(s_DataFolder, &RegisterHostInternalCalls, "MirelBindingTests.dll");
    // False makes main report the failure and leave with 1.
    return s_Manager != nullptr;
}
}

MonoImage* BindingTestsImage()
{
    // The tests' assembly stands at position 2 in the manager's list and the engine's at 0. If the
    // order of loading changes, both getters must follow.
    return s_Manager->GetImage(2);
}

MonoImage* EngineImage()
{
    return s_Manager->GetImage(0);
}

const std::string& BindingsDataFolder()
{
    return s_DataFolder;
}

// Valid from StartHostObjectModel until main destroys the manager after the test run; the same
// holds for HostInputManager.
TimeManager& HostTimeManager()
{
    return *s_Time;
}

InputManager& HostInputManager()
{
    return *s_Input;
}

// Moves the same clock as the C# side's AdvanceClock, so time that a C++ suite lets pass is seen
// by the scripts as well.
void AdvanceHostClock(double seconds)
{
    s_Clock->Advance(seconds);
}

const std::vector<std::string>& HostInternalCallNames()
{
    // Derived from the table instead of being written out again. The start-up check takes these
    // names along when it goes through the test assembly.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const InternalCallEntry& call : HostCalls())
            list.push_back(call.name);
        return list;
    }();
    return names;
}

// Returns the exception, not the method's value. Null means that nothing was thrown, or that the
// class or method was not found; in the second case result is left untouched, so a caller that
// must tell the two apart can set it beforehand.
MonoObject* InvokeTestMethod(const char* className, const char* methodName, void** arguments, MonoObject** result)
{
    MonoClass* klass = mono_class_from_name(BindingTestsImage(), "MirelTests", className);
    // A parameter count of -1 matches any number of parameters, so an overloaded name does not say
    // which overload is run.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
        return nullptr;
    MonoObject* exception = nullptr;
    // Invoked without an instance, so the method has to be static. Because a place for the
    // exception is given, Mono stores it there and returns to the caller.
    MonoObject* value = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (result)
        *result = value;
    return exception;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every folder the bindings create lies below a fresh temporary home.
    s_Home = new TemporaryHome();
    // Textures and materials that scripts make talk to a device; this one only records.
    ScopedRecordingGfxDevice* device = new ScopedRecordingGfxDevice();
    // Runs with the temporary home and the recording device already in place, and before
    // scripting, whose host calls depend on the managers made here.
    StartHostObjectModel();
    if (!StartScripting())
    {
        std::fprintf(stderr, "the managed runtime or the binding tests did not start\n");
        return 1;
    }
    // An engine assembly with an internal call that nothing binds must not start.
    if (!VerifyInternalCallsBound(EngineImage()) || !VerifyInternalCallsBound(BindingTestsImage(), HostInternalCallNames()))
    {
        std::fprintf(stderr, "internal calls without native side; see the log above\n");
        return 1;
    }
    StartHostGUI();
    // The C# tests must be known before RUN_ALL_TESTS, which runs what is registered by then.
    RegisterManagedTests(BindingTestsImage());
    // Kept until the end, so the teardown runs after failed tests too and the process still exits
    // with their result.
    const int result = RUN_ALL_TESTS();
    StopHostGUI();
    // The slot is emptied before the manager is deleted, so nothing can look up a dead manager
    // while it is torn down.
    SetMonoManager(nullptr);
    delete s_Manager;
    // Follows the deletion, since the manager's own cleanup may still need the runtime.
    CleanupMono();
    // The same rule for the native managers: first out of the slot, then destroyed.
    SetGameManager(kInputManager, nullptr);
    SetGameManager(kTimeManager, nullptr);
    DestroySingleObject(s_Input);
    DestroySingleObject(s_Time);
    SetGameManager(kBuildSettings, nullptr);
    DestroySingleObject(s_Build);
    SetGameManager(kPhysicsManager, nullptr);
    DestroySingleObject(s_Physics);
    // Outlives the time manager destroyed above. The device and the home follow in the reverse of
    // the order in which they were made.
    delete s_Clock;
    delete device;
    delete s_Home;
    return result;
}

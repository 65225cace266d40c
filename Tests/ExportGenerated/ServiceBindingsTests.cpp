// Engine-host tests of the service bindings that need native set-up around the script: the
// preference file store (round trip, restart, a failed write), level loads from the built test
// levels, the screenshot request, the device profile's system facts and resource lookups. The
// script half of each test is a probe in Tests/Managed/Bindings/ServiceProbes.cs.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/FilePlayerPrefsStore.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/PlayerLevels.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Utilities/PlatformFolders.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"
#include "Tests/TestSupport/UniqueTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The managed exception's message, or "" when the probe returned normally.
std::string Describe(MonoObject* exception)
{
    if (!exception)
        return std::string();
    // mono_object_to_string runs the exception's own ToString, which can throw as well. That
    // second exception arrives in nested, and the text is then not used.
    MonoObject* nested = nullptr;
    MonoString* text = mono_object_to_string(exception, &nested);
    return nested ? std::string("an exception that cannot be described") : ScriptingStringToStdString(text);
}

// Runs a probe method and fails the test with the script's assertion text when it throws.
void RunProbe(const char* className, const char* methodName, void** arguments = nullptr)
{
    MonoObject* exception = InvokeTestMethod(className, methodName, arguments);
    // The streamed text is evaluated only when the expectation fails, so a passing probe never
    // reaches Describe.
    EXPECT_EQ(nullptr, exception) << className << "." << methodName << ": " << Describe(exception);
}

// Runs a probe method and hands back its return object. An exception is recorded as a test failure
// and gives null, so callers must cope with null.
MonoObject* ProbeResult(const char* className, const char* methodName, void** arguments = nullptr)
{
    MonoObject* result = nullptr;
    MonoObject* exception = InvokeTestMethod(className, methodName, arguments, &result);
    EXPECT_EQ(nullptr, exception) << className << "." << methodName << ": " << Describe(exception);
    return exception ? nullptr : result;
}

// Reads a value type out of its box. T must have the layout of the method's return type, as
// nothing checks it here. A null result gives T(), for example 0 or false, after ProbeResult has
// recorded any exception.
template<class T>
T UnboxedProbeResult(const char* className, const char* methodName, void** arguments = nullptr)
{
    MonoObject* boxed = ProbeResult(className, methodName, arguments);
    return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
}

// For methods that return a string: the cast to MonoString is unchecked.
std::string StringProbeResult(const char* className, const char* methodName)
{
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(ProbeResult(className, methodName)));
}

// A file store installed behind PlayerPrefs for the test, at a path of its own.
class FilePrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test gets a folder of its own, so files left by another run cannot pass for saved
        // preferences.
        m_Folder = UniqueTempPath("prefs");
        std::filesystem::create_directories(m_Folder);
        m_Path = m_Folder + "/prefs.xml";
    }
    void TearDown() override
    {
        // PlayerPrefs was given a raw pointer, so it has to let go of the store before the store
        // is deleted.
        PlayerPrefs::SetStore(nullptr);
        m_Store.reset();
        std::error_code ignored;
        // The error_code overload reports trouble through its argument where the other would
        // throw, so a folder that is already gone does not disturb the tear-down.
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // A new store reading the file, as the shell makes one at start.
    void OpenStore(const std::string& path)
    {
        // Detached first for the same reason as in TearDown: the reset below deletes the store
        // PlayerPrefs may still point to.
        PlayerPrefs::SetStore(nullptr);
        m_Store.reset(new FilePlayerPrefsStore(path));
        PlayerPrefs::SetStore(m_Store.get());
    }

    std::string m_Folder, m_Path;
    // Owns the store. PlayerPrefs borrows it between OpenStore and TearDown.
    std::unique_ptr<FilePlayerPrefsStore> m_Store;
};

TEST_F(FilePrefsTest, ValuesSavedByScriptsSurviveARestartOfTheStore)
{
    OpenStore(m_Path);
    RunProbe("PrefsProbe", "WriteEveryKind");
    ASSERT_TRUE(std::filesystem::exists(m_Path)) << "Save writes the file now";

    // A fresh store holds nothing from the previous object, so what the next probe reads must have
    // come from the file.
    OpenStore(m_Path);
    RunProbe("PrefsProbe", "ReadEveryKind");
    int stored = 0;
    EXPECT_TRUE(m_Store->GetInt("probe_count", stored)) << "kept under the rewritten key";
    EXPECT_EQ(-42, stored);

    RunProbe("PrefsProbe", "DeleteEverythingAndSave");
    // Opened again so that the check covers the file and not just the emptied store in memory.
    OpenStore(m_Path);
    RunProbe("PrefsProbe", "AssertEmpty");
}

TEST_F(FilePrefsTest, AFailedWriteIsLoggedOnceAndTheValueKept)
{
    // The store's folder would have to be made where a file stands.
    const std::string blocker = m_Folder + "/not-a-folder";
    std::FILE* file = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    // The path runs through a regular file, so no directory can be created there and the write has
    // to fail, whatever rights the test runs with.
    OpenStore(blocker + "/prefs.xml");

    LogCapture log;
    RunProbe("PrefsProbe", "SaveThatFails");
    // The capture begins after the store is opened, so the one expected error belongs to what the
    // probe does.
    EXPECT_TRUE(log.ExactlyOneError("FilePlayerPrefsStore::Save"));
    EXPECT_FALSE(std::filesystem::exists(blocker + "/prefs.xml"));
}

// The built test levels (TestData/BindingLevels: "level0" and "level1", levels 1 and 2 of the
// host's build settings) read through a persistent manager of the test's own.
class LevelBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path levels = std::filesystem::path(BindingsDataFolder()).parent_path() / "BindingLevels";
        ASSERT_TRUE(std::filesystem::exists(levels / "level0"))
            << levels << " is missing: build the data target before running the tests";
        char previous[4096];
        ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
        m_PreviousFolder = previous;
        // The test runs inside the level folder so that files named without a folder, such as
        // level0, are found there. The working directory belongs to the whole process, so TearDown
        // must put it back.
        ASSERT_EQ(0, chdir(levels.c_str()));
        m_Manager.reset(new PathNamePersistentManager());
        // Starts from level 0, so that a later answer of 1 or 2 can only come from a load made by
        // the test.
        ResetPlayerLevelState(0);
    }
    // Runs even when SetUp stopped at a failed assertion. The order matters: the script lets go of
    // its references, the preload manager goes, then the level objects, and last the persistent
    // manager the levels were read through.
    void TearDown() override
    {
        RunProbe("LevelProbe", "Forget");
        DestroyPreloadManager();
        for (const char* name : {"First Level Root", "Second Level Root"})
            for (GameObject* gameObject : GameObjectsNamed(name))
                DestroyObjectHighLevel(gameObject, true);
        m_Manager.reset();
        // Empty when SetUp failed before it noted the folder, in which case the working directory
        // was not changed.
        if (!m_PreviousFolder.empty())
        {
            EXPECT_EQ(0, chdir(m_PreviousFolder.c_str()));
        }
    }
    // Finds live game objects by exact name. The matches are collected into a list of their own,
    // so TearDown can destroy them while walking it.
    static std::vector<GameObject*> GameObjectsNamed(const std::string& name)
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(GameObject::GetClassIDStatic(), objects);
        std::vector<GameObject*> found;
        // The search was limited to GameObject and classes derived from it, which is what makes
        // the static_cast below valid.
        for (Object* object : objects)
            if (name == object->GetName())
                found.push_back(static_cast<GameObject*>(object));
        return found;
    }
    bool ProbeIsDone() { return UnboxedProbeResult<bool>("LevelProbe", "IsDone"); }
    float ProbeProgress() { return UnboxedProbeResult<float>("LevelProbe", "Progress"); }

    std::string m_PreviousFolder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    // Single loads switch levels as the program's do, keeping the objects marked to survive.
    ScopedSlot m_Integrate{&GetIntegrateLoadedLevelFunction, &SetIntegrateLoadedLevelFunction, &IntegrateLoadedLevel};
};

TEST_F(LevelBindingTest, AsyncLoadByIndexReportsProgressUntilTheLevelIsSwitchedIn)
{
    int index = 1;
    // Value arguments are passed by address, while strings further down are passed as the object
    // pointer itself.
    void* arguments[] = {&index};
    RunProbe("LevelProbe", "StartAsyncByIndex", arguments);
    // Activation is held before the loading queue is first stepped here, so the level cannot be
    // switched in before the test has looked.
    RunProbe("LevelProbe", "HoldActivation");

    // Held back, the load reads its objects and waits at nine tenths without switching. The
    // loading thread runs at its own pace: frames are stepped until it got there (bounded).
    PreloadManager& preload = GetPreloadManager();
    // The bound gives the loading thread at least ten seconds: 10000 frames with a sleep of one
    // millisecond. If it runs out, the expectations after the loop fail and the test does not
    // hang.
    for (int frame = 0; frame < 10000 && ProbeProgress() < 0.9f; ++frame)
    {
        preload.UpdatePreloading();
        usleep(1000);
    }
    // More frames after nine tenths was reached show that the load stays there while it is held,
    // and does not merely pass through.
    for (int frame = 0; frame < 5; ++frame)
        preload.UpdatePreloading();
    EXPECT_NEAR(0.9f, ProbeProgress(), 1e-6f);
    EXPECT_FALSE(ProbeIsDone());
    EXPECT_TRUE(GameObjectsNamed("First Level Root").empty());

    RunProbe("LevelProbe", "AllowActivation");
    for (int frame = 0; frame < 10000 && !ProbeIsDone(); ++frame)
    {
        preload.UpdatePreloading();
        usleep(1000);
    }
    EXPECT_TRUE(ProbeIsDone());
    EXPECT_FLOAT_EQ(1.0f, ProbeProgress());
    EXPECT_EQ(1u, GameObjectsNamed("First Level Root").size());
    // The loaded level is the build index that was asked for, and its name comes from the build
    // settings: index 1 is Level1 although its file is called level0.
    EXPECT_EQ(1, UnboxedProbeResult<int>("LevelProbe", "LoadedLevel"));
    EXPECT_EQ("Level1", StringProbeResult("LevelProbe", "LoadedLevelName"));
    // The loading thread may still hold its mutex for a moment after the operation is done; it
    // lets go without another main-thread step.
    bool loading = true;
    // Waits up to about five seconds without stepping the queue, so the flag has to clear through
    // the loading thread alone.
    for (int wait = 0; wait < 5000 && loading; ++wait)
    {
        loading = UnboxedProbeResult<bool>("LevelProbe", "IsLoadingLevel");
        if (loading)
            usleep(1000);
    }
    EXPECT_FALSE(loading);
}

TEST_F(LevelBindingTest, ACoroutineYieldingALevelLoadResumesWhenTheLoadIsDone)
{
    int index = 1;
    void* arguments[] = {&index};
    RunProbe("WaiterProbe", "StartWaitingForLevel", arguments);
    // Only the loading queue is stepped here, no delayed calls: the operation itself resumes it.
    PreloadManager& preload = GetPreloadManager();
    // State 2 is what the coroutine reports once it has resumed. The loop gives up after 10000
    // frames and leaves the failure to the expectation below.
    for (int frame = 0; frame < 10000 && UnboxedProbeResult<int>("WaiterProbe", "State") != 2; ++frame)
    {
        preload.UpdatePreloading();
        usleep(1000);
    }
    EXPECT_EQ(2, UnboxedProbeResult<int>("WaiterProbe", "State"));
    // The probe notes the loaded level at the moment it resumes. A coroutine woken before the
    // switch would have noted 0, the level set in SetUp.
    EXPECT_EQ(1, UnboxedProbeResult<int>("WaiterProbe", "LevelAtResume")) << "it resumes with the level switched in";
    EXPECT_EQ(1u, GameObjectsNamed("First Level Root").size());
}

TEST_F(LevelBindingTest, LoadByNameFinishesWithinTheNextFrameAndReplacesTheScene)
{
    int index = 1;
    void* arguments[] = {&index};
    RunProbe("LevelProbe", "StartAsyncByIndex", arguments);
    // Finishes the first load completely, so that the load by name has a scene to replace.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    ASSERT_EQ(1u, GameObjectsNamed("First Level Root").size());

    MonoString* name = CreateScriptingString("level2");
    void* nameArgument[] = {name};
    RunProbe("LevelProbe", "LoadByName", nameArgument);
    // One step has to be enough for a load that is not asynchronous, so there is no waiting loop
    // here.
    GetPreloadManager().UpdatePreloadingSingleStep();
    EXPECT_EQ(1u, GameObjectsNamed("Second Level Root").size()) << "names are matched in any case";
    EXPECT_TRUE(GameObjectsNamed("First Level Root").empty()) << "a single load replaces the scene";
    EXPECT_EQ(2, UnboxedProbeResult<int>("LevelProbe", "LoadedLevel"));
    // The name reported back has the spelling of the build settings, Level2, and not the level2
    // that was passed in.
    EXPECT_EQ("Level2", StringProbeResult("LevelProbe", "LoadedLevelName"));
}

TEST_F(LevelBindingTest, ObjectsMarkedByScriptsSurviveASingleLoad)
{
    RunProbe("LevelProbe", "MarkOneOfTwoToSurvive");
    MonoString* name = CreateScriptingString("Level1");
    void* nameArgument[] = {name};
    RunProbe("LevelProbe", "LoadByName", nameArgument);
    GetPreloadManager().UpdatePreloadingSingleStep();
    // Stops here if the level did not arrive, because the probe's check of the survivors would
    // mean nothing without a switch.
    ASSERT_EQ(1u, GameObjectsNamed("First Level Root").size());
    RunProbe("LevelProbe", "OnlyTheMarkedObjectSurvived");
}

TEST_F(LevelBindingTest, AdditiveLoadByNameKeepsTheSceneAndTheLoadedLevel)
{
    int index = 1;
    void* arguments[] = {&index};
    RunProbe("LevelProbe", "StartAsyncByIndex", arguments);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    MonoString* name = CreateScriptingString("Level2");
    void* nameArgument[] = {name};
    RunProbe("LevelProbe", "StartAdditiveAsyncByName", nameArgument);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(ProbeIsDone());
    EXPECT_EQ(1u, GameObjectsNamed("First Level Root").size());
    EXPECT_EQ(1u, GameObjectsNamed("Second Level Root").size());
    // Both roots exist now, yet the loaded level stays 1: an additive load brings in objects
    // without becoming the current level.
    EXPECT_EQ(1, UnboxedProbeResult<int>("LevelProbe", "LoadedLevel"));
}

TEST(ScreenshotBinding, RequestsAreQueuedBelowTheDocumentsFolderWithTheFactorClamped)
{
    struct Case
    {
        const char* name;
        int superSize;
        const char* expectedPath; // below Documents; null: refused
        int expectedSuperSize;
    };
    // A leading slash is dropped, so the path stays below Documents, and a factor of 40 is cut to
    // 16. A path that climbs out is refused even when it starts in a subfolder:
    // shots/../../escape.png goes down one level and up two.
    const Case cases[] = {
        {"shot.png", 0, "shot.png", 0},
        {"shots/big.png", 3, "shots/big.png", 3},
        {"/absolute.png", 40, "absolute.png", 16},
        {"../escape.png", 1, nullptr, 0},
        {"shots/../../escape.png", 1, nullptr, 0},
    };
    const std::string documents = GetDocumentsDirectory();
    ASSERT_FALSE(documents.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each row, so the counts below do not include the errors of earlier
        // rows.
        LogCapture log;
        MonoString* name = CreateScriptingString(c.name);
        int superSize = c.superSize;
        void* arguments[] = {name, &superSize};
        RunProbe("ScreenshotProbe", "Capture", arguments);
        if (c.expectedPath)
        {
            EXPECT_TRUE(IsScreenshotPending());
            EXPECT_EQ(documents + "/" + c.expectedPath, GetPendingScreenshotPath());
            EXPECT_EQ(c.expectedSuperSize, GetScreenshotSuperSize());
            // Checked before the capture call further down, which logs an error of its own.
            EXPECT_TRUE(log.NothingLogged());
        }
        else
        {
            EXPECT_FALSE(IsScreenshotPending());
            // The error must mention the refused name, and nothing may be left pending for the
            // next present.
            EXPECT_TRUE(log.ExactlyOneError(c.name));
        }
        // No graphics device here: the present logs the failed capture and clears the request.
        CaptureScreenshotNow();
        EXPECT_FALSE(IsScreenshotPending());
    }

    MonoString* name = CreateScriptingString("plain.png");
    void* arguments[] = {name};
    RunProbe("ScreenshotProbe", "CaptureDefault", arguments);
    EXPECT_TRUE(IsScreenshotPending());
    EXPECT_EQ(0, GetScreenshotSuperSize()) << "the short form asks for no super-size";
    // Takes up the error that the capture below logs without a graphics device. The capture is
    // still needed, since it clears the request for the tests that follow.
    LogCapture silence;
    CaptureScreenshotNow();
}

TEST(SystemInfoBinding, TextsComeFromTheDeviceProfile)
{
    const DeviceProfile& profile = GetDeviceProfile();
    // The expected text is built from the same profile the binding reads, so the test holds on any
    // machine. The last expectation makes sure that two empty model names do not count as a match.
    EXPECT_EQ(profile.systemName + " " + profile.systemVersion, StringProbeResult("SystemInfoProbe", "OperatingSystem"));
    EXPECT_EQ(profile.machineModel, StringProbeResult("SystemInfoProbe", "DeviceModel"));
    EXPECT_FALSE(profile.machineModel.empty());
}

TEST(LayerMaskBinding, NameToLayerAnswersFromTheTagManagersLayers)
{
    // Layers are shared by the whole process. Resetting before and after keeps names from other
    // tests out of this one, and Passenger out of theirs.
    ResetTagsAndLayersToDefaults();
    RegisterLayer(13, "Passenger");
    RunProbe("LayerProbe", "NamesGiveTheirNumbers");
    ResetTagsAndLayersToDefaults();
}

TEST(ResourcesBinding, LoadFindsTheObjectAtThePathOrItsComponentOfTheType)
{
    // The class list may still register a stand-in under the manager's class ID: produce the
    // real class for this test.
    RTTI* record = Object::ClassIDToRTTI(ResourceManager::GetClassIDStatic());
    ASSERT_NE(nullptr, record);
    // The class record is shared, so the registered factory is saved here and put back right after
    // the one Produce call, before any assertion can leave the test.
    ObjectFactoryFunction* registeredFactory = record->factory;
    record->factory = &ProduceObjectOfClass<ResourceManager>;
    ResourceManager* resources = static_cast<ResourceManager*>(
        Object::Produce(ResourceManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    record->factory = registeredFactory;
    // The static_cast above checks nothing. The dynamic_cast confirms that the swapped factory
    // really produced a ResourceManager before it is used as one.
    ASSERT_NE(nullptr, dynamic_cast<ResourceManager*>(static_cast<Object*>(resources)));
    SetGameManager(kResourceManager, resources);
    GameObject* crate =
        static_cast<GameObject*>(Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    crate->Reset();
    crate->SetName("Crate");
    Component* transform = AddComponent(*crate, Transform::GetClassIDStatic());
    ASSERT_NE(nullptr, transform);
    resources->AddResource("props/crate", PPtr<Object>(crate));

    // The probe is handed instance IDs, so it can compare what the lookups return by identity and
    // not by name.
    int gameObjectID = crate->GetInstanceID();
    int transformID = transform->GetInstanceID();
    void* arguments[] = {&gameObjectID, &transformID};
    RunProbe("ResourcesProbe", "FindsTheObjectAndItsComponent", arguments);

    // The manager is taken out of its slot before it is destroyed, so the slot does not keep
    // pointing to a deleted object.
    SetGameManager(kResourceManager, nullptr);
    DestroyObjectHighLevel(crate, true);
    DestroySingleObject(resources);
}

// Scripted assets of the test class MirelTests.ProbeAsset, which gets a run-time script here.
class ScriptableObjectBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object* probe = Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        // Whether the host makes real script components is found out by producing one. The answer
        // is kept in a flag because the object is destroyed before the assertion.
        const bool real = dynamic_cast<MonoBehaviour*>(probe) != nullptr;
        if (probe)
            DestroySingleObject(probe);
        ASSERT_TRUE(real) << "the host produces stand-ins for script components";
        MonoClass* klass = mono_class_from_name(BindingTestsImage(), "MirelTests", "ProbeAsset");
        ASSERT_NE(nullptr, klass);
        MonoScript* script = CreateMonoScriptForClass(klass);
        ASSERT_NE(nullptr, script);
        m_ScriptID = script->GetInstanceID();
    }
    void TearDown() override
    {
        // Looked up by ID and not through a kept pointer, so a script that is already gone is
        // simply not found.
        if (Object* script = FindObjectInIDMap(m_ScriptID))
            DestroySingleObject(script);
    }
    // Stays 0 when SetUp stops before the script is made.
    int m_ScriptID = 0;
};

TEST_F(ScriptableObjectBindingTest, CreateInstanceLogsNothing)
{
    // Starts after SetUp, so messages from producing the script do not count.
    LogCapture log;
    RunProbe("ScriptableObjectProbe", "CreateInstanceMakesAConnectedResetObject");
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(ScriptableObjectBindingTest, NewLogsTheWarningOnceAndStillWorks)
{
    LogCapture log;
    RunProbe("ScriptableObjectProbe", "NewStillGivesAWorkingObject");
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "MirelTests.ProbeAsset must be instantiated using the "
                                                "ScriptableObject.CreateInstance method instead of new ProbeAsset."));
}

TEST_F(ScriptableObjectBindingTest, AClassWithoutScriptIsRefusedWithItsReason)
{
    LogCapture log;
    RunProbe("ScriptableObjectProbe", "AClassWithoutScriptGivesNothing");
    // Once from CreateInstance, once from new.
    EXPECT_EQ(2u, log.CountMatching(kLogTypeError, "Instance of UnscriptedAsset couldn't be created because there is no "
                                                   "script with that name."));
    // Together with the two above this makes three expected errors, and the warning below is the
    // one for using new. CountMatching compares by kind, so the warning is counted apart from the
    // errors.
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "Instance couldn't be created because type was null."));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeWarning, "UnscriptedAsset must be instantiated using"));
}

TEST(LogCallbackBinding, AThreadedCallbackHearsAttachedThreadsAndSkipsOthersSafely)
{
    RunProbe("LogCallbackProbe", "RegisterThreaded");
    // A thread that never attached cannot run managed code: its entry does not reach the script.
    std::thread([] { LogString("from an unattached thread"); }).join();
    // The thread was joined before this line, so its message has been fully handled and a count of
    // 0 is final.
    EXPECT_EQ(0, UnboxedProbeResult<int>("LogCallbackProbe", "Calls"));

    std::thread([] {
        // The attachment lasts for the scope of the lambda, so the thread is attached while it
        // logs and detached before it ends.
        ScopedScriptingThreadAttach attach(mono_get_root_domain());
        if (attach)
            LogString("from an attached thread");
    }).join();
    EXPECT_EQ(1, UnboxedProbeResult<int>("LogCallbackProbe", "Calls"));
    EXPECT_EQ("from an attached thread", StringProbeResult("LogCallbackProbe", "Last"));

    RunProbe("LogCallbackProbe", "Unregister");
    LogString("after the callback went");
    // The count stays at 1 from the attached thread, which shows that the later message did not
    // reach the script.
    EXPECT_EQ(1, UnboxedProbeResult<int>("LogCallbackProbe", "Calls"));
}
}

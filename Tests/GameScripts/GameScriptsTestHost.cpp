// main of test_game_scripts: the game assembly's engine host. Starts the object model with a time
// and an input manager, preferences in a temporary home, the managed runtime with the engine's and
// the game's static images and every internal call bound, puts the runtime in the culture the run
// names (MIREL_TEST_CULTURE), then runs each C# test of MirelGameTests.dll.
#include "Game/GameAOT.h"
#include "Platform/Shell/FilePlayerPrefsStore.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/GameScripts/AdServiceTestHalves.h"
#include "Tests/GameScripts/GameCenterTestHalf.h"
#include "Tests/GameScripts/GameFrameHost.h"
#include "Tests/GameScripts/PresentationHost.h"
#include "Tests/TestSupport/ManagedTestRegistration.h"
#include "Tests/TestSupport/ManagedWebServers.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
const int kGameImageSlot = 2;
const int kTestImageSlot = 3;

// A text asset holding `text`, as a level or pack list is loaded from the resources.
MonoObject* Native_NewTextAsset(MonoString* text)
{
    TextAsset* asset = static_cast<TextAsset*>(
        Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    asset->SetScript(ScriptingStringToStdString(text));
    return GetScriptingWrapperForObject(asset);
}

// The culture the run was started for, empty when none was named.
MonoString* Native_RunCulture()
{
    const char* culture = std::getenv("MIREL_TEST_CULTURE");
    return CreateScriptingStringFromStdString(culture ? culture : "");
}

// The game's alert entry points as this host's native half: each call is recorded, in order, for
// the tests to take.
std::string& NativeAlertCalls()
{
    static std::string calls;
    return calls;
}

MonoString* Native_TakeNativeAlertCalls()
{
    MonoString* taken = CreateScriptingStringFromStdString(NativeAlertCalls());
    NativeAlertCalls().clear();
    return taken;
}
} // namespace

// Found by the runtime as "__Internal" symbols of this program.
extern "C" __attribute__((visibility("default"))) void ext_ShowAlert(int kind)
{
    NativeAlertCalls() += (NativeAlertCalls().empty() ? "" : ";") + std::string("ShowAlert(") + std::to_string(kind) + ")";
}

extern "C" __attribute__((visibility("default"))) void ext_LaunchGameCenter()
{
    NativeAlertCalls() += (NativeAlertCalls().empty() ? "" : ";") + std::string("LaunchGameCenter");
}

// The cross-promotion service's entry points as this host's native half: each call is recorded
// with its arguments ("|"-separated), in order, for the tests to take; the opt-out status is kept.
std::string& PromoNestCalls()
{
    static std::string calls;
    return calls;
}

void RecordPromoNest(const std::string& call)
{
    PromoNestCalls() += (PromoNestCalls().empty() ? "" : ";") + call;
}

std::string PromoNestText(const char* text)
{
    return text ? text : "(null)";
}

bool g_PromoNestOptOut = false;
bool g_AnswerEditor = false;

extern "C" __attribute__((visibility("default"))) void _PromoNestOpenRequest(int hash, const char* token, const char* secret,
                                                                             const char* udid)
{
    RecordPromoNest("Open|" + std::to_string(hash) + "|" + PromoNestText(token) + "|" + PromoNestText(secret) + "|" +
                    PromoNestText(udid));
}

extern "C" __attribute__((visibility("default"))) void _PromoNestMetadataRequest(int hash, const char* token,
                                                                                 const char* secret, const char* placement)
{
    RecordPromoNest("Metadata|" + std::to_string(hash) + "|" + PromoNestText(token) + "|" + PromoNestText(secret) + "|" +
                    PromoNestText(placement));
}

extern "C" __attribute__((visibility("default"))) void _PromoNestContentRequest(int hash, const char* token,
                                                                                const char* secret, const char* placement,
                                                                                int immediately)
{
    RecordPromoNest("Content|" + std::to_string(hash) + "|" + PromoNestText(token) + "|" + PromoNestText(secret) + "|" +
                    PromoNestText(placement) + "|" + std::to_string(immediately));
}

extern "C" __attribute__((visibility("default"))) void _PromoNestPreloadRequest(int hash, const char* token,
                                                                                const char* secret, const char* placement)
{
    RecordPromoNest("Preload|" + std::to_string(hash) + "|" + PromoNestText(token) + "|" + PromoNestText(secret) + "|" +
                    PromoNestText(placement));
}

extern "C" __attribute__((visibility("default"))) void _PromoNestCancelRequest(int hash)
{
    RecordPromoNest("Cancel|" + std::to_string(hash));
}

extern "C" __attribute__((visibility("default"))) int _PromoNestOptOutStatus()
{
    return g_PromoNestOptOut ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void _PromoNestSetOptOutStatus(int optOut)
{
    g_PromoNestOptOut = optOut != 0;
    RecordPromoNest("SetOptOut|" + std::to_string(optOut));
}

namespace
{
MonoString* Native_TakePromoNestCalls()
{
    MonoString* taken = CreateScriptingStringFromStdString(PromoNestCalls());
    PromoNestCalls().clear();
    return taken;
}

// The editor test answers as the tests ask, so the binding's editor paths run here too.
void Native_AnswerEditor(bool editor)
{
    g_AnswerEditor = editor;
}

bool Host_get_isEditor()
{
    return g_AnswerEditor;
}

const std::vector<InternalCallEntry>& WebServerHostCalls()
{
    static const std::vector<InternalCallEntry> calls = ManagedWebServers::WebServerCalls("MirelGameTests.WebServerNative");
    return calls;
}

void RegisterHostInternalCalls()
{
    RegisterInternalCalls();
    mono_add_internal_call("MirelGameTests.Native::NewTextAsset", reinterpret_cast<const void*>(&Native_NewTextAsset));
    mono_add_internal_call("MirelGameTests.Native::RunCulture", reinterpret_cast<const void*>(&Native_RunCulture));
    mono_add_internal_call("MirelGameTests.Native::TakeNativeAlertCalls",
                           reinterpret_cast<const void*>(&Native_TakeNativeAlertCalls));
    mono_add_internal_call("MirelGameTests.Native::TakePromoNestCalls",
                           reinterpret_cast<const void*>(&Native_TakePromoNestCalls));
    mono_add_internal_call("MirelGameTests.Native::AnswerEditor", reinterpret_cast<const void*>(&Native_AnswerEditor));
    // Replaces the engine's answer (always false) with the one the tests choose.
    mono_add_internal_call("MirelEngine.Application::get_isEditor", reinterpret_cast<const void*>(&Host_get_isEditor));
    for (const InternalCallEntry& call : GameFrameHostCalls())
        mono_add_internal_call(call.name, call.function);
    for (const InternalCallEntry& call : PresentationHostCalls())
        mono_add_internal_call(call.name, call.function);
    for (const InternalCallEntry& call : AdServiceHostCalls())
        mono_add_internal_call(call.name, call.function);
    for (const InternalCallEntry& call : GameCenterHostCalls())
        mono_add_internal_call(call.name, call.function);
    for (const InternalCallEntry& call : WebServerHostCalls())
        mono_add_internal_call(call.name, call.function);
}

const std::vector<std::string>& HostInternalCallNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = {"MirelGameTests.Native::NewTextAsset", "MirelGameTests.Native::RunCulture",
                                         "MirelGameTests.Native::TakeNativeAlertCalls", "MirelGameTests.Native::TakePromoNestCalls",
                                         "MirelGameTests.Native::AnswerEditor"};
        for (const InternalCallEntry& call : GameFrameHostCalls())
            list.push_back(call.name);
        for (const InternalCallEntry& call : PresentationHostCalls())
            list.push_back(call.name);
        for (const InternalCallEntry& call : AdServiceHostCalls())
            list.push_back(call.name);
        for (const InternalCallEntry& call : GameCenterHostCalls())
            list.push_back(call.name);
        for (const InternalCallEntry& call : WebServerHostCalls())
            list.push_back(call.name);
        return list;
    }();
    return names;
}

// Every managed thread of the run formats, parses and compares in `culture`.
bool UseCulture(MonoImage* tests, const char* culture, std::string& failure)
{
    MonoClass* klass = mono_class_from_name(tests, "MirelGameTests", "RunCulture");
    MonoMethod* use = klass ? mono_class_get_method_from_name(klass, "Use", 1) : nullptr;
    if (!use)
    {
        failure = "MirelGameTests.RunCulture.Use(string) is missing";
        return false;
    }
    void* arguments[] = {CreateScriptingStringFromStdString(culture)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(use, nullptr, arguments, &exception);
    if (exception)
    {
        failure = DescribeException(exception);
        return false;
    }
    return true;
}

// Every test finds the scene and the GUI as the host made them: game objects a test leaves
// behind (singletons made on first use, pooled sound sources, service hosts kept across loads)
// are destroyed after it, and the GUI's focus, hot control and control names are cleared. The
// names live as long as the GUI state: a dialog's field named in one test would otherwise still
// answer for its control id in the next test's dialog.
class SceneAsFound : public ::testing::EmptyTestEventListener
{
public:
    // `restore` (MirelGameTests.TestHostState.Restore) puts the game's own static state back.
    explicit SceneAsFound(MonoMethod* restore) : m_Restore(restore) {}
    void OnTestStart(const ::testing::TestInfo&) override { m_Before = GameObjectIDs(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (int id : GameObjectIDs())
            if (!std::binary_search(m_Before.begin(), m_Before.end(), id))
                // A child goes with its parent: look each one up again.
                if (GameObject* left = dynamic_pptr_cast<GameObject>(FindObjectInIDMap(id)))
                    DestroyObjectHighLevel(left);
        GUIState& gui = GetGUIState();
        gui.m_KeyboardControl = 0;
        gui.m_NamedControls.reset();
        GetGUIControlRecord().hotControl = 0;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_Restore, nullptr, nullptr, &exception);
        if (exception)
            ADD_FAILURE() << "restoring the game's state after the test: " << DescribeException(exception);
    }

private:
    static std::vector<int> GameObjectIDs()
    {
        std::vector<int> ids;
        Object::FindAllDerivedObjects(GameObject::GetClassIDStatic(), &ids, true);
        return ids;
    }
    MonoMethod* m_Restore;
    std::vector<int> m_Before;
};

bool Listing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // Listing the tests (as CTest discovers them) needs no culture; running them does.
    const bool listing = Listing(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const char* culture = std::getenv("MIREL_TEST_CULTURE");
    if (!listing && (!culture || !*culture))
    {
        std::fprintf(stderr, "test_game_scripts: MIREL_TEST_CULTURE must name the culture of the run (de-DE, tr-TR)\n");
        return 1;
    }
    std::unique_ptr<TemporaryHome> home(new TemporaryHome());
    StartObjectModel();
    std::unique_ptr<ManualClock> clock(new ManualClock(100.0));
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    InputManager* input = static_cast<InputManager*>(Object::Produce(InputManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    input->MakeDefaultAxes();
    SetGameManager(kTimeManager, time);
    SetGameManager(kInputManager, input);
    std::unique_ptr<FilePlayerPrefsStore> preferences(new FilePlayerPrefsStore());
    PlayerPrefs::SetStore(preferences.get());
    StartGameFrameHost(*clock);

    RegisterMirelEngineAOTModule();
    RegisterGameAOTModule();
    ManagedHostAssemblies host;
    host.dataFolder = MIREL_GAME_TESTS_DATA_DIR;
    host.assemblyNames = {"MirelEngine.dll", "", "MirelGame.dll", "MirelGameTests.dll"};
    host.registerInternalCalls = &RegisterHostInternalCalls;
    std::string error;
    MonoManager* manager = StartManagedRuntimeWithAssemblies(host, error);
    if (!manager || !manager->GetImage(0) || !manager->GetImage(kGameImageSlot) || !manager->GetImage(kTestImageSlot))
    {
        std::fprintf(stderr, "test_game_scripts: the runtime, the game assembly or its tests did not load from %s/Managed %s\n",
                     MIREL_GAME_TESTS_DATA_DIR, error.c_str());
        return 1;
    }
    if (!VerifyInternalCallsBound(manager->GetImage(0)) || !VerifyInternalCallsBound(manager->GetImage(kGameImageSlot)) ||
        !VerifyInternalCallsBound(manager->GetImage(kTestImageSlot), HostInternalCallNames()))
    {
        std::fprintf(stderr, "test_game_scripts: internal calls without native side; see the log above\n");
        return 1;
    }
    if (culture && *culture && !UseCulture(manager->GetImage(kTestImageSlot), culture, error))
    {
        std::fprintf(stderr, "test_game_scripts: the culture %s could not be set: %s\n", culture, error.c_str());
        return 1;
    }
    RegisterScriptsOfImage(manager->GetImage(kGameImageSlot), manager->GetImage(0));
    RegisterScriptsOfImage(manager->GetImage(kTestImageSlot), manager->GetImage(0));
    // The plug-in kit's scripts (the main-thread queue), which managers add to the kit's host.
    const std::string kitPath = std::string(MIREL_GAME_TESTS_DATA_DIR) + "/Managed/K74RestKit.dll";
    if (MonoAssembly* kit = mono_domain_assembly_open(mono_domain_get(), kitPath.c_str()))
        RegisterScriptsOfImage(mono_assembly_get_image(kit), manager->GetImage(0));
    // The bindings' scripts (the cross-promotion manager and placement requester).
    const std::string pluginsPath = std::string(MIREL_GAME_TESTS_DATA_DIR) + "/Managed/MirelPlugins.dll";
    if (MonoAssembly* plugins = mono_domain_assembly_open(mono_domain_get(), pluginsPath.c_str()))
        RegisterScriptsOfImage(mono_assembly_get_image(plugins), manager->GetImage(0));
    const int before = ::testing::UnitTest::GetInstance()->total_test_count();
    RegisterManagedTests(manager->GetImage(kTestImageSlot));
    if (::testing::UnitTest::GetInstance()->total_test_count() == before)
    {
        std::fprintf(stderr, "test_game_scripts: MirelGameTests.dll holds no [Test] of a [TestFixture]\n");
        return 1;
    }
    MonoClass* hostState = mono_class_from_name(manager->GetImage(kTestImageSlot), "MirelGameTests", "TestHostState");
    MonoMethod* restore = hostState ? mono_class_get_method_from_name(hostState, "Restore", 0) : nullptr;
    if (!restore)
    {
        std::fprintf(stderr, "test_game_scripts: MirelGameTests.TestHostState.Restore() is missing\n");
        return 1;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new SceneAsFound(restore));
    const int result = RUN_ALL_TESTS();
    StopPresentationHost();
    StopGameFrameHost();
    SetMonoManager(nullptr);
    delete manager;
    CleanupMono();
    PlayerPrefs::SetStore(nullptr);
    SetGameManager(kInputManager, nullptr);
    SetGameManager(kTimeManager, nullptr);
    DestroySingleObject(input);
    DestroySingleObject(time);
    return result;
}

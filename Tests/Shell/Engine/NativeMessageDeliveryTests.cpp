// Native messages delivered by the frame's delivery step to live GameObjects: found by name or
// "/"-path, handed to the script-message hook with method and text, with the console lines for a
// missing object and a missing receiver; and the orientations and multisampling the shell reads
// from the loaded settings managers.
#include "Classes/NativeMessageDelivery.h"
#include "Classes/ScreenManager.h"
#include "Classes/ShellSettings.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/ScriptMessageHook.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// gtest runs this once before the first test, so all tests here share one object model and one set
// of settings managers. The object model is started before the managers are bound to it.
class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        LogCapture capture;
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
    }
};
// Initialising this constant registers the environment before main runs the tests. gtest takes
// ownership of the object, so nothing here deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

std::vector<std::string> g_Console;
std::vector<std::string> g_Received;

void RecordConsole(int, const char* format, va_list arguments)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, arguments);
    g_Console.push_back(line);
}

// Scripts of every object answer "OnNative" only.
bool RecordingHook(GameObject& target, const char* method, const NativeMessageArgument& argument)
{
    // Returning false tells the delivery that no script took the message, which is what leads to
    // the "does not have receiver" line on the console.
    if (std::string(method) != "OnNative")
        return false;
    g_Received.push_back(std::string(target.GetName()) + "." + method + "(" + argument.stringValue.c_str() + ")");
    return true;
}

// Each test runs with an empty queue, empty records and the three slots filled. TearDown empties
// the slots in the reverse order, then removes the console callback and drops whatever is still
// queued.
class DeliveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        g_Received.clear();
        GetNativeMessageQueue().Clear();
        SetConsoleOutputCallback(&RecordConsole);
        // The shipped delivery (the queue's receiver and the frame's step), with a recording hook in
        // place of the scripts.
        m_Receiver.reset(new ScopedSlot([] { return GetNativeMessageQueue().GetReceiver(); },
                                        [](NativeMessageReceiver receiver) { GetNativeMessageQueue().SetReceiver(receiver, nullptr); },
                                        &ReceiveNativeMessage));
        m_DeliveryStep.reset(new ScopedSlot(GetPlayerLoopSteps().nativeMessageQueueDeliverAll, &DeliverAllNativeMessages));
        m_RecordingHook.reset(new ScopedSlot(&GetScriptMessageHook, &SetScriptMessageHook, &RecordingHook));
    }
    void TearDown() override
    {
        m_RecordingHook.reset();
        m_DeliveryStep.reset();
        m_Receiver.reset();
        SetConsoleOutputCallback(nullptr);
        GetNativeMessageQueue().Clear();
    }

    // Goes through the player loop's slot, as a frame does, rather than calling the delivery
    // function directly. The assertion returns only from this helper; the calling test continues.
    void RunDeliveryStep()
    {
        ASSERT_NE(nullptr, GetPlayerLoopSteps().nativeMessageQueueDeliverAll);
        GetPlayerLoopSteps().nativeMessageQueueDeliverAll();
    }

    // Held by pointer so that SetUp can fill the slots after the queue is cleared and TearDown can
    // release them at a fixed point, before the console callback goes.
    std::unique_ptr<ScopedSlot> m_Receiver;
    std::unique_ptr<ScopedSlot> m_DeliveryStep;
    std::unique_ptr<ScopedSlot> m_RecordingHook;
};
} // namespace

TEST_F(DeliveryTest, MessagesReachTheirObjectsInPostingOrderAndFailuresPrintTheirLine)
{
    GameObject& receiver = CreateGameObjectWithTransform("PromoNestManager");
    // Posting only queues; nothing is looked up or called until RunDeliveryStep. Of the five
    // messages the first and third reach the object, the second and fifth name none, and the
    // fourth finds the object but no receiver.
    PluginSendMessage("PromoNestManager", "OnNative", "{\"a\":1}");
    PluginSendMessage("Missing", "OnNative", "x");
    PluginSendMessage("/PromoNestManager", "OnNative", "");
    PluginSendMessage("PromoNestManager", "Unknown", "y");
    PluginSendMessage("", "OnNative", "z");
    RunDeliveryStep();

    EXPECT_EQ((std::vector<std::string>{"PromoNestManager.OnNative({\"a\":1})", "PromoNestManager.OnNative()"}),
              g_Received);
    // The lines come in posting order. The two blanks in the last one surround the empty object
    // name.
    EXPECT_EQ((std::vector<std::string>{"SendMessage: object Missing not found!\n",
                                        "SendMessage: object PromoNestManager does not have receiver for function Unknown!\n",
                                        "SendMessage: object  not found!\n"}),
              g_Console);
    EXPECT_EQ(0u, GetNativeMessageQueue().GetQueuedCount());

    // Nothing survives a pass: the next frame delivers nothing again.
    g_Console.clear();
    g_Received.clear();
    RunDeliveryStep();
    EXPECT_TRUE(g_Received.empty());
    EXPECT_TRUE(g_Console.empty());
    // Destroyed so that a later test cannot find this object by its name.
    DestroyObjectHighLevel(&receiver);
}

TEST_F(DeliveryTest, InactiveObjectIsNotFoundAndAMissingHookMeansNoReceiver)
{
    GameObject& hidden = CreateGameObjectWithTransform("Hidden");
    hidden.Deactivate(kDefaultDeactivate);
    GameObject& shown = CreateGameObjectWithTransform("Shown");
    PluginSendMessage("Hidden", "OnNative", "a");
    // Cleared between the two posts, yet it holds for both, since delivery happens later. The
    // hidden object still gets the "not found" line because the lookup by name fails before a
    // receiver matters.
    SetScriptMessageHook(nullptr);
    PluginSendMessage("Shown", "OnNative", "b");
    RunDeliveryStep();
    EXPECT_TRUE(g_Received.empty());
    EXPECT_EQ((std::vector<std::string>{"SendMessage: object Hidden not found!\n",
                                        "SendMessage: object Shown does not have receiver for function OnNative!\n"}),
              g_Console);
    DestroyObjectHighLevel(&hidden);
    DestroyObjectHighLevel(&shown);
}

TEST_F(DeliveryTest, ThePlayerLoopDeliversAfterLateUpdate)
{
    // The steps are plain function pointers, so their lambdas cannot capture the local list; they
    // reach it through this static pointer, which is set anew for each run.
    static std::vector<std::string>* order = nullptr;
    std::vector<std::string> steps;
    order = &steps;
    GameObject& receiver = CreateGameObjectWithTransform("Clipcast");
    PluginSendMessage("Clipcast", "OnNative", "started");
    // Copies the whole table, with the fixture's delivery step in it. It is put back right after
    // the loop, before the check, so no later frame calls the lambdas that write to the local
    // list.
    PlayerLoopSteps saved = GetPlayerLoopSteps();
    GetPlayerLoopSteps().lateBehaviourUpdate = [] { order->push_back("LateUpdate"); };
    GetPlayerLoopSteps().skinnedMeshUpdateAll = [] { order->push_back("skinned meshes"); };
    SetScriptMessageHook([](GameObject&, const char* method, const NativeMessageArgument&) {
        order->push_back(std::string("deliver ") + method);
        return true;
    });
    PlayerLoop();
    GetPlayerLoopSteps() = saved;
    EXPECT_EQ((std::vector<std::string>{"LateUpdate", "skinned meshes", "deliver OnNative"}), steps);
    DestroyObjectHighLevel(&receiver);
}

// Left and right change sides on the way: the settings' landscape-right flag becomes the screen
// manager's landscape-left bit. With portrait and landscape right switched on, the allowed bits
// are portrait and landscape left, and the default orientation 2 becomes the landscape-left
// request.
TEST(ShellSettings, OrientationsFromThePlayerSettingsBecomeTheScreenManagersBitsAndRequest)
{
    PlayerSettings* settings = static_cast<PlayerSettings*>(GetPlayerSettingsIfExists());
    ASSERT_NE(nullptr, settings);
    // Must exist before the orientations are applied, since the allowed bits are read back from
    // it. It is released below to show the answer without one.
    CreateScreenManager();
    settings->allowedAutorotateToPortrait = true;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    settings->defaultScreenOrientation = 2;
    ApplyOrientationsFromPlayerSettings();
    EXPECT_EQ(kAllowPortrait | kAllowLandscapeLeft, GetScreenManager().GetAllowedOrientations());
    EXPECT_TRUE(IsOrientationAllowed(kAllowLandscapeLeft));
    EXPECT_FALSE(IsOrientationAllowed(kAllowLandscapeRight));
    EXPECT_EQ(kLandscapeLeft, GetRequestedOrientation());
    ReleaseScreenManager();
    EXPECT_FALSE(IsOrientationAllowed(kAllowPortrait)) << "no screen manager: nothing is allowed";
}

TEST(ShellSettings, MultisamplingFollowsTheQualityLevelOnlyOnceTheEngineRuns)
{
    ASSERT_NE(nullptr, GetQualitySettingsIfExists());
    QualitySettings& quality = GetQualitySettings();
    auto& levels = quality.GetQualitySettingsForEditing();
    ASSERT_FALSE(levels.empty());
    // A reference into the current level, so each assignment below is what GetMsaaSampleCount
    // reads next. The list was checked first because an empty one has no element to refer to.
    auto& level = levels[size_t(quality.GetCurrentIndex())];
    const int saved = level.antiAliasing;
    SetEngineRunning(false);
    // Outside the range on purpose: it gives 0 while the engine is not running, and 4 once it is.
    // The value 2 lies within the range and comes back unchanged.
    level.antiAliasing = 8;
    EXPECT_EQ(0, GetMsaaSampleCount(0));
    SetEngineRunning(true);
    EXPECT_EQ(4, GetMsaaSampleCount(0)) << "clamped to 0..4";
    level.antiAliasing = 2;
    EXPECT_EQ(2, GetMsaaSampleCount(0));
    // Puts back the stopped state and the level's own value, since the quality settings are shared
    // by the tests of this program.
    SetEngineRunning(false);
    level.antiAliasing = saved;
}

// Start-up refusals, the pause states, quit and its cancellation, run in background and the
// target frame rate, on the engine of the test environment.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestEnvironment.h"

namespace
{
// Holds the whole text printed since the last clear, so an equality check on it also fails on an
// extra line.
std::string gConsole;

void CaptureConsole(int, const char* format, va_list arguments)
{
    // A message longer than 1023 characters is cut here; vsnprintf still terminates it, so the
    // append stays within the buffer.
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    gConsole += buffer;
}

// All the service hooks append to this one list, so a check compares the order of calls across
// services as well as the calls themselves.
std::vector<std::string> gServiceCalls;

class PlayerStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayerServices& services = GetPlayerServices();
        services.audioSetPause = [](bool paused) { gServiceCalls.push_back(paused ? "audio paused" : "audio resumed"); };
        services.screenSystemPause = [] { gServiceCalls.push_back("cursor outside"); };
        services.screenReleaseCursor = [] { gServiceCalls.push_back("cursor released"); };
        services.setDisplayLinkFrameRate = [](int rate) { gServiceCalls.push_back("frame rate " + std::to_string(rate)); };
        // The pause state outlives a test. It is set to running before the listener exists, so a
        // change made here cannot reach the new recorder. The hooks above may still record it,
        // which is why both lists are cleared last.
        SetPlayerPause(kPlayerRunning);
        m_GameObject = NewRecordingGameObject("listener", &m_Recorder);
        PlayerMessages().clear();
        gServiceCalls.clear();
    }
    void TearDown() override
    {
        // The listener goes first, so the return to running below is not sent to it, and the hooks
        // are dropped only after that last transition.
        DestroyObjectHighLevel(m_GameObject);
        SetPlayerPause(kPlayerRunning);
        GetPlayerServices() = PlayerServices();
        // The quit request is held by the input manager, which all tests share. A test that ends
        // with ShouldQuit() true would otherwise hand that state to the next one.
        if (InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists()))
            input->CancelQuitApplication();
    }
    GameObject* m_GameObject = nullptr;
    PlayerMessageRecorder* m_Recorder = nullptr;
};
} // namespace

TEST(PlayerStartup, MissingMainDataStopsBeforeAnythingIsCreated)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/mirel-player-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folderTemplate));
    const std::string folder = folderTemplate;
    const std::string mainDataFolder = folder + "/AsFolder";
    ASSERT_EQ(0, mkdir(mainDataFolder.c_str(), 0700));
    // Here mainData is a directory: the name is present but there is no file to load, and start-up
    // has to refuse it like a missing one.
    ASSERT_EQ(0, mkdir((mainDataFolder + "/mainData").c_str(), 0700));

    // In order: a folder without mainData, a path that does not exist, a folder whose mainData is
    // a directory, and an empty path. All four must give the same message.
    const std::string cases[] = {folder, folder + "/does-not-exist", mainDataFolder, ""};
    SetConsoleOutputCallback(&CaptureConsole);
    for (const std::string& dataFolder : cases)
    {
        SCOPED_TRACE("data folder '" + dataFolder + "'");
        gConsole.clear();
        EXPECT_FALSE(PlayerInitEngineNoGraphics(dataFolder, folder));
        EXPECT_EQ("No mainData file was found, quitting player!\n", gConsole);
        // A refused start leaves neither a persistent manager nor a stored data folder, so one
        // case cannot influence the next.
        EXPECT_EQ(nullptr, GetPersistentManager());
        EXPECT_EQ("", GetPlayerDataFolder());
    }
    SetConsoleOutputCallback(nullptr);
    // rmdir removes empty directories only, hence the order from the innermost outwards.
    rmdir((mainDataFolder + "/mainData").c_str());
    rmdir(mainDataFolder.c_str());
    rmdir(folder.c_str());
}

TEST(PlayerStartup, ADataFolderCheckNamesEveryFileThatStartUpWouldMiss)
{
    char folderTemplate[] = "/tmp/mirel-player-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folderTemplate));
    const std::string folder = folderTemplate;
    const std::string empty = folder + "/Empty", scenes = folder + "/ScenesOnly", scripts = folder + "/ScriptsOnly",
                      whole = folder + "/Whole";
    // Parents come before their "Managed" folders in this list, because mkdir does not create
    // missing parents.
    for (const std::string& made : {empty, scenes, scripts, scripts + "/Managed", whole, whole + "/Managed"})
        ASSERT_EQ(0, mkdir(made.c_str(), 0700)) << made;
    // One byte is enough for the "whole" case to pass, so the check goes by the presence of the
    // files and not by their content.
    for (const std::string& file : {scenes + "/mainData", scripts + "/Managed/MirelEngine.dll", whole + "/mainData",
                                    whole + "/Managed/MirelEngine.dll"})
        ASSERT_TRUE(std::ofstream(file) << "x") << file;
    // Each expected text names just what is absent: two missing files are joined by "and", a
    // missing folder is reported without listing files, and a complete folder gives an empty
    // string.
    const struct
    {
        std::string dataFolder;
        std::string expected;
    } cases[] = {
        {folder + "/does-not-exist", "The data folder '" + folder + "/does-not-exist' does not exist."},
        {empty, "The data folder '" + empty + "' holds no \"mainData\" and no \"Managed/MirelEngine.dll\"."},
        {scenes, "The data folder '" + scenes + "' holds no \"Managed/MirelEngine.dll\"."},
        {scripts, "The data folder '" + scripts + "' holds no \"mainData\"."},
        {whole, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dataFolder);
        EXPECT_EQ(c.expected, PlayerCheckDataFolder(c.dataFolder));
    }
    std::filesystem::remove_all(folder);
}

TEST_F(PlayerStateTest, PauseStatesFollowTheirTransitions)
{
    struct Case
    {
        // The value read back differs from the requested one in a single row, 2 to 1, where the
        // stronger pause stays.
        int from, to, stored;
        std::vector<std::string> messages;
        std::vector<std::string> services;
    } cases[] = {
        {0, 2, 2, {"pause 1 listener"}, {"audio paused", "cursor outside"}},
        {2, 1, 2, {}, {}},  // a system pause is not weakened to a caller pause
        {2, 2, 2, {}, {}},
        {2, 0, 0, {"pause 0 listener"}, {"audio resumed"}},
        {0, 1, 1, {}, {"audio paused"}},  // a caller pause sends nothing
        {1, 2, 2, {"pause 1 listener"}, {"audio paused", "cursor outside"}},
        {1, 0, 0, {"pause 0 listener"}, {"audio resumed"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Passing through running makes each start state reachable. The row 1 to 2 leaves state 2
        // behind, and from there a direct request for 1 in the next row would be ignored and fail
        // the ASSERT below.
        SetPlayerPause(kPlayerRunning);
        SetPlayerPause(c.from);
        ASSERT_EQ(c.from, GetPlayerPause());
        // Reaching the start state records messages and calls of its own; they are dropped so that
        // the checks see the tested transition alone.
        PlayerMessages().clear();
        gServiceCalls.clear();
        SetPlayerPause(c.to);
        EXPECT_EQ(c.stored, GetPlayerPause());
        EXPECT_EQ(c.messages, PlayerMessages());
        EXPECT_EQ(c.services, gServiceCalls);
    }
}

TEST_F(PlayerStateTest, PauseBeforeTheBuildSettingsExistChangesNothing)
{
    // The slot's object is kept so that it can be put back; the managers are shared by the whole
    // test program.
    Object* build = GetGameManagerSlot(kBuildSettings);
    ASSERT_NE(nullptr, build);
    SetGameManager(kBuildSettings, nullptr);
    SetPlayerPause(kPlayerPausedBySystem);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(PlayerMessages().empty());
    EXPECT_TRUE(gServiceCalls.empty());
    // With the slot left empty, SetPlayerPause would go on ignoring requests in later tests.
    SetGameManager(kBuildSettings, build);
}

TEST_F(PlayerStateTest, CancelledQuitKeepsRunningOnlyWithoutForce)
{
    InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists());
    ASSERT_NE(nullptr, input);
    // The recorder cancels from inside its quit handler, so the cancellation arrives while
    // PlayerQuit is still at work.
    m_Recorder->m_CancelQuit = true;

    EXPECT_FALSE(PlayerQuit(false));
    EXPECT_EQ(std::vector<std::string>{"quit listener"}, PlayerMessages());
    EXPECT_FALSE(input->ShouldQuit());
    EXPECT_TRUE(gServiceCalls.empty()); // nothing of the shut-down ran

    // The clean-up of a cancelled quit goes back to running.
    EXPECT_FALSE(PlayerCleanup(false, false));
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    PlayerMessages().clear();
    // With force the message is still sent and the recorder still cancels, but the result is true
    // and the cursor is released. The service list was not cleared since the first attempt, so the
    // check below also shows that the clean-up called none of the recorded services.
    EXPECT_TRUE(PlayerQuit(true));
    EXPECT_EQ(std::vector<std::string>{"quit listener"}, PlayerMessages());
    EXPECT_EQ(std::vector<std::string>{"cursor released"}, gServiceCalls);

    m_Recorder->m_CancelQuit = false;
    PlayerMessages().clear();
    EXPECT_TRUE(PlayerQuit(false));
    // The request stays set after an accepted quit; TearDown withdraws it.
    EXPECT_TRUE(input->ShouldQuit());
}

TEST_F(PlayerStateTest, QuitWithoutPlayerSettingsSendsNothing)
{
    // An empty player settings slot does not block the quit: it is accepted, but the listener
    // hears nothing.
    Object* settings = GetGameManagerSlot(kPlayerSettings);
    SetGameManager(kPlayerSettings, nullptr);
    EXPECT_TRUE(PlayerQuit(false));
    EXPECT_TRUE(PlayerMessages().empty());
    EXPECT_FALSE(GetRunInBackground()); // no settings: false
    SetGameManager(kPlayerSettings, settings);
}

TEST_F(PlayerStateTest, RunInBackgroundResumesAPausedPlayer)
{
    PlayerSettings* settings = GetPlayerSettingsPtrIfExists();
    ASSERT_NE(nullptr, settings);
    settings->runInBackground = false;
    SetPlayerPause(kPlayerPausedBySystem);
    PlayerMessages().clear();

    // The change from false to true is what resumes the player, even out of a system pause, and
    // the listener is told as in any other resume.
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(std::vector<std::string>{"pause 0 listener"}, PlayerMessages());

    // Switching it off, or to the value it has, does not touch the pause state.
    SetPlayerPause(kPlayerPausedBySystem);
    PlayerMessages().clear();
    // The setting is already true, so this call covers the unchanged value and the next one the
    // switch to false. One check serves both, since neither may send a message.
    SetRunInBackground(true);
    SetRunInBackground(false);
    EXPECT_EQ(kPlayerPausedBySystem, GetPlayerPause());
    EXPECT_TRUE(PlayerMessages().empty());
}

TEST_F(PlayerStateTest, TargetFrameRateStartsUnsetAndTellsTheShell)
{
    // -1 means that no rate was set. The fixture does not reset the rate, so this read has to come
    // before any call that sets one in the same run.
    EXPECT_EQ(-1, GetTargetFrameRate());
    SetTargetFrameRate(30);
    EXPECT_EQ(30, GetTargetFrameRate());
    EXPECT_EQ(std::vector<std::string>{"frame rate 30"}, gServiceCalls);
}

// The game's alerts and the application's life cycle in `mirel`, headless, on the NativeAlerts
// scene: its script shows the rating prompt, the reset alert and the Game Center alert through the
// game's own class; the service script answers (or, where it is silent, the alert is cancelled in
// the next frame), and the answers reach the object the shell posts to. The input script's app
// lines pause and resume the scripts, save the preferences, print the life-cycle lines and end the
// run. Alerts show only on iOS devices: on the desktop profile nothing opens.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct SceneRun
{
    MirelRun run;
    std::string preferences; // the home's prefs.xml after the run
};

// The scene in a scratch Data folder, with the service and input scripts written beside it.
SceneRun RunNativeAlertsScene(int frames, const std::string& serviceScript, const std::string& inputScript)
{
    SceneRun result;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "NativeAlerts";
    if (!fs::exists(scene / "mainData"))
    {
        result.run.output = scene.string() + " is written by the data target";
        return result;
    }
    char scratch[] = "/tmp/mirel-alerts-XXXXXX";
    if (!mkdtemp(scratch))
        return result;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    std::string environment = "MIREL_FRAME_TIME=0.02";
    if (!serviceScript.empty())
    {
        std::ofstream(fs::path(scratch) / "services.json") << serviceScript;
        environment += std::string(" MIREL_SERVICE_SCRIPT='") + scratch + "/services.json'";
    }
    if (!inputScript.empty())
    {
        std::ofstream(fs::path(scratch) / "run.input") << inputScript;
        environment += std::string(" MIREL_INPUT='") + scratch + "/run.input'";
    }
    result.run = RunMirelHeadless(data.string(), frames, scratch, environment);
    std::ifstream prefs(fs::path(scratch) / "home" / "prefs.xml");
    result.preferences.assign(std::istreambuf_iterator<char>(prefs), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}

bool OnIOSDevice()
{
    return TestProfileName() != "desktop";
}

// Each line present, in this order.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = output.find(line, at);
        EXPECT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << output;
        if (found != std::string::npos)
            at = found + line.size();
    }
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

// "Maybe later" two frames after the rating prompt showed; the reset alert, which the script does
// not answer, cancelled in the next frame; the Game Center alert's "Sign in" opens its address.
TEST(NativeAlertsScene, TheServiceScriptAnswersAndTheGamesClassActsOnTheAnswer)
{
    const SceneRun scene = RunNativeAlertsScene(24, R"({"alerts": {"1": {"button": 2, "delay": 2}, "2": {"button": 1}}})", "");
    const MirelRun& run = scene.run;
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    if (!OnIOSDevice())
    {
        // Nothing is shown or remembered, and no answer comes.
        ExpectInOrder(run.output, {"NativeAlerts alert 1 shown in update 3 open False on object iPhoneUtilities\n",
                                   "NativeAlerts alert 0 shown in update 10 open False",
                                   "NativeAlerts alert 2 shown in update 15 open False"});
        EXPECT_EQ(std::string::npos, run.output.find("closed in update")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("gamecenter:")) << run.output;
        return;
    }
    // Shown in update 3; answered at the start of frame 5, delivered after that frame's updates:
    // the script sees it closed in update 6.
    ExpectInOrder(run.output, {"NativeAlerts alert 1 shown in update 3 open True on object iPhoneUtilities\n",
                               "NativeAlerts alert 1 closed in update 6 RatePromptCounter 20\n",
                               "NativeAlerts alert 0 shown in update 10 open True",
                               "NativeAlerts alert 0 closed in update 12 RatePromptCounter 20\n",
                               "NativeAlerts alert 2 shown in update 15 open True",
                               "OpenURL: 'gamecenter:' is not opened",
                               "NativeAlerts alert 2 closed in update 17 RatePromptCounter 20\n"});
    EXPECT_NE(std::string::npos, scene.preferences.find("RatePromptCounter")) << scene.preferences;
}

// Resigning pauses the scripts (true) and saves the preferences; becoming active resumes them
// (false); background, foreground and the memory warning only print; terminate ends the run with
// status 0 before its frames are out.
TEST(NativeAlertsScene, AppLinesPauseResumePrintTheirLinesAndTerminate)
{
    const SceneRun scene = RunNativeAlertsScene(200, "",
                                                "4 app resign\n"
                                                "8 app active\n"
                                                "9 app background\n"
                                                "10 app foreground\n"
                                                "11 app memory\n"
                                                "20 app terminate\n");
    const MirelRun& run = scene.run;
    ASSERT_EQ(0, run.status) << run.output;
    ExpectInOrder(run.output, {"-> applicationWillResignActive()\n",
                               "NativeAlerts OnApplicationPause True after update 3\n",
                               "-> applicationDidBecomeActive()\n",
                               "NativeAlerts OnApplicationPause False after update 3\n",
                               "-> applicationDidEnterBackground()\n",
                               "-> applicationWillEnterForeground()\n",
                               "WARNING -> applicationDidReceiveMemoryWarning()\n",
                               "-> applicationWillTerminate()\n"});
    EXPECT_EQ(2u, CountOf(run.output, "OnApplicationPause")) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "-> applicationWillTerminate()")) << run.output;
    // Shell frames 4 to 7 ran no player loop: 20 frames started, 16 of them the scripts'.
    EXPECT_NE(std::string::npos, run.output.find("NativeAlerts alert 2 shown in update 15")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("in update 17")) << run.output;
    EXPECT_NE(std::string::npos, scene.preferences.find("NativeAlertsStored")) << scene.preferences;
    EXPECT_NE(std::string::npos, scene.preferences.find("41")) << scene.preferences;
}

TEST(NativeAlertsScene, BecomingActiveWithoutResigningPausesNothing)
{
    const SceneRun scene = RunNativeAlertsScene(8, "", "3 app active\n5 notification {\"remote\": {\"aps\": {\"badge\": 1}}}\n");
    const MirelRun& run = scene.run;
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "-> applicationDidBecomeActive()\n")) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "OnApplicationPause")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ForwardNotification")) << run.output;
}

// The cross-promotion road end to end in mirel, headless: the PromoNest scene's script sends an
// open, a metadata request and a content request through the binding with its own listener; the
// local half answers them from the service script, through the local services' frame and the
// native message queue, to "PromoNestManager"; each listener call comes in the update the script's
// delays give. The credentials come from the home's services.json and never show.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char kToken[] = "pn-token-5e1f0a";
const char kSecret[] = "pn-secret-77c3d9";

MirelRun RunPromoNestScene(int frames)
{
    MirelRun run;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "PromoNest";
    if (!fs::exists(scene / "mainData"))
    {
        run.output = scene.string() + " is written by the data target";
        return run;
    }
    char scratch[] = "/tmp/mirel-promonest-XXXXXX";
    if (!mkdtemp(scratch))
        return run;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/home/services.json")
        << "{\"credentials\": {\"PromoNest\": {\"Token\": \"" << kToken << "\", \"Secret\": \"" << kSecret << "\"}}}";
    run = RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_FRAME_TIME=0.02 MIREL_PROFILE=" +
                             TestProfileName() + " MIREL_HOME='" + folder + "/home' MIREL_SHOTS='" + folder +
                             "/shots' MIREL_DATA_PATH='" + data.string() + "' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
                             "/Services/promonest-run.json' MIREL_FRAMES=" + std::to_string(frames) + " timeout 120 '" MIREL_EXECUTABLE
                             "' 2>&1");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return run;
}

// The script's lines "PromoNest call ..." and "PromoNest sent ...", in order.
std::vector<std::string> PromoNestLines(const std::string& out)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = out.find("PromoNest ", at)) != std::string::npos)
    {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
        if (line.rfind("call ", 0) == 0 || line.rfind("sent ", 0) == 0 || line.rfind("keys ", 0) == 0)
            lines.push_back(line);
        at += 10;
    }
    return lines;
}

TEST(PromoNestScene, TheListenerCallsComeInTheUpdatesTheServiceScriptGives)
{
    const MirelRun run = RunPromoNestScene(14);
    ASSERT_EQ(0, run.status) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(std::string::npos, out.find("LitJson 0x")) << out;
    // A request sent in update N whose scripted event has a delay of d frames is seen d shell
    // frames later, after update N + d (the frame's message delivery follows its updates).
    const std::vector<std::string> expected = {
        "keys set",
        "sent open 1 in update 2",
        "sent metadata 2 in update 3",
        "call OnRequestFinished(1) in update 3",
        "call OnOpenSucceeded(1) in update 3",
        "sent content 3 in update 4",
        "call OnBadgeChanged(2, 3) in update 4",
        "call OnRequestFinished(3) in update 5",
        "call OnContentWillShow(3) in update 5",
        "call OnContentShown(3) in update 6",
        "call OnRewardUnlocked(3, Reward (receipt \"receipt-1\", name \"Coins\", quantity 5)) in update 7",
        "call OnContentClosed(3, PHPublisherContentUnitTriggeredDismiss) in update 8",
    };
    EXPECT_EQ(expected, PromoNestLines(out)) << out;
    EXPECT_EQ(std::string::npos, out.find(kToken)) << out;
    EXPECT_EQ(std::string::npos, out.find(kSecret)) << out;
}
} // namespace

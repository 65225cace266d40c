// The plug-in road end to end in mirel (with the kit's test half, mirel_kit_host), headless, on the
// PluginKit scene: the scene's script makes its manager through the kit, asks the test half in
// its third update; the half answers with two messages two frames later through the local
// services' frame; the native message queue delivers them to the manager by its name, whose
// events reach the script's subscribers. A test credential in the home's services.json is read and
// never printed.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

const char kTestSecret[] = "t3st-secret-0123456789";

MirelRun RunPluginKitScene(int frames)
{
    MirelRun run;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "PluginKit";
    if (!fs::exists(scene / "mainData"))
    {
        run.output = scene.string() + " is written by the data target";
        return run;
    }
    char scratch[] = "/tmp/mirel-pluginkit-XXXXXX";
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
        << "{\"credentials\": {\"PluginKitTest\": {\"ClientSecret\": \"" << kTestSecret << "\"}}}";
    run = RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_FRAME_TIME=0.02 MIREL_VERBOSE=1 MIREL_PROFILE=" +
                             TestProfileName() + " MIREL_HOME='" + folder + "/home' MIREL_SHOTS='" + folder +
                             "/shots' MIREL_DATA_PATH='" + data.string() + "' MIREL_FRAMES=" + std::to_string(frames) +
                             " timeout 120 '" MIREL_KIT_HOST_EXECUTABLE "' 2>&1");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return run;
}

TEST(PluginKitScene, TheTestHalfsTwoAnswersReachTheManagersSubscribersTwoFramesLater)
{
    const MirelRun run = RunPluginKitScene(12);
    ASSERT_EQ(0, run.status) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(std::string::npos, out.find("K74RestKit 0x")) << out;
    EXPECT_NE(std::string::npos, out.find("MirelPlugins 0x")) << out;
    EXPECT_NE(std::string::npos, out.find("PluginKit manager PluginKitSceneManager below PluginKit")) << out;
    const size_t asked = out.find("PluginKit asked in update 3");
    const size_t bare = out.find("PluginKit event Answered in update 5");
    const size_t text = out.find("PluginKit event AnsweredWithText in update 5 payload '{\"level\": 7, \"name\": \"\xC3\xA9t\xC3\xA9\"}'");
    ASSERT_NE(std::string::npos, asked) << out;
    ASSERT_NE(std::string::npos, bare) << out;
    ASSERT_NE(std::string::npos, text) << out;
    EXPECT_LT(asked, bare);
    EXPECT_LT(bare, text);
    // The credential was read from the settings file, once; the missing one is named once (on the
    // verbose level, which this run turns on); the secret itself never shows.
    EXPECT_NE(std::string::npos, out.find("PluginKit credential length " + std::to_string(std::strlen(kTestSecret)))) << out;
    const size_t missing = out.find("PluginKitTest.Missing");
    EXPECT_NE(std::string::npos, missing) << out;
    EXPECT_EQ(std::string::npos, out.find("PluginKitTest.Missing", missing + 1)) << out;
    EXPECT_EQ(std::string::npos, out.find("PluginKitTest.ClientSecret")) << out;
    EXPECT_EQ(std::string::npos, out.find(kTestSecret)) << out;
    // Each answer arrives once.
    EXPECT_EQ(std::string::npos, out.find("PluginKit event Answered in", bare + 1));
}
} // namespace

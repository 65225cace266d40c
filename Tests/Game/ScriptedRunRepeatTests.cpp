// A scripted run of the shipped game repeats exactly: the shipped build started on its play scene,
// on a fixed frame time, with the Tutorial01 drive script (Tests/Fixtures/Drives), run twice, each
// with a fresh home and shots folder. Both runs must print the same log (once timings, addresses
// and the scratch folder are masked), store the same prefs.xml and write the same shots, byte for
// byte; the first must have driven through the finish and drawn the level.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/RunLogMask.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Just past the finish gate (the drive reaches it near frame 900).
const int kFrames = 1000;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ScriptedRun
{
    MirelRun run;
    std::string scratch;
    std::string prefs;
    std::map<std::string, std::string> shots; // file name to bytes
};

ScriptedRun RunTutorialDrive()
{
    ScriptedRun result;
    char folder[] = "/tmp/mirel-repeat-XXXXXX";
    if (!mkdtemp(folder))
        return result;
    result.scratch = folder;
    const std::string input = std::string(MIREL_SOURCE_FIXTURES) + "/Drives/Tutorial01.input";
    // The shared runner's bound is too short for a thousand frames of the full iPad screen on a
    // busy machine; the run is bounded by its own.
    const std::string scratch(folder);
    result.run = RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                    "MIREL_PROFILE=" + TestProfileName() +
                                    " MIREL_START_LEVEL=2 MIREL_FRAME_TIME=0.0166667 MIREL_INPUT='" + input + "' MIREL_HOME='" +
                                    scratch + "/home' MIREL_SHOTS='" + scratch + "/shots' MIREL_DATA_PATH='" MIREL_BUILT_DATA
                                    "' MIREL_FRAMES=" + std::to_string(kFrames) + " timeout 540 '" MIREL_EXECUTABLE "' 2>&1");
    result.prefs = ReadBytes(fs::path(folder) / "home" / "prefs.xml");
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "shots", error))
        result.shots[entry.path().filename().string()] = ReadBytes(entry.path());
    fs::remove_all(folder, error);
    return result;
}

} // namespace

TEST(ScriptedRunRepeat, TheMaskHidesTimingsAddressesAndTheScratchFolderOnly)
{
    const std::string log = "-> registered mono modules MirelEngine 0x55f5c6394448 MirelGame 0x55F5C6394688\n"
                            "- Completed reload, in  0.049 seconds\n"
                            "Total: 49.888877 ms (FindLiveObjects: 7 ms)\n"
                            "-> 5 screenshots in /tmp/mirel-repeat-Ab12/shots\n"
                            "Recording metadata: time 14.85\nRecording metadata: passengers 10\n"
                            "-> presented 1702 frames\n";
    EXPECT_EQ("-> registered mono modules MirelEngine 0x# MirelGame 0x#\n"
              "- Completed reload, in  # seconds\n"
              "Total: # ms (FindLiveObjects: # ms)\n"
              "-> 5 screenshots in <scratch>/shots\n"
              "Recording metadata: time 14.85\nRecording metadata: passengers 10\n"
              "-> presented 1702 frames\n",
              MaskTimingsAndAddresses(log, "/tmp/mirel-repeat-Ab12"));
}

TEST(ScriptedRunRepeat, TwoRunsOfTheTutorialDriveGiveTheSameLogPrefsAndShots)
{
    // Side by side: each has its own home and shots folder, and nothing else is shared.
    ScriptedRun first, second;
    std::thread other([&second] { second = RunTutorialDrive(); });
    first = RunTutorialDrive();
    other.join();
    ASSERT_EQ(0, first.run.status) << first.run.output;
    ASSERT_EQ(0, second.run.status) << second.run.output;
    EXPECT_EQ(std::string::npos, first.run.output.find("Exception")) << first.run.output;

    // The first run did what the drive is for: every frame presented, the level played and, on
    // the touch screen, finished and stored.
    EXPECT_NE(std::string::npos, first.run.output.find("-> presented " + std::to_string(kFrames + 2) + " frames"))
        << first.run.output;
    if (TestProfileName() == "ipad")
    {
        EXPECT_NE(std::string::npos, first.run.output.find("Recording metadata: level Tutorial01")) << first.run.output;
        EXPECT_NE(std::string::npos, first.prefs.find("<string key=\"Result_Tutorial01\">")) << first.prefs;
    }
    EXPECT_FALSE(first.prefs.empty());

    const std::string firstLog = MaskTimingsAndAddresses(first.run.output, first.scratch);
    const std::string secondLog = MaskTimingsAndAddresses(second.run.output, second.scratch);
    if (firstLog != secondLog)
    {
        // The first line that differs, then both logs whole.
        std::istringstream a(firstLog), b(secondLog);
        std::string lineA, lineB;
        int number = 0;
        while (true)
        {
            const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
            ++number;
            if (!moreA && !moreB)
                break;
            if (!moreA || !moreB || lineA != lineB)
            {
                ADD_FAILURE() << "the logs differ at line " << number << ":\n  " << (moreA ? lineA : "(end)") << "\n  "
                              << (moreB ? lineB : "(end)") << "\n--- first:\n" << firstLog << "\n--- second:\n" << secondLog;
                break;
            }
        }
    }
    EXPECT_EQ(first.prefs, second.prefs);

    ASSERT_EQ(5u, first.shots.size()) << first.run.output;
    std::set<std::string> firstNames, secondNames;
    for (const auto& shot : first.shots)
        firstNames.insert(shot.first);
    for (const auto& shot : second.shots)
        secondNames.insert(shot.first);
    EXPECT_EQ(firstNames, secondNames);
    for (const auto& shot : first.shots)
    {
        SCOPED_TRACE(shot.first);
        const auto other = second.shots.find(shot.first);
        if (other != second.shots.end())
        {
            EXPECT_TRUE(shot.second == other->second) << "the two runs' shots differ";
        }
        // Each shot shows a drawn scene, not one flat colour that any two runs would share.
        Image image;
        ASSERT_TRUE(LoadPNGIntoImage(image, shot.second.data(), shot.second.size()));
        std::set<uint32_t> colours;
        const uint8_t* pixels = image.GetImageData();
        for (int y = 0; y < image.GetHeight(); y += 7)
        {
            for (int x = 0; x < image.GetWidth(); x += 7)
            {
                const uint8_t* p = pixels + (size_t(y) * size_t(image.GetWidth()) + size_t(x)) * 4;
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        }
        EXPECT_GT(colours.size(), 8u);
    }
}


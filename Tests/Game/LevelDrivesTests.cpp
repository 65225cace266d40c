// Every built-in level played through the shipped game, headless on the iPad profile with a fixed
// frame time, by the committed input script of the level (Tests/Fixtures/Drives/<level>.txt).
// A drive about the level starts in the play scene with a home whose preferences remember the
// level as the last one played, which the scene then plays; one drive goes the player's way
// instead, from the launch through the menu by taps. The run must reach the finish with at least
// the level's bronze goal of passengers aboard, earn a medal, store the level's result and play
// the completion sequence to its end; a second run must leave the same preferences, print the
// same lines and end on the same picture.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/RunLogMask.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct LevelDrive
{
    const char* level;
    const char* pack;
    // The frames of the run: a few past the frame at which the completion sequence ends.
    int frames;
    // A line the level's own pieces print on the way, or none.
    const char* expectedLine = nullptr;
    // The level text under Content/Resources/Levels, when it is not "<level>.xml".
    const char* textPath = nullptr;
    // Starts of the verbose lines in which moving pieces give their poses at fixed physics
    // steps; each must be printed, and the two runs must print the same ones.
    std::vector<const char*> poseLines = {};
    // From the launch scene through the menu by taps, instead of in the play scene.
    bool throughMenu = false;
};

// Each home (<level>.prefs.xml) remembers its level as the last one played: the play scene
// started on its own plays it, and the menu's list selects it.
const LevelDrive kDrives[] = {
    // The hint trigger sits at the truck's body height, so the truck enters it; the shipped play
    // scene holds no hint card, so the game goes on.
    {"Tutorial01", "Pack1", 1216, "HintOnTruck: the scene has no hint card; the game is not paused"},
    {"Level02", "Pack1", 1233},
    {"Level03", "Pack1", 1294},
    // The mover and the spinner give their poses every second of physics steps.
    {"Level04", "Pack1", 1341, nullptr, nullptr, {"VerticalMover: 'ObsMover(Clone)' step ", "Rotator: 'ObsSpinner(Clone)' step "}},
    {"Level05", "Pack1", 1189},
    {"Level06", "Pack1", 1072},
    {"Level07", "Pack2", 1218},
    {"Level08", "Pack2", 1201},
    {"Level09", "Pack2", 928},
    {"Level10", "Pack2", 1264},
    {"Level11", "Pack2", 1335, "HintOnTruck: the scene has no hint card; the game is not paused"},
    {"SpecialLevel", "Pack2", 1186},
    {"Level12", "Pack3", 1137},
    // The spinner above the last ramp gives its pose every second of physics steps.
    {"Level13", "Pack3", 1257, nullptr, nullptr, {"Rotator: 'ObsSpinner(Clone)' step "}},
    {"Level14", "Pack3", 1413},
    {"Level15", "Pack3", 1171},
    {"Level16", "Pack3", 1239},
    {"Level17", "Pack3", 1498},
    // The downloadable level is listed only by the menu, from its catalogue: the drive taps PLAY
    // on the main view and PLAY LEVEL on the list, which opens on the remembered level.
    {"Dlc01", "Extras", 2160, nullptr, "DLC/DlcPack1/Dlc01.xml", {}, true},
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct DriveRun
{
    MirelRun run;
    std::string prefs, shot, scratch;
    double seconds = 0; // the run's wall time
};

DriveRun RunDrive(const LevelDrive& drive)
{
    DriveRun result;
    char folder[] = "/tmp/mirel-level-drive-XXXXXX";
    if (!mkdtemp(folder))
        return result;
    const fs::path fixtures = fs::path(MIREL_SOURCE_FIXTURES) / "Drives";
    fs::create_directories(fs::path(folder) / "home");
    fs::copy_file(fixtures / (std::string(drive.level) + ".prefs.xml"), fs::path(folder) / "home" / "prefs.xml");
    const fs::path input = fixtures / (std::string(drive.level) + ".txt");
    const std::string scratch(folder);
    result.scratch = scratch;
    // No seed is set: the fixed frame time fixes the scripts' random seed. The verbose log says
    // when the level is complete and when its result is shown.
    const std::string start = drive.throughMenu ? "" : "MIREL_START_LEVEL=2 ";
    // The software renderer draws on the game's own thread: the drives run side by side under
    // the suite, where handing each frame's tiles to rasteriser threads costs processor time
    // that a busy machine does not have to spare. Only the shot ticks are drawn, the last one
    // among them: the checks read no other pixels. The bound is only against a hung run: a slow
    // machine takes longer, and that decides nothing.
    const auto began = std::chrono::steady_clock::now();
    result.run = RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 MIREL_DRAW_SHOTS_ONLY=1 MIREL_PROFILE=ipad MIREL_VERBOSE=1 " +
                                    start + "MIREL_FRAME_TIME=0.0166667 MIREL_INPUT='" + input.string() + "' MIREL_HOME='" + scratch +
                                    "/home' MIREL_SHOTS='" + scratch + "/shots' MIREL_DATA_PATH='" MIREL_BUILT_DATA "' MIREL_FRAMES=" +
                                    std::to_string(drive.frames) + " timeout 1400 '" MIREL_EXECUTABLE "' 2>&1");
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    result.prefs = ReadFile(fs::path(folder) / "home" / "prefs.xml");
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", drive.frames - 1);
    result.shot = ReadFile(fs::path(folder) / "shots" / name);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

// The stored result "rank%count goal%bonus%hundredths%passengers%", split; empty when none.
std::vector<int> StoredResult(const std::string& prefs, const std::string& level)
{
    const std::string key = "<string key=\"Result_" + level + "\">";
    for (size_t found = prefs.find(key); found != std::string::npos; found = prefs.find(key, found + 1))
    {
        size_t at = found + key.size();
        std::vector<int> fields(5);
        bool whole = true;
        for (int& field : fields)
            whole = whole && ScanNumber(prefs, at, true, field) && ScanLiteral(prefs, at, "%");
        if (whole && ScanLiteral(prefs, at, "</string>"))
            return fields;
    }
    return {};
}

// The level's bronze goal of passengers, from its text in the game's content.
int BronzePassengers(const LevelDrive& drive)
{
    const std::string path = drive.textPath ? drive.textPath : std::string(drive.level) + ".xml";
    const std::string text = ReadFile(fs::path(MIREL_SOURCE_DIR_FOR_TESTS) / "Content" / "Resources" / "Levels" / path);
    const std::string opening = "<Bronze Second=\"";
    for (size_t found = text.find(opening); found != std::string::npos; found = text.find(opening, found + 1))
    {
        size_t at = found + opening.size();
        int second = 0, first = 0;
        if (ScanNumber(text, at, false, second) && ScanLiteral(text, at, "\" First=\"") &&
            ScanNumber(text, at, false, first) && ScanLiteral(text, at, "\""))
            return first;
    }
    return -1;
}

// The lines that start with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> found;
    while (std::getline(lines, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

// The last value a "Recording metadata: <what> " line of the finish gave.
std::string FinishValue(const std::string& output, const std::string& what)
{
    const std::string tag = "Recording metadata: " + what + " ";
    const size_t at = output.rfind(tag);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

class LevelDrives : public ::testing::TestWithParam<LevelDrive>
{
};

void PrintTo(const LevelDrive& drive, std::ostream* stream)
{
    *stream << drive.level;
}
} // namespace

TEST_P(LevelDrives, TheCommittedDriveFinishesTheLevelWithAMedalAndRepeatsExactly)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drives are written for the iPad's touch zones";
    }
    const LevelDrive& drive = GetParam();
    const int bronze = BronzePassengers(drive);
    ASSERT_GT(bronze, 0) << "the level text's bronze goal";

    // The two runs at once: each is a separate process with its own home.
    DriveRun first, second;
    std::thread other([&] { second = RunDrive(drive); });
    first = RunDrive(drive);
    other.join();
    const std::string& output = first.run.output;
    ASSERT_EQ(0, first.run.status) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("is not among the built-in level resources")) << output;
    if (drive.expectedLine)
    {
        EXPECT_NE(std::string::npos, output.find(drive.expectedLine)) << output;
    }
    if (!drive.throughMenu)
    {
        // The play scene took the level from the home (the first level is its own fallback).
        const std::string played = std::string(drive.level) == "Tutorial01" ? "the built-in first level"
                                                                           : std::string("the last played level '") + drive.level + "'";
        EXPECT_NE(std::string::npos, output.find("LevelController: no level chosen; playing " + played)) << output;
    }
    // The finish gate was reached in this level, and the run went on past the completion sequence.
    ASSERT_EQ(drive.level, FinishValue(output, "level")) << output;
    EXPECT_NE(std::string::npos, output.find(std::string("LevelController: the result of '") + drive.level + "' is shown"))
        << "the completion sequence ended before the last frame\n" << output;
    const int delivered = std::atoi(FinishValue(output, "passengers").c_str());
    EXPECT_GE(delivered, bronze) << output;
    const std::vector<int> result = StoredResult(first.prefs, drive.level);
    ASSERT_EQ(5u, result.size()) << first.prefs;
    EXPECT_GE(result[0], 1) << "a medal: the rank of the stored result";
    EXPECT_EQ(delivered, result[4]) << first.prefs;
    EXPECT_GT(result[3], 0) << "the time in hundredths";
    EXPECT_FALSE(first.shot.empty()) << output;
    std::cout << drive.level << " (" << drive.pack << "): " << delivered << " passengers, rank " << result[0] << ", count goal "
              << result[1] << ", bonus " << result[2] << ", " << result[3] / 100.0 << " s; " << drive.frames << " frames in "
              << first.seconds << " s and " << second.seconds << " s\n";

    ASSERT_EQ(0, second.run.status) << second.run.output;
    EXPECT_TRUE(first.prefs == second.prefs) << first.prefs << "\n---\n" << second.prefs;
    EXPECT_EQ(MaskTimingsAndAddresses(output, first.scratch), MaskTimingsAndAddresses(second.run.output, second.scratch));
    EXPECT_TRUE(first.shot == second.shot) << "the final shots differ";
    for (const char* prefix : drive.poseLines)
    {
        const std::vector<std::string> poses = LinesStartingWith(output, prefix);
        // One a second of the level at least, from the start to the finish.
        EXPECT_GE(poses.size(), 10u) << prefix << "\n" << output;
        EXPECT_EQ(poses, LinesStartingWith(second.run.output, prefix)) << prefix;
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInLevels, LevelDrives, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<LevelDrive>& info) { return std::string(info.param.level); });

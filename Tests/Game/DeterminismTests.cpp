// A reproducible run (a fixed frame time, a scripted input, the fixed random seed) is a pure
// function of its inputs, whatever the machine does beside it. The shipped game is driven to a
// level's stored result and through its whole completion sequence twice, the second time beside
// busy processes on twice the machine's processors; the per-frame trace (MIREL_TRACE), the log less
// durations, addresses and the scratch folder, prefs.xml and every shot (one a second,
// MIREL_SHOT_INTERVAL; the ticks between are not drawn) must agree byte for byte. Tutorial01 starts in the play scene; Level04, whose
// mover and spinner move on their own, is reached through the menu.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/RunLogMask.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const int kShotInterval = 60; // one a second at 60 frames a second

struct DeterminismDrive
{
    const char* level;
    const char* input; // under Tests/Fixtures/Determinism
    const char* prefs; // the start home's prefs.xml there, or none
    int startScene;    // MIREL_START_LEVEL, or -1 for the launch scene
    // Past the end of the completion sequence (the result shown, its medals landed).
    int frames;
};

const DeterminismDrive kDrives[] = {
    {"Tutorial01", "Tutorial01.input", nullptr, 2, 1500},
    {"Level04", "Level04.input", "Level04.prefs.xml", -1, 2520},
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Busy processes, one per count, spinning until the object goes; a child also ends with the
// test process, so none outlives it.
class BusyLoad
{
public:
    explicit BusyLoad(int processes)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < processes; ++i)
        {
            const pid_t child = fork();
            if (child == 0)
            {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                for (volatile unsigned long spin = 0;; spin = spin + 1)
                {
                }
            }
            if (child > 0)
                m_Children.push_back(child);
        }
    }
    ~BusyLoad()
    {
        for (pid_t child : m_Children)
            kill(child, SIGKILL);
        for (pid_t child : m_Children)
            waitpid(child, nullptr, 0);
    }
    size_t Count() const { return m_Children.size(); }

private:
    std::vector<pid_t> m_Children;
};

// Twice the processors, unless MIREL_DETERMINISM_LOAD names another count (a shared machine).
int LoadProcesses()
{
    if (const char* text = std::getenv("MIREL_DETERMINISM_LOAD"); text && *text)
        return std::atoi(text);
    const unsigned processors = std::thread::hardware_concurrency();
    return int(2 * (processors ? processors : 4));
}

struct DriveRun
{
    MirelRun run;
    std::string scratch, trace, prefs;
    std::map<std::string, std::string> shots; // file name to bytes
};

DriveRun RunDrive(const DeterminismDrive& drive)
{
    DriveRun result;
    char folder[] = "/tmp/mirel-determinism-XXXXXX";
    if (!mkdtemp(folder))
        return result;
    result.scratch = folder;
    const fs::path fixtures = fs::path(MIREL_SOURCE_FIXTURES) / "Determinism";
    fs::create_directories(fs::path(folder) / "home");
    if (drive.prefs)
        fs::copy_file(fixtures / drive.prefs, fs::path(folder) / "home" / "prefs.xml");
    const std::string scratch(folder);
    const std::string start = drive.startScene >= 0 ? "MIREL_START_LEVEL=" + std::to_string(drive.startScene) + " " : "";
    result.run = RunCapturingOutput(
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MIREL_DRAW_SHOTS_ONLY=1 MIREL_PROFILE=ipad MIREL_VERBOSE=1 " + start +
        "MIREL_FRAME_TIME=0.0166667 MIREL_INPUT='" + (fixtures / drive.input).string() + "' MIREL_HOME='" + scratch +
        "/home' MIREL_SHOTS='" + scratch + "/shots' MIREL_SHOT_INTERVAL=" + std::to_string(kShotInterval) + " MIREL_TRACE='" +
        scratch + "/trace.txt' MIREL_DATA_PATH='" MIREL_BUILT_DATA "' MIREL_FRAMES=" + std::to_string(drive.frames) +
        " timeout 1400 '" MIREL_EXECUTABLE "' 2>&1");
    result.trace = ReadFile(fs::path(folder) / "trace.txt");
    result.prefs = ReadFile(fs::path(folder) / "home" / "prefs.xml");
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "shots", error))
        result.shots[entry.path().filename().string()] = ReadFile(entry.path());
    fs::remove_all(folder, error);
    return result;
}

// The first line at which two texts differ, both sides; empty when they agree.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream first(a), second(b);
    std::string lineA, lineB;
    for (int number = 1;; ++number)
    {
        const bool moreA = bool(std::getline(first, lineA)), moreB = bool(std::getline(second, lineB));
        if (!moreA && !moreB)
            return "";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(number) + ":\n  " + (moreA ? lineA : "(end)") + "\n  " + (moreB ? lineB : "(end)");
    }
}

// The rank of the stored result "rank%count goal%bonus%hundredths%passengers%"; -1 when none.
int StoredRank(const std::string& prefs, const std::string& level)
{
    const std::string key = "<string key=\"Result_" + level + "\">";
    const size_t found = prefs.find(key);
    size_t at = found == std::string::npos ? 0 : found + key.size();
    int rank = -1;
    if (found == std::string::npos || !ScanNumber(prefs, at, false, rank) || !ScanLiteral(prefs, at, "%"))
        return -1;
    return rank;
}

class Determinism : public ::testing::TestWithParam<DeterminismDrive>
{
};

void PrintTo(const DeterminismDrive& drive, std::ostream* stream)
{
    *stream << drive.level;
}
} // namespace

TEST_P(Determinism, TheDriveGivesTheSameTraceLogPrefsAndShotsBesideABusyMachine)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drives are written for the iPad's touch zones";
    }
    const DeterminismDrive& drive = GetParam();
    const DriveRun quiet = RunDrive(drive);
    DriveRun busy;
    {
        BusyLoad load(LoadProcesses());
        ASSERT_GT(load.Count(), 0u);
        busy = RunDrive(drive);
    }

    // The first run did what the drive is for: every frame traced, the level finished with a
    // medal, the result stored and the completion sequence over before the run ended.
    const std::string& output = quiet.run.output;
    ASSERT_EQ(0, quiet.run.status) << output;
    ASSERT_EQ(0, busy.run.status) << busy.run.output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_NE(std::string::npos, quiet.trace.find("\nframe " + std::to_string(drive.frames) + " ")) << quiet.trace;
    EXPECT_NE(std::string::npos, output.find("Recording metadata: level " + std::string(drive.level))) << output;
    EXPECT_GE(StoredRank(quiet.prefs, drive.level), 1) << quiet.prefs;
    EXPECT_NE(std::string::npos, output.find("LevelController: the result of '" + std::string(drive.level) + "' is shown"))
        << output;
    EXPECT_GE(quiet.shots.size(), size_t(drive.frames / kShotInterval)) << output;
    // Over, and come to rest: the last shot is the one of a second before it.
    char last[32], before[32];
    std::snprintf(last, sizeof(last), "frame%04d.png", drive.frames - 1);
    std::snprintf(before, sizeof(before), "frame%04d.png", (drive.frames - 2) / kShotInterval * kShotInterval);
    ASSERT_EQ(1u, quiet.shots.count(last)) << output;
    ASSERT_EQ(1u, quiet.shots.count(before)) << output;
    EXPECT_TRUE(quiet.shots.at(last) == quiet.shots.at(before)) << "the completion sequence still moves at the run's end";

    // Byte for byte, the trace named by the first frame at which the runs part.
    const std::string traceDifference = FirstDifference(quiet.trace, busy.trace);
    EXPECT_EQ("", traceDifference) << "the traces part at " << traceDifference;
    const std::string logDifference =
        FirstDifference(MaskTimingsAndAddresses(output, quiet.scratch), MaskTimingsAndAddresses(busy.run.output, busy.scratch));
    EXPECT_EQ("", logDifference) << "the logs differ at " << logDifference;
    EXPECT_TRUE(quiet.prefs == busy.prefs) << quiet.prefs << "\n---\n" << busy.prefs;
    ASSERT_EQ(quiet.shots.size(), busy.shots.size());
    for (const auto& [name, bytes] : quiet.shots)
    {
        const auto other = busy.shots.find(name);
        ASSERT_NE(busy.shots.end(), other) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInLevels, Determinism, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<DeterminismDrive>& info) { return std::string(info.param.level); });

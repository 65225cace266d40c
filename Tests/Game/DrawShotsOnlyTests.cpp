// A headless run that draws only its shot ticks (MIREL_DRAW_SHOTS_ONLY=1) is the same run as one
// that draws every tick: the shipped game's first level driven by the committed drive, once each
// way side by side, gives the same shots byte for byte (mid-drive, with the truck and passengers
// moving) and the same log, and the lean run says how many ticks it left undrawn.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/RunLogMask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{
const int kFrames = 240;
const int kShotInterval = 80;

struct ShotRun
{
    MirelRun run;
    std::string scratch;
    std::map<std::string, std::string> shots; // file name to bytes
};

ShotRun RunTutorialDrive(bool drawShotsOnly)
{
    ShotRun result;
    char folder[] = "/tmp/mirel-draw-shots-XXXXXX";
    if (!mkdtemp(folder))
        return result;
    result.scratch = folder;
    const fs::path drives = fs::path(MIREL_SOURCE_FIXTURES) / "Drives";
    fs::create_directories(fs::path(folder) / "home");
    fs::copy_file(drives / "Tutorial01.prefs.xml", fs::path(folder) / "home" / "prefs.xml");
    result.run = RunCapturingOutput(
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 ") +
        (drawShotsOnly ? "MIREL_DRAW_SHOTS_ONLY=1 " : "") + "MIREL_PROFILE=ipad MIREL_START_LEVEL=2 MIREL_FRAME_TIME=0.0166667 MIREL_INPUT='" +
        (drives / "Tutorial01.txt").string() + "' MIREL_HOME='" + result.scratch + "/home' MIREL_SHOTS='" + result.scratch +
        "/shots' MIREL_SHOT_INTERVAL=" + std::to_string(kShotInterval) + " MIREL_DATA_PATH='" MIREL_BUILT_DATA "' MIREL_FRAMES=" +
        std::to_string(kFrames) + " timeout 1400 '" MIREL_EXECUTABLE "' 2>&1");
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / "shots", error))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        result.shots[entry.path().filename().string()] =
            std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    fs::remove_all(folder, error);
    return result;
}

// The log without the line that only the lean run prints.
std::string WithoutUndrawnCount(const std::string& log)
{
    std::string kept;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        if (log.compare(start, 3, "-> ") != 0 || log.find(" ticks drew no pixels", start) >= end)
            kept.append(log, start, end - start);
        start = end;
    }
    return kept;
}
} // namespace

TEST(DrawShotsOnly, TheShotsAndTheLogEqualThoseOfARunThatDrawsEveryTick)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drive is written for the iPad's touch zones";
    }
    ShotRun full, lean;
    std::thread other([&] { lean = RunTutorialDrive(true); });
    full = RunTutorialDrive(false);
    other.join();
    ASSERT_EQ(0, full.run.status) << full.run.output;
    ASSERT_EQ(0, lean.run.status) << lean.run.output;

    // Every 80th tick and the handful spread over the run, the last tick among them.
    std::map<std::string, bool> expected;
    for (int tick = 0; tick < kFrames; ++tick)
        if (tick % kShotInterval == 0 || tick == kFrames - 1 || tick == (kFrames - 1) / 4 || tick == (kFrames - 1) / 2 ||
            tick == 3 * (kFrames - 1) / 4)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame%04d.png", tick);
            expected[name] = true;
        }
    ASSERT_EQ(expected.size(), full.shots.size()) << full.run.output;
    for (const auto& [name, bytes] : full.shots)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(1u, expected.count(name));
        const auto other = lean.shots.find(name);
        ASSERT_NE(lean.shots.end(), other);
        EXPECT_TRUE(bytes == other->second) << "the shot differs from the one drawn with every tick";
    }
    // Shots of a moving drive: no two alike, so an unchanged framebuffer would have shown.
    EXPECT_FALSE(full.shots.at("frame0080.png") == full.shots.at("frame0160.png"));

    const std::string undrawn = "-> " + std::to_string(kFrames - int(expected.size())) + " ticks drew no pixels\n";
    EXPECT_NE(std::string::npos, lean.run.output.find(undrawn)) << lean.run.output;
    EXPECT_EQ(std::string::npos, full.run.output.find("ticks drew no pixels")) << full.run.output;
    EXPECT_EQ(MaskTimingsAndAddresses(full.run.output, full.scratch),
              MaskTimingsAndAddresses(WithoutUndrawnCount(lean.run.output), lean.scratch));
}

// The drive in `mirel`, headless: the PlayDrive scene is the play scene's controller, input, the
// game's truck on its two wheel colliders and three passengers on its bed, over the built-in first
// level. An input script puts one finger on the right-hand zone of the iPad's 2048 x 1536 screen
// now and then; the truck must drive the level to its finish gate, which completes the level and
// stores its result, with the count of passengers still aboard. The run is repeated,
// and under one and under four job workers (the scheduler follows the process's CPU affinity):
// the stored result and the frame of the finish must not change.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const int kFrames = 1000;
// The finish gate of Tutorial01 stands at z 160 and is 6 deep.
const float kGateNearZ = 157.0f;
const float kTruckHalfLength = 1.2f;
const float kStartZ = 6.0f;

// The committed Tutorial01 drive (Tests/Fixtures/Drives): a finger on the right half, lifted
// before the ramp and the bump, so the load stays on the bed.
const std::string kDriveScript = std::string(MIREL_SOURCE_FIXTURES) + "/Drives/Tutorial01.input";

struct Drive
{
    MirelRun run;
    std::string prefs;   // MIREL_HOME/prefs.xml after the run
};

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// `cpus`: a taskset list ("0-1"), or empty for the whole machine.
Drive RunDrive(const std::string& cpus)
{
    Drive drive;
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "PlayDrive";
    if (!fs::exists(scene / "mainData"))
    {
        drive.run.output = scene.string() + " is written by the data target";
        return drive;
    }
    char scratch[] = "/tmp/mirel-playdrive-XXXXXX";
    if (!mkdtemp(scratch))
        return drive;
    const fs::path data = fs::path(scratch) / "Data";
    LinkTestSceneData(scene, data, true);
    const fs::path input = kDriveScript;
    const std::string scratchText(scratch);
    const std::string pin = cpus.empty() ? std::string() : "taskset -c " + cpus + " ";
    drive.run = RunCapturingOutput(pin + "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MIREL_PROFILE=" +
                                   TestProfileName() + " MIREL_FRAME_TIME=0.0166667 MIREL_INPUT='" + input.string() +
                                   "' MIREL_HOME='" + scratchText + "/home' MIREL_SHOTS='" + scratchText +
                                   "/shots' MIREL_DATA_PATH='" + data.string() + "' MIREL_FRAMES=" + std::to_string(kFrames) +
                                   " timeout 280 '" MIREL_EXECUTABLE "' 2>&1");
    drive.prefs = ReadText(fs::path(scratch) / "home" / "prefs.xml");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return drive;
}

// The probe's lines of one kind ("PlayDrive <tag> ..."), split into words.
std::vector<std::vector<std::string>> Lines(const std::string& output, const std::string& tag)
{
    std::vector<std::vector<std::string>> lines;
    for (auto& words : LinesTagged(output, "PlayDrive"))
        if (words.size() > 1 && words[1] == tag)
            lines.push_back(words);
    return lines;
}

// The stored result text of the level, "" when none.
std::string StoredResult(const std::string& prefs)
{
    const std::string key = "key=\"Result_Tutorial01\">";
    const size_t at = prefs.find(key);
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size();
    return prefs.substr(from, prefs.find('<', from) - from);
}

struct Outcome
{
    std::string result;
    std::string endedLine;
};

Outcome Check(const Drive& drive, const std::string& what)
{
    SCOPED_TRACE(what);
    Outcome outcome;
    EXPECT_EQ(0, drive.run.status) << drive.run.output;
    EXPECT_EQ(std::string::npos, drive.run.output.find("Exception")) << drive.run.output;
    const auto frames = Lines(drive.run.output, "frame");
    EXPECT_GT(frames.size(), size_t(kFrames / 10 - 5)) << drive.run.output;
    for (const auto& words : frames)
    {
        // PlayDrive frame N pos x y z view vx vy vz gear G speed S ...
        if (words.size() < 11)
        {
            ADD_FAILURE() << "short line";
            continue;
        }
        const float vx = std::strtof(words[8].c_str(), nullptr), vy = std::strtof(words[9].c_str(), nullptr);
        const float depth = std::strtof(words[10].c_str(), nullptr);
        EXPECT_TRUE(vx > 0.0f && vx < 1.0f && vy > 0.0f && vy < 1.0f && depth > 0.0f)
            << "the truck stays in the view at frame " << words[2];
    }
    const auto ended = Lines(drive.run.output, "ended");
    outcome.result = StoredResult(drive.prefs);
    if (TestProfileName() == "ipad")
    {
        // The finger drives the truck through the gate: the level is complete and stored.
        EXPECT_EQ(1u, ended.size()) << drive.run.output;
        // PlayDrive ended frame N z Z aboard A
        if (!ended.empty() && ended[0].size() >= 8)
        {
            EXPECT_GE(std::strtof(ended[0][5].c_str(), nullptr) + kTruckHalfLength, kGateNearZ) << "its nose reached the gate";
            EXPECT_LT(std::strtof(ended[0][5].c_str(), nullptr), kGateNearZ + 6.0f) << "within the gate";
            outcome.endedLine = ended[0][3];
            // The count stored (the fifth value; the fourth is the time) is the passengers the
            // probe saw aboard at the end.
            const std::string aboard = ended[0][7];
            EXPECT_GT(std::atoi(aboard.c_str()), 0) << "some of the load reached the gate";
            EXPECT_FALSE(outcome.result.empty()) << drive.prefs;
            std::vector<std::string> fields;
            std::stringstream split(outcome.result);
            for (std::string field; std::getline(split, field, '%');)
                fields.push_back(field);
            EXPECT_EQ(5u, fields.size()) << outcome.result;
            if (fields.size() == 5)
            {
                EXPECT_EQ(aboard, fields[4]) << outcome.result;
            }
        }
    }
    else
    {
        // The desktop has no drive zones: the finger does nothing and the truck stays.
        EXPECT_TRUE(ended.empty()) << drive.run.output;
        EXPECT_EQ("", outcome.result);
        EXPECT_FALSE(frames.empty());
        if (!frames.empty() && frames.back().size() > 6)
        {
            EXPECT_NEAR(kStartZ, std::strtof(frames.back()[6].c_str(), nullptr), 0.5f);
        }
    }
    return outcome;
}
} // namespace

TEST(PlayDriveScene, AFingerOnTheRightZoneDrivesTheTutorialToItsFinishTheSameWayEachRun)
{
    const Outcome first = Check(RunDrive(""), "first run");
    const Outcome second = Check(RunDrive(""), "second run");
    const Outcome oneWorker = Check(RunDrive("0-1"), "one job worker");
    const Outcome fourWorkers = Check(RunDrive("0-4"), "four job workers");
    for (const Outcome* other : {&second, &oneWorker, &fourWorkers})
    {
        EXPECT_EQ(first.result, other->result);
        EXPECT_EQ(first.endedLine, other->endedLine);
    }
}

// The last shot: the probe keeps the camera 40 beside the truck, 3 above and 4 ahead, looking
// back along -x with 40 degrees of vertical field, so the truck's centre projects to a viewport
// point worked here from that pose alone; the probe's logged point must agree, the shot must show
// the truck's red there, the truck must have stopped where the drive ends, and the picture must
// match its golden.
TEST(PlayDriveScene, TheLastShotShowsTheTruckWhereTheFollowingCameraProjectsIt)
{
    const fs::path input = kDriveScript;
    Image picture, shot;
    std::string output;
    const bool taken = RunAndTakeLastShot("PlayDrive", kFrames, 128, 96, picture, output, &shot,
                                          "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input.string() + "'");
    ASSERT_TRUE(taken) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const float halfHeight = 40.0f * std::tan(40.0f * 3.14159265f / 360.0f);
    const float aspect = float(shot.GetWidth()) / float(shot.GetHeight());
    const float expectedX = 0.5f + (-4.0f) / (2.0f * halfHeight * aspect);
    const float expectedY = 0.5f + (-3.0f) / (2.0f * halfHeight);
    const auto frames = Lines(output, "frame");
    ASSERT_FALSE(frames.empty()) << output;
    const auto& last = frames.back();
    ASSERT_GE(last.size(), 11u);
    EXPECT_EQ(std::to_string(kFrames), last[2]) << "the probe's last line is the shot's frame";
    EXPECT_NEAR(expectedX, std::strtof(last[8].c_str(), nullptr), 0.002f);
    EXPECT_NEAR(expectedY, std::strtof(last[9].c_str(), nullptr), 0.002f);
    EXPECT_NEAR(40.0f, std::strtof(last[10].c_str(), nullptr), 0.01f);

    const int column = int(std::lround(expectedX * float(shot.GetWidth())));
    const int row = int(std::lround(expectedY * float(shot.GetHeight())));
    ASSERT_TRUE(column >= 0 && row >= 0 && column < shot.GetWidth() && row < shot.GetHeight());
    const uint8_t* pixel = shot.GetImageData() + (size_t(row) * size_t(shot.GetWidth()) + size_t(column)) * 4;
    EXPECT_GT(int(pixel[0]), int(pixel[1]) + 40) << "the truck's red body";
    EXPECT_GT(int(pixel[0]), int(pixel[2]) + 40) << "the truck's red body";

    // Where the truck stopped: within the finish gate on the iPad, at the start on the desktop
    // (which has no drive zones).
    const float endZ = std::strtof(last[6].c_str(), nullptr);
    if (TestProfileName() == "ipad")
    {
        EXPECT_GE(endZ + kTruckHalfLength, kGateNearZ) << "the truck drove to the gate";
        EXPECT_LT(endZ, kGateNearZ + 6.0f) << "and stopped within it";
    }
    else
    {
        EXPECT_NEAR(kStartZ, endZ, 0.5f);
    }

    // The drive's contacts after the ramp are chaotic: where multiply-adds are fused the truck
    // stops up to a few units from where the golden's did (1.8 seen), and the following camera
    // slides the world under it by 3.3 pixels a unit at this size, moving 6% of the pixels. Up to
    // 15% may differ there (a slide of some 4 units); elsewhere every pixel holds to 2/255.
    ExpectNearGolden(picture, "PlayDrive/LastShot-" + TestProfileName() + ".png", MathTest::kMayFuseMultiplyAdd ? 0.15 : 0.0);
}

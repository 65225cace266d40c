// Scripted physics scenes run by the real `mirel`, headless: a four-wheel body a script settles,
// drives and brakes (speeds and rpm logged every fixed step), and a crate dropped on the ground
// whose script receives OnCollisionEnter with the contact on the ground, while a second script
// throwing in the same message is logged and the simulation goes on, and a crate that comes to
// rest on a mesh-collider ground.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Runs the test scene's Data folder (with the test scripts) for the frames.
MirelRun RunScene(const char* name, int frames)
{
    char scratch[] = "/tmp/mirel-scripted-physics-XXXXXX";
    if (!mkdtemp(scratch))
        return MirelRun{-1, "mkdtemp failed"};
    const fs::path scene = fs::path(MIREL_TEST_DATA) / name;
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    MirelRun run = RunMirelHeadless(data.string(), frames, scratch);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return run;
}

struct DriveStep
{
    std::string phase;
    float speed, rpm, height;
    bool grounded;
};
} // namespace

TEST(ScriptedPhysics, AFourWheelBodyAcceleratesUnderMotorTorqueAndStopsUnderBrakeWithoutNaN)
{
    const MirelRun run = RunScene("WheelDrive", 420);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("WheelCollider requires")) << run.output;

    std::vector<DriveStep> steps;
    bool sawWheels = false;
    for (const auto& words : LinesTagged(run.output, "DriveProbe"))
    {
        if (words.size() == 3 && words[1] == "wheels")
        {
            EXPECT_EQ("4", words[2]);
            sawWheels = true;
            continue;
        }
        ASSERT_EQ(7u, words.size());
        steps.push_back(DriveStep{words[1], std::strtof(words[3].c_str(), nullptr), std::strtof(words[4].c_str(), nullptr),
                                  std::strtof(words[5].c_str(), nullptr), words[6] == "1"});
    }
    ASSERT_TRUE(sawWheels) << run.output;
    ASSERT_GT(steps.size(), 300u) << run.output;
    for (const DriveStep& step : steps)
    {
        ASSERT_TRUE(std::isfinite(step.speed) && std::isfinite(step.rpm) && std::isfinite(step.height)) << run.output;
        // The body rides on its suspension, never on its own box.
        EXPECT_GT(step.height, 0.8f);
        EXPECT_LT(step.height, 1.35f);
    }
    // Settled: still, on the ground.
    const DriveStep& settled = steps[49];
    ASSERT_EQ("settle", settled.phase);
    EXPECT_TRUE(settled.grounded);
    EXPECT_NEAR(0.0f, settled.speed, 0.1f);
    // Driving: faster at the end than half way, the wheels turning forward.
    const DriveStep& halfway = steps[99];
    const DriveStep& driven = steps[149];
    ASSERT_EQ("drive", driven.phase);
    EXPECT_GT(halfway.speed, 1.0f);
    EXPECT_GT(driven.speed, halfway.speed + 1.0f);
    EXPECT_GT(driven.rpm, 0.0f);
    EXPECT_TRUE(driven.grounded);
    // Braking: over the last fifty steps the body stands (the locked wheels let it rock by a few
    // centimetres per second, but it goes nowhere) and the wheels do not turn.
    ASSERT_EQ("brake", steps.back().phase);
    float drift = 0.0f;
    for (size_t i = steps.size() - 50; i < steps.size(); ++i)
    {
        drift += steps[i].speed * 0.02f;
        EXPECT_LT(std::fabs(steps[i].speed), 0.25f) << "step " << i + 1;
        EXPECT_EQ(0.0f, steps[i].rpm) << "step " << i + 1;
    }
    EXPECT_LT(std::fabs(drift), 0.02f) << "metres moved in the last second";
}

TEST(ScriptedPhysics, ADroppedCrateGetsOnCollisionEnterAtTheGroundAndAThrowingScriptDoesNotStopTheStep)
{
    const MirelRun run = RunScene("CollisionDrop", 120);
    ASSERT_EQ(0, run.status) << run.output;
    // The scene also carries a floating body with a hinge, a configurable joint and a constant
    // force, all read from the data builder's fields.
    EXPECT_EQ(std::string::npos, run.output.find("illegal parameters")) << run.output;
    const auto enters = LinesTagged(run.output, "CollisionProbe");
    std::vector<std::vector<std::string>> entered, heights;
    for (const auto& words : enters)
        (words[1] == "enter" ? entered : heights).push_back(words);
    ASSERT_EQ(1u, entered.size()) << run.output;
    const std::vector<std::string>& enter = entered[0];
    ASSERT_EQ(11u, enter.size());
    EXPECT_EQ("Ground", enter[2]);
    EXPECT_EQ("4", enter[3]) << "a face resting on a face touches at its four corners";
    // The ground's top face is y = 0 with normal +y; the crate's face is 1 x 1 about x = z = 0.
    EXPECT_NEAR(0.5f, std::fabs(std::strtof(enter[4].c_str(), nullptr)), 1e-3f);
    EXPECT_NEAR(0.0f, std::strtof(enter[5].c_str(), nullptr), 1e-3f);
    EXPECT_NEAR(0.5f, std::fabs(std::strtof(enter[6].c_str(), nullptr)), 1e-3f);
    EXPECT_NEAR(0.0f, std::strtof(enter[7].c_str(), nullptr), 1e-3f);
    EXPECT_NEAR(1.0f, std::strtof(enter[8].c_str(), nullptr), 1e-3f);
    EXPECT_NEAR(0.0f, std::strtof(enter[9].c_str(), nullptr), 1e-3f);
    EXPECT_EQ("own", enter[10]);

    // The exception of the other script was logged with its stack, and the crate came to rest.
    EXPECT_NE(std::string::npos, run.output.find("InvalidOperationException: ThrowingCollisionProbe Ground")) << run.output;
    ASSERT_GT(heights.size(), 60u);
    // Resting one skin width (the scene's minimum penetration, 0.01) deep in the ground.
    EXPECT_NEAR(0.49f, std::strtof(heights.back()[2].c_str(), nullptr), 1e-3f);
}

TEST(ScriptedPhysics, ACrateDroppedOnAMeshColliderGroundRestsAndFeelsTheGroundsSurface)
{
    const MirelRun run = RunScene("MeshDrop", 120);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;
    std::vector<std::vector<std::string>> entered, heights;
    for (const auto& words : LinesTagged(run.output, "CollisionProbe"))
        (words[1] == "enter" ? entered : heights).push_back(words);
    ASSERT_EQ(1u, entered.size()) << run.output;
    const std::vector<std::string>& enter = entered[0];
    ASSERT_EQ(11u, enter.size());
    EXPECT_EQ("Ground", enter[2]);
    // The mesh ground is the plane y = 0 facing up.
    EXPECT_NEAR(0.0f, std::strtof(enter[5].c_str(), nullptr), 1e-3f);
    EXPECT_NEAR(0.0f, std::strtof(enter[7].c_str(), nullptr), 1e-3f);
    EXPECT_NEAR(1.0f, std::strtof(enter[8].c_str(), nullptr), 1e-3f);
    EXPECT_NEAR(0.0f, std::strtof(enter[9].c_str(), nullptr), 1e-3f);
    EXPECT_EQ("own", enter[10]);
    ASSERT_GT(heights.size(), 60u);
    // At rest for the last twenty frames, a skin width (0.01) deep: on a triangle mesh the kit
    // lets a box settle within a few millimetres rather than exactly.
    for (size_t i = heights.size() - 20; i < heights.size(); ++i)
        EXPECT_NEAR(0.49f, std::strtof(heights[i][2].c_str(), nullptr), 3e-3f) << "frame " << i;
}

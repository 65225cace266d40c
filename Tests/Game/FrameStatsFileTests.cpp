// MIREL_FRAME_STATS: the shell writes one line per player frame, its wall time and the parts the
// player loop timed (physics, scripts, rendering), its draw calls and whether it was a screenshot
// frame, for the frame benchmarks. Read back from a headless run of the PlayDrive scene.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct StatsLine
{
    int frame;
    long long total, physics, scripts, render;
    int draws, shot;
};

std::vector<StatsLine> ReadStats(const std::string& path)
{
    std::vector<StatsLine> lines;
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text))
    {
        std::istringstream fields(text);
        std::string tag;
        StatsLine line{};
        if (fields >> tag >> line.frame >> line.total >> line.physics >> line.scripts >> line.render >> line.draws >> line.shot &&
            tag == "frame")
            lines.push_back(line);
        else
            ADD_FAILURE() << "unreadable line: " << text;
    }
    return lines;
}
} // namespace

TEST(FrameStatsFile, EachPlayerFrameWritesItsTimesDrawsAndShotFlag)
{
    char folder[] = "/tmp/mirel-framestats-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string stats = std::string(folder) + "/frames.txt";
    const int frames = 40;
    const MirelRun run = RunTestSceneHeadless("PlayDrive", frames, "SDL_AUDIODRIVER=dummy MIREL_FRAME_STATS='" + stats + "'", true);
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<StatsLine> lines = ReadStats(stats);
    std::remove(stats.c_str());
    rmdir(folder);
    // The ticks' frames and the two the shell draws before its ticks start.
    ASSERT_GE(lines.size(), size_t(frames));
    long long physics = 0;
    int shots = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const StatsLine& line = lines[i];
        SCOPED_TRACE("frame " + std::to_string(line.frame));
        EXPECT_EQ(int(i) + 1, line.frame) << "one line per player frame, in order";
        EXPECT_GE(line.physics, 0);
        EXPECT_GE(line.scripts, 0);
        EXPECT_GT(line.render, 0) << "every frame renders";
        EXPECT_GE(line.total, line.physics + line.scripts + line.render) << "the parts lie within the frame";
        EXPECT_GT(line.draws, 0) << "the camera draws the truck";
        physics += line.physics;
        shots += line.shot;
    }
    EXPECT_GT(physics, 0) << "the fixed steps ran in some frames";
    const std::string written = "-> " + std::to_string(shots) + " screenshots in ";
    EXPECT_NE(std::string::npos, run.output.find(written)) << "the shot flags count the shots written\n" << run.output;
}

TEST(FrameStatsFile, AnUnwritablePathIsNamedAndTheRunGoesOn)
{
    const MirelRun run = RunTestSceneHeadless("PlayDrive", 5, "SDL_AUDIODRIVER=dummy MIREL_FRAME_STATS=/nonexistent-folder/frames.txt", true);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("MIREL_FRAME_STATS: /nonexistent-folder/frames.txt cannot be written"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("-> presented")) << run.output;
}

// MIREL_FRAME_STATS: the shell writes one line per player frame, its wall time and the parts the
// player loop timed (physics, scripts, rendering), its draw calls and whether it was a screenshot
// frame, then the loop's other phases (present, GUI and its repaint, animation, particles, audio,
// transforms, input, housekeeping) and the frame pacing's wait before the frame, for the frame
// benchmarks. Read back from headless runs of the PlayDrive scene.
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
    long long present, gui, guiRepaint, animation, particles, audio, transforms, input, housekeeping, wait;

    // Every timed part of the frame but the GUI repaint, which lies inside the render time.
    long long Accounted() const
    {
        return physics + scripts + render + present + gui + animation + particles + audio + transforms + input +
               housekeeping;
    }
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
        if (fields >> tag >> line.frame >> line.total >> line.physics >> line.scripts >> line.render >> line.draws >> line.shot >>
                line.present >> line.gui >> line.guiRepaint >> line.animation >> line.particles >> line.audio >>
                line.transforms >> line.input >> line.housekeeping >> line.wait &&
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
        EXPECT_GT(line.present, 0) << "every frame is presented";
        for (const long long phase : {line.gui, line.guiRepaint, line.animation, line.particles, line.audio,
                                      line.transforms, line.input, line.housekeeping, line.wait})
            EXPECT_GE(phase, 0);
        EXPECT_LE(line.guiRepaint, line.render) << "the GUI repaint is a part of the render";
        EXPECT_GE(line.total, line.Accounted()) << "the phases are apart and lie within the frame";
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

// A fixed frame time runs the frames back to back: no frame waits for the pacing. A run on the
// host clock keeps its pacing: its ticks wait for their refresh.
TEST(FrameStatsFile, ThePacingWaitIsThereOnlyOnTheHostClock)
{
    struct Case
    {
        const char* name;
        const char* environment;
        bool waits;
    };
    const Case cases[] = {{"fixed frame time", "MIREL_FRAME_TIME=0.0166667", false}, {"host clock", "", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char folder[] = "/tmp/mirel-framestats-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        const std::string stats = std::string(folder) + "/frames.txt";
        const MirelRun run = RunTestSceneHeadless(
            "PlayDrive", 12, std::string("SDL_AUDIODRIVER=dummy ") + c.environment + " MIREL_FRAME_STATS='" + stats + "'", true);
        ASSERT_EQ(0, run.status) << run.output;
        const std::vector<StatsLine> lines = ReadStats(stats);
        std::remove(stats.c_str());
        rmdir(folder);
        ASSERT_GE(lines.size(), size_t(12));
        int waited = 0;
        for (const StatsLine& line : lines)
            waited += line.wait > 0 ? 1 : 0;
        if (c.waits)
            EXPECT_GT(waited, 0) << "the display link paces the ticks";
        else
            EXPECT_EQ(0, waited) << "no frame of a fixed frame time sleeps";
    }
}

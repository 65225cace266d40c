// Each scene of the shipped build, started by the real `mirel` headless and run for 300 frames:
// the run ends as usual and no script reached a game member whose body is not built yet.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace
{
// The build's scenes: the launch scene in mainData, then the menu, play, editor and fourth scene.
const int kShippedSceneCount = 5;
const int kFrames = 300;
const char kNotLoaded[] = "couldn't be loaded because it has not been added to the build settings";

class ShippedSceneRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-scenes-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    MirelRun RunScene(int level)
    {
        return RunMirelHeadless(MIREL_BUILT_DATA, kFrames, m_Folder, "MIREL_START_LEVEL=" + std::to_string(level));
    }

    std::string m_Folder;
};

class ShippedScenes : public ShippedSceneRun, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P(ShippedScenes, RunsItsFramesWithoutReachingAnUnbuiltMember)
{
    const MirelRun run = RunScene(GetParam());
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("-> presented ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(kNotLoaded)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("NotImplementedException")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("is not built yet")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(EachSceneOfTheBuild, ShippedScenes, ::testing::Range(0, kShippedSceneCount));

// The start level is really looked up: one past the build's scenes is refused with the lookup's
// error and the run goes on in the first scene.
TEST_F(ShippedSceneRun, AStartLevelTheBuildDoesNotHaveIsLoggedAndTheRunStaysInTheFirstScene)
{
    const MirelRun run = RunScene(kShippedSceneCount);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(kNotLoaded)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("-> presented ")) << run.output;
}

// The `mirel` executable on a data-built level holding three Animators whose avatar and controller
// live in a shared-assets file the Data folder does not have: 300 headless frames run through the
// player loop and the real persistent manager without a crash and without one log entry.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(AnimatorsScene, ThreeAnimatorsWithUnresolvedReferencesRunThreeHundredFramesWithoutALogEntry)
{
    const MirelRun run = RunTestSceneHeadless("AnimatorsHeadless", 300);
    ASSERT_EQ(0, run.status) << run.output;
    // Every engine log entry ends in its file and line: none was written.
    EXPECT_EQ(std::string::npos, run.output.find("(Filename:")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
}

// The legacy particles scene run by the real `mirel`, headless: a one-shot burst that destroys
// itself, a mesh emitter on a driving object fed by its MeshFilter, and a systematic emitter.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(LegacyParticlesScene, RunsItsEmittersAndAnimatorsWithoutAnError)
{
    const MirelRun run = RunTestSceneHeadless("LegacyParticles", 120);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    // Every engine log entry ends in its file and line: none was written.
    EXPECT_EQ(std::string::npos, run.output.find("(Filename:")) << run.output;
}

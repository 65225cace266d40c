// References between the objects of one resource tree, in `mirel`, headless: the
// PrefabReferences scene loads a tree from its resource file (a root script that refers to
// scripts on its own children, a list of them, a child's transform and a child object) and copies
// it with Instantiate twice; every reference of each tree must lead to that tree's own object.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PrefabReferencesScene, AResourceTreesScriptReferencesToItsOwnChildrenLeadToTheirObjectsLoadedAndCopied)
{
    const MirelRun run = RunTestSceneHeadless("PrefabReferences", 3, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::string everyReference = "row 7 record 9 panels 2: 9 7 transform own label own";
    for (const char* tree : {"loaded", "first copy", "second copy"})
    {
        const std::vector<std::string> lines = SceneShot::TaggedLines(run.output, std::string("PrefabReferences ") + tree);
        ASSERT_EQ(1u, lines.size()) << tree << "\n" << run.output;
        EXPECT_EQ(everyReference, lines[0]) << tree;
    }
}

// A built-in level's text stays loadable for the life of the program: the ResourceReload scene
// loads Tutorial01's text by its resource path, drops every reference, collects the managed heap
// and loads its scene again, whose clean-up sweeps the unused assets; the text must load again by
// the same path as the same asset with the same characters, at once and after 30 s of game time.
// The menu reads the level's text again at the end of a level, long after the first load.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(ResourceReloadScene, ALevelTextLoadsAgainByItsPathAfterTheCollectionsTheSweepAndThirtySeconds)
{
    // 30 s at a tenth of a second a frame, and the two scene loads.
    const MirelRun run = RunTestSceneHeadless("ResourceReload", 320, "MIREL_FRAME_TIME=0.1 SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::uintmax_t characters =
        std::filesystem::file_size(std::filesystem::path(MIREL_SOURCE_DIR_FOR_TESTS) / "Content/Resources/Levels/Tutorial01.xml");
    std::string firstID;
    for (const char* phase : {"first", "after the sweep", "after 30 s"})
    {
        SCOPED_TRACE(phase);
        const std::vector<std::string> lines = SceneShot::TaggedLines(run.output, std::string("ResourceReload ") + phase);
        ASSERT_EQ(1u, lines.size()) << run.output;
        // "id <id> length <characters> same <true|false>", the whole line.
        const std::string& line = lines[0];
        size_t at = 0;
        std::string id, length;
        ASSERT_TRUE(ScanLiteral(line, at, "id ") && ScanNumberText(line, at, true, id) &&
                    ScanLiteral(line, at, " length ") && ScanNumberText(line, at, false, length) &&
                    ScanLiteral(line, at, " same "))
            << line;
        const std::string same = line.substr(at);
        ASSERT_TRUE(same == "true" || same == "false") << line;
        EXPECT_EQ(std::to_string(characters), length) << "the whole text of the level's file";
        EXPECT_EQ("true", same) << "the same text as the first load";
        if (firstID.empty())
            firstID = id;
        EXPECT_EQ(firstID, id) << "the same asset of its file";
    }
    EXPECT_NE(std::string::npos, run.output.find("ResourceReload done")) << run.output;
    // Both scene loads swept: the text went with whatever else nothing held.
    size_t sweeps = 0;
    for (size_t at = run.output.find("Unloading "); at != std::string::npos; at = run.output.find("Unloading ", at + 1))
        ++sweeps;
    EXPECT_GE(sweeps, 2u) << run.output;
}

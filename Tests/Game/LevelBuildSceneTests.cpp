// The level builder in `mirel`, headless: the LevelBuild scene reaches the game's resources
// (Content/Resources, named by the scene's "resourceFiles"), builds every built-in level from the
// piece catalogue, captures the placed pieces back into a record and logs its text. Each logged
// text must be the committed level text itself: the level texts are kept in the form a capture
// writes (points in depth order, angles in [0, 360)), so build and capture lose nothing.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The capture the scene logged for one level, with the header line that introduces it.
std::string LoggedCapture(const std::string& output, const std::string& level, std::string& header)
{
    const std::string begin = "LevelBuild capture " + level + " pieces ";
    const size_t from = output.find(begin);
    if (from == std::string::npos)
        return "";
    const size_t textAt = output.find(" begin\n", from);
    const std::string end = "\nLevelBuild capture end";
    const size_t to = output.find(end, textAt);
    if (textAt == std::string::npos || to == std::string::npos)
        return "";
    header = output.substr(from, textAt - from);
    return output.substr(textAt + 7, to - textAt - 7);
}
} // namespace

TEST(LevelBuildScene, EveryBuiltInLevelBuildsAndCapturesBackToItsOwnText)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "LevelBuild";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    ASSERT_TRUE(fs::exists(scene / "resources.assets")) << "the scene names the game's resource file";
    char scratch[] = "/tmp/mirel-levelbuild-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const MirelRun run = RunMirelHeadless(data.string(), 4, scratch, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("piece catalogue")) << "no piece is missing\n" << run.output;
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    const char* const levels[] = {"Tutorial01", "Level02", "Level03", "Level04", "Level05", "SpecialLevel",
                                  "MenuLevel", "Theme0Template", "Theme1Template", "Theme2Template",
                                  "DLC/DlcPack1/Dlc01"};
    for (const char* level : levels)
    {
        SCOPED_TRACE(level);
        const std::string expected = ReadText(fs::path(source) / "Content/Resources/Levels" / (std::string(level) + ".xml"));
        ASSERT_FALSE(expected.empty());
        std::string header;
        const std::string captured = LoggedCapture(run.output, level, header);
        EXPECT_EQ(expected, captured + "\n") << header;
        // Every tile, decoration, obstacle, special and point of the text became one piece.
        size_t pieces = 0;
        for (const char* item : {"<Tile ", "<Decoration ", "<Obstacle ", "<Special ", "<Point "})
            for (size_t at = expected.find(item); at != std::string::npos; at = expected.find(item, at + 1))
                ++pieces;
        EXPECT_EQ(0u, header.find("LevelBuild capture " + std::string(level) + " pieces " + std::to_string(pieces) + " "))
            << header;
    }
    EXPECT_NE(std::string::npos, run.output.find("LevelBuild shown ")) << run.output;
}

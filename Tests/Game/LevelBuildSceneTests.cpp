// The level builder in `mirel`, headless: the LevelBuild scene reaches the game's resources
// (Content/Resources, named by the scene's "resourceFiles"), builds every built-in level from the
// piece catalogue, captures the placed pieces back into a record and logs its text. Each logged
// text must be the committed level text itself: the level texts are kept in the form a capture
// writes (points in depth order, angles in [0, 360)), so build and capture lose nothing.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The scene's camera: at x 120 looking back along -x at the level's plane x = 0, y 10, z 80,
// 40 degrees of vertical field of view; its clear colour (0.8, 0.6, 0.4).
const float kCameraX = 120.0f, kCameraY = 10.0f, kCameraZ = 80.0f, kFieldOfView = 40.0f;
const int kSky[3] = {204, 153, 102};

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
                                  "DLC/DlcPack1/Dlc01", "Level06", "Level07", "Level08", "Level09", "Level10",
                                  "Level11", "Level12", "Level13", "Level14", "Level15", "Level16", "Level17"};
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
        // The ground's length from the tiles' renderers is the sum of the ground tiles' lengths.
        float length = 0.0f;
        const size_t tiles = expected.find("<Tiles>"), tilesEnd = expected.find("</Tiles>");
        for (size_t at = expected.find("Length=\"", tiles); at != std::string::npos && at < tilesEnd;
             at = expected.find("Length=\"", at + 1))
            length += std::strtof(expected.c_str() + at + 8, nullptr);
        const size_t logged = header.find(" length ");
        ASSERT_NE(std::string::npos, logged) << header;
        EXPECT_NEAR(length, std::strtof(header.c_str() + logged + 8, nullptr), 1e-3f) << header;
    }
    EXPECT_NE(std::string::npos, run.output.find("LevelBuild shown ")) << run.output;
}

namespace
{
struct Shot
{
    const Image& image;
    float screenPerWorld;

    // The pixel where the camera projects the point (0, y, z) of the level's plane; rows count
    // from the bottom.
    const uint8_t* At(float y, float z) const
    {
        const int width = image.GetWidth(), height = image.GetHeight();
        const int column = int(std::lround(float(width) / 2.0f + (z - kCameraZ) * screenPerWorld));
        const int row = int(std::lround(float(height) / 2.0f + (y - kCameraY) * screenPerWorld));
        if (column < 0 || row < 0 || column >= width || row >= height)
            return nullptr;
        return image.GetImageData() + (size_t(row) * size_t(width) + size_t(column)) * 4;
    }
};

bool IsSky(const uint8_t* p)
{
    return p && std::abs(p[0] - kSky[0]) <= 2 && std::abs(p[1] - kSky[1]) <= 2 && std::abs(p[2] - kSky[2]) <= 2;
}

// Both cells of the ground's checker are green above red and blue, lit or not.
bool IsGround(const uint8_t* p)
{
    return p && p[1] > p[0] + 20 && p[1] > p[2] + 20;
}
} // namespace

TEST(LevelBuildScene, TheTutorialStandsInFrontOfTheCameraWithItsGroundWhereTheTilesPutIt)
{
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("LevelBuild", 6, 128, 96, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    ASSERT_NE(std::string::npos, output.find("LevelBuild shown 19")) << output;

    const float screenPerWorld = float(shot.GetHeight()) / 2.0f /
                                 ((kCameraX - 0.0f) * std::tan(kFieldOfView * 3.14159265f / 360.0f));
    const Shot view{shot, screenPerWorld};
    // Above the highest piece in view (the bump reaches 6) there is only sky.
    for (float z : {30.0f, 60.0f, 100.0f, 120.0f})
        for (float y : {12.0f, 20.0f, 30.0f})
            EXPECT_TRUE(IsSky(view.At(y, z))) << "y " << y << " z " << z;
    // The first tiles lie flat at height 0 with their face 30 deep; after the ramp (z 70 to 82)
    // the ground is 4 higher. A unit either side of each top edge is sky above, ground below.
    const struct
    {
        float z, top;
    } edges[] = {{30.0f, 0.0f}, {45.0f, 0.0f}, {100.0f, 4.0f}, {150.0f - 15.0f, 4.0f}};
    for (const auto& edge : edges)
    {
        SCOPED_TRACE(edge.z);
        EXPECT_TRUE(IsSky(view.At(edge.top + 1.0f, edge.z)));
        EXPECT_TRUE(IsGround(view.At(edge.top - 1.0f, edge.z)));
        EXPECT_TRUE(IsGround(view.At(edge.top - 15.0f, edge.z)));
        EXPECT_TRUE(IsGround(view.At(edge.top - 29.0f, edge.z)));
        EXPECT_TRUE(IsSky(view.At(edge.top - 31.5f, edge.z)));
    }
    // The face's texture runs on across the tile seam at z 40: the checker's cells are 25 units
    // (a 64-pixel texture of 16-pixel cells, one repeat per 100 units), so z 38 and 42 share a cell.
    const uint8_t* before = view.At(-10.0f, 38.0f);
    const uint8_t* after = view.At(-10.0f, 42.0f);
    ASSERT_TRUE(before && after);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(before[c]), int(after[c]), 3) << "channel " << c;
    // And one cell on, at z 50 + 2, the other colour of the checker.
    const uint8_t* next = view.At(-10.0f, 52.0f);
    ASSERT_TRUE(next);
    EXPECT_GT(std::abs(int(next[1]) - int(before[1])), 15);

    ExpectMatchesGolden(picture, "LevelBuild/Tutorial01-" + TestProfileName() + ".png", 2);
}

// A catalogue prefab among the resources without its ThemeLoader: one error names it, and the
// level is its empty root, however many entries the record has.
TEST(LevelBuildScene, ACatalogueWithoutItsLoaderGivesOneErrorAndAnEmptyLevel)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "CatalogueWithoutLoader";
    ASSERT_TRUE(fs::exists(scene / "catalogue.assets")) << "the scene's own resource file is written beside it";
    char scratch[] = "/tmp/mirel-catalogue-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    const MirelRun run = RunMirelHeadless(data.string(), 3, scratch, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("CatalogueProbe pieces 0 root Level\n")) << run.output;
    const std::string error = "ThemeLoader: the piece catalogue 'PieceCatalogue' has no ThemeLoader";
    const size_t first = run.output.find(error);
    EXPECT_NE(std::string::npos, first) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(error, first + 1)) << "one error for the whole build\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("LevelBuilder: the piece catalogue has no piece")) << run.output;
}

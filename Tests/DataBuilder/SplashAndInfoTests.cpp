// The shell's loose files in a data folder: splash gradients from recipes, Info.json as it is.

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/SplashImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The removal matters as much as the creation: tests check that certain files do not exist, and
// leftovers from an earlier run or loop pass would spoil that.
std::string FreshFolder(const std::string& name)
{
    const fs::path folder = UniqueTempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}
} // namespace

TEST(SplashImages, RecipeBecomesAVerticalGradientPngFromTopToBottom)
{
    const std::string content = FreshFolder("splash-content");
    const std::string data = FreshFolder("splash-data");
    fs::create_directories(content + "/Splash");
    // "size" is width, then height. An odd height gives the gradient a middle row exactly halfway
    // between the two colours: (200 + 0) / 2 = 100, (100 + 50) / 2 = 75 and (0 + 250) / 2 = 125.
    std::ofstream(content + "/Splash/Default.splash") << R"({"size": [4, 3], "top": [200, 100, 0], "bottom": [0, 50, 250]})";
    std::string error;
    ASSERT_TRUE(BuildSplashImages(content, data, error)) << error;
    const std::string bytes = ReadAll(data + "/Default.png");
    Image image;
    ASSERT_TRUE(LoadPNGIntoImage(image, bytes.data(), bytes.size()));
    ASSERT_EQ(4, image.GetWidth());
    ASSERT_EQ(3, image.GetHeight());
    // Rows from the top: the top colour, the halfway mix, the bottom colour (ARGB, bottom row first).
    const int expected[3][3] = {{200, 100, 0}, {100, 75, 125}, {0, 50, 250}};
    for (int fromTop = 0; fromTop < 3; ++fromTop)
        for (int x = 0; x < 4; ++x)
        {
            // The image stores its bottom row first, so row 0 from the top is stored row 2. Rows
            // are stepped by GetRowBytes rather than by width times four, and alpha comes first in
            // each pixel, so the colours start at byte 1.
            const uint8_t* pixel = image.GetImageData() + size_t(2 - fromTop) * size_t(image.GetRowBytes()) + x * 4;
            EXPECT_EQ(255, pixel[0]);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(expected[fromTop][c], pixel[1 + c]) << "row " << fromTop << " channel " << c;
        }
}

TEST(SplashImages, MalformedRecipesAreRefusedNamingTheFile)
{
    // In order: a size with one number, a channel above 255, a width of zero, a missing "bottom",
    // and text that is not JSON.
    const char* const recipes[] = {R"({"size": [4], "top": [1, 2, 3], "bottom": [1, 2, 3]})",
                                   R"({"size": [4, 3], "top": [1, 2, 300], "bottom": [1, 2, 3]})",
                                   R"({"size": [0, 3], "top": [1, 2, 3], "bottom": [1, 2, 3]})",
                                   R"({"size": [4, 3], "top": [1, 2, 3]})", "not json"};
    for (const char* recipe : recipes)
    {
        // Both folders are renewed for each recipe, so a Broken.png found below could have come
        // from this recipe alone.
        const std::string content = FreshFolder("splash-bad");
        const std::string data = FreshFolder("splash-bad-data");
        fs::create_directories(content + "/Splash");
        std::ofstream(content + "/Splash/Broken.splash") << recipe;
        std::string error;
        EXPECT_FALSE(BuildSplashImages(content, data, error)) << recipe;
        EXPECT_NE(std::string::npos, error.find("Broken.splash")) << error;
        EXPECT_FALSE(fs::exists(data + "/Broken.png")) << recipe;
    }
}

TEST(SplashImages, FolderWithoutRecipesIsNothingToDo)
{
    // The content folder has no "Splash" folder at all, which must count as success and leave the
    // error empty.
    std::string error;
    EXPECT_TRUE(BuildSplashImages(FreshFolder("splash-none"), FreshFolder("splash-none-data"), error));
    EXPECT_TRUE(error.empty());
}

TEST(DataBuilder, InfoJsonIsCopiedAsItIsNotBuiltAsADescription)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    const std::string content = FreshFolder("info-content");
    // Copies the contents of the Basic scene into the existing folder, so there is a real
    // description to build next to Info.json.
    fs::copy(std::string(source ? source : ".") + "/Tests/Fixtures/Scenes/Basic", content, fs::copy_options::recursive);
    const std::string info = R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationLandscapeLeft"]})";
    std::ofstream(content + "/Info.json") << info;
    const std::string data = FreshFolder("info-data");
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(content, data)) << builder.Error();
    // Compared byte for byte, so parsing and rewriting the JSON with other spacing would fail. The
    // level0 check then shows that the scene beside it was still built.
    EXPECT_EQ(info, ReadAll(data + "/Info.json"));
    EXPECT_TRUE(fs::exists(data + "/level0"));
}

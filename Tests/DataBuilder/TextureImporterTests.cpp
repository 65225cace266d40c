// The texture importers: recipes paint what they describe, and bad sources stop the build naming
// the object and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/Texture3D.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/TextureImporter.h"

namespace fs = std::filesystem;

namespace
{
// Gives an empty folder that already exists, so tests can write sources into it at once. The path
// comes back as a string because the callers append file names with "/".
std::string FreshFolder(const char* name)
{
    fs::path folder = UniqueTempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// Both arguments are pasted into the JSON text as they are. The fields must be whole members with
// their quotes, such as "m_TextureFormat": 10, or empty for none, and the source must not contain
// characters that JSON would need escaped.
std::string TextureDescription(const std::string& fields, const std::string& source)
{
    return "{\"output\": \"out.assets\", \"objects\": [{\"name\": \"T\", \"class\": \"Texture2D\", \"fields\": {" + fields +
           "}, \"source\": \"" + source + "\"}]}";
}
} // namespace

TEST(TextureImporter, BadSourcesAndRecipesStopTheBuildWithTheReason)
{
    struct Case
    {
        const char* name;
        const char* fields;
        const char* sourceName;
        const char* sourceText;
        const char* error;
    };
    // Each row has one thing wrong, so the reason is unambiguous. For the box, a border of 8 on
    // both sides takes 8 + 8 = 16, the whole width, and leaves no column for the fill. The last
    // row pairs a valid recipe with a target format that the importer cannot write.
    const Case cases[] = {
        {"unknown recipe", "", "a.recipe", R"({"recipe": "plasma"})", "unknown recipe 'plasma'"},
        {"recipe without a name", "", "a.recipe", R"({"width": 4})", "needs a 'recipe' name"},
        {"bad colour", "", "a.recipe", R"({"recipe": "checker", "first": [300, 0, 0]})", "'first' must be"},
        {"bad size", "", "a.recipe", R"({"recipe": "gradient", "width": 0})", "'width' must be a whole number"},
        {"not an image", "", "a.png", "hello", "is not a decodable png image"},
        {"unknown ending", "", "a.tga", "hello", "is neither a PNG, a JPEG nor a recipe"},
        {"box without a fill", "", "a.recipe", R"({"recipe": "box", "width": 16, "height": 40, "border": 8})",
         "'border' must leave a fill"},
        {"compressed target", "\"m_TextureFormat\": 10", "a.recipe", R"({"recipe": "checker"})",
         "'m_TextureFormat' 10 cannot be written from an image"},
    };
    const std::string folder = FreshFolder("texture-importer-errors");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Opening the stream truncates the file, so cases that share the name a.recipe don't see
        // each other's text. The source lies beside case.json, where its bare file name is looked
        // up.
        std::ofstream(folder + "/" + c.sourceName) << c.sourceText;
        const std::string path = folder + "/case.json";
        std::ofstream(path) << TextureDescription(c.fields, c.sourceName);
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildDescription(path, folder + "/out"));
        // The object and the reason are searched for separately, so the test does not depend on
        // the wording between them.
        EXPECT_NE(builder.Error().find("object 'T' (Texture2D)"), std::string::npos) << builder.Error();
        EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
    }
}

TEST(TextureImporter, AVolumeStacksItsSlicesAndABadOneStopsTheBuild)
{
    const std::string folder = FreshFolder("texture-importer-volume");
    // With a cell as large as the image, the checker is a single cell, so all four pixels have the
    // "first" colour. That makes a slice recognisable from one pixel.
    std::ofstream(folder + "/red.recipe") << R"({"recipe": "checker", "width": 2, "height": 2, "cell": 2, "first": [255, 0, 0, 255]})";
    std::ofstream(folder + "/blue.recipe") << R"({"recipe": "checker", "width": 2, "height": 2, "cell": 2, "first": [0, 0, 255, 255]})";
    std::ofstream(folder + "/wide.recipe") << R"({"recipe": "checker", "width": 4, "height": 2})";
    std::ofstream(folder + "/three.recipe") << R"({"recipe": "checker", "width": 3, "height": 3})";
    struct Case
    {
        const char* name;
        const char* volume;
        const char* error; // null: it builds
    };
    // The size cases use the extra recipes: wide.recipe is 4 x 2 against the 2 x 2 of red.recipe,
    // and three.recipe is alone in its volume, so it matches itself in size and fails on its side
    // of 3 instead.
    const Case cases[] = {
        {"two slices", R"({"slices": ["red.recipe", "blue.recipe"]})", nullptr},
        {"no slices", R"({"slices": []})", "'slices' must name at least one image file"},
        {"not JSON", "slices", "must be JSON with a 'slices' array"},
        {"outside the folder", R"({"slices": ["../red.recipe"]})", "slice 0 must be a file inside the description's folder"},
        {"sizes differ", R"({"slices": ["red.recipe", "wide.recipe"]})", "slice 'wide.recipe' differs in size from the first"},
        {"not a power of two", R"({"slices": ["three.recipe"]})", "a volume of 3 x 3 x 1 cannot be made"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(folder + "/case.volume") << c.volume;
        const std::string path = folder + "/case.json";
        // The description is the same for each case; what varies is the content of case.volume,
        // rewritten just above.
        std::ofstream(path) << R"({"output": "out.assets", "objects": [{"name": "V", "class": "Texture3D", "fields": {"m_Format": 4}, "source": "case.volume"}]})";
        DataBuilder builder;
        const bool built = builder.BuildDescription(path, folder + "/out");
        if (!c.error)
        {
            EXPECT_TRUE(built) << builder.Error();
            // The slices stacked nearest first, each its own colour.
            DataBuilder::InitializeEngineForBuilding();
            // The pixels are checked on a volume imported directly from the same source, not on
            // one read back from the built file.
            Texture3D* volume = static_cast<Texture3D*>(ProduceObjectOfClass<Texture3D>(kMemTexture, kCreateObjectDefault));
            volume->Reset();
            // An RGBA32 target, as the description asks with "m_Format": 4.
            ASSERT_TRUE(volume->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
            std::string error;
            ASSERT_TRUE(ImportTexture3D(*volume, folder + "/case.volume", error)) << error;
            EXPECT_EQ(2, volume->GetImageWidth());
            EXPECT_EQ(2, volume->GetDepth());
            // Four bytes a pixel in the order red, green, blue, alpha, so offset 0 is red and
            // offset 2 is blue within a pixel.
            const uint8_t* pixels = volume->GetImageDataPointer();
            EXPECT_EQ(255, pixels[0]); // slice 0: red
            EXPECT_EQ(0, pixels[2]);
            EXPECT_EQ(0, pixels[16 + 0]); // slice 1 (2 x 2 x 4 bytes on): blue
            EXPECT_EQ(255, pixels[16 + 2]);
            DestroySingleObject(volume);
            // The checks after this block expect a failed build, so the case that succeeds must
            // not reach them.
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_NE(builder.Error().find("object 'V' (Texture3D)"), std::string::npos) << builder.Error();
        EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
    }
}

TEST(TextureImporter, RecipesPaintWhatTheyDescribe)
{
    // Has to come before the textures below are produced, as this test creates engine objects
    // itself before any builder has run.
    DataBuilder::InitializeEngineForBuilding();
    const std::string folder = FreshFolder("texture-importer-recipes");
    // One row checks the size of the painted image and a single pixel of it, so a recipe with
    // several interesting places appears in several rows.
    struct Case
    {
        const char* recipe;
        int width, height;
        // (x, y from the bottom, expected RGBA)
        int x, y;
        uint8_t rgba[4];
    };
    // In the checker, x = 2 is the first column of the second cell, hence the second colour, and a
    // colour given without alpha is opaque. In the gradient five pixels wide, x = 4 is the end
    // colour and x = 2 is halfway: 100, 50, 20, and 127.5 rounded up to 128. The digits are ten
    // cells of 8 pixels, 80 in all. The box's fill covers columns 8 to 23 and rows 8 to 15, so x =
    // 7 and x = 24 belong to the frame.
    const Case cases[] = {
        {R"({"recipe": "checker", "width": 8, "height": 8, "cell": 2, "first": [255, 0, 0], "second": [0, 0, 255]})",
         8, 8, 2, 0, {0, 0, 255, 255}},
        {R"({"recipe": "gradient", "width": 5, "height": 1, "from": [0, 0, 0, 0], "to": [200, 100, 40, 255]})", 5, 1, 4,
         0, {200, 100, 40, 255}},
        {R"({"recipe": "gradient", "width": 5, "height": 1, "from": [0, 0, 0, 0], "to": [200, 100, 40, 255]})", 5, 1, 2,
         0, {100, 50, 20, 128}},
        // "1" in the second cell: its top-centre pixel is lit (3x5 glyph scaled 2x into 8 x 12).
        {R"({"recipe": "digits", "cellWidth": 8, "cellHeight": 12, "color": [9, 9, 9, 255]})", 80, 12, 8 + 3, 9,
         {9, 9, 9, 255}},
        {R"({"recipe": "digits", "cellWidth": 8, "cellHeight": 12, "color": [9, 9, 9, 255]})", 80, 12, 0, 0,
         {0, 0, 0, 0}},
        // A 32 x 24 box with an 8-pixel frame: the frame's inner edge and the fill's first pixel.
        {R"({"recipe": "box", "width": 32, "height": 24, "border": 8, "border color": [250, 200, 0], "fill": [0, 0, 90, 128]})",
         32, 24, 7, 12, {250, 200, 0, 255}},
        {R"({"recipe": "box", "width": 32, "height": 24, "border": 8, "border color": [250, 200, 0], "fill": [0, 0, 90, 128]})",
         32, 24, 8, 8, {0, 0, 90, 128}},
        {R"({"recipe": "box", "width": 32, "height": 24, "border": 8, "border color": [250, 200, 0], "fill": [0, 0, 90, 128]})",
         32, 24, 24, 15, {250, 200, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        std::ofstream(folder + "/r.recipe") << c.recipe;
        Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemTexture, kCreateObjectDefault));
        texture->Reset();
        // An RGBA32 target, as a description asks with "m_TextureFormat": 4.
        ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0));
        std::string error;
        ASSERT_TRUE(ImportTexture2D(*texture, folder + "/r.recipe", error))
            << error;
        // Asserted before any pixel is read, because the offset below uses the expected width and
        // would point to the wrong place, or past the data, in an image of another size.
        ASSERT_EQ(texture->GetImageWidth(), c.width);
        ASSERT_EQ(texture->GetImageHeight(), c.height);
        // Rows are stored from the bottom without padding, four bytes a pixel. For the last box
        // case, (24, 15) in a width of 32 gives (15 * 32 + 24) * 4 = 2016.
        const uint8_t* pixel = texture->GetRawImageData() + (c.y * c.width + c.x) * 4;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixel[i], c.rgba[i]) << "channel " << i;
        // The texture is held by a plain pointer, so each pass has to free the one it made.
        DeleteObjectNoUnregister(texture);
    }
}

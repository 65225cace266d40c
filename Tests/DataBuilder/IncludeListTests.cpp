// A description may include several shared pieces (a scene's objects beside the game's settings):
// each piece's objects come in the order named, the description's own objects replace included
// ones of the same name, and a bad entry names what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{
// Returns the IDs sorted, so a comparison does not depend on the order the file lists them in. A
// file that cannot be read gives an empty list, which then fails against the expected IDs instead
// of ending the test run.
std::vector<int> FileIDs(const std::string& path)
{
    SerializedFile file;
    std::vector<int> ids;
    if (!file.InitializeRead(path, SerializedFile::kFileCacheBlockSize, 4, 0))
        return ids;
    file.GetAllFileIDs(ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

TEST(DataBuilderIncludeList, EachPieceIsIncludedInOrderAndTheDescriptionsOwnObjectsWin)
{
    const fs::path folder = UniqueTempPath("databuilder-include-list");
    fs::remove_all(folder);
    fs::create_directories(folder / "scene");
    // Each stream in these tests is a temporary, closed at the end of its statement, so the text
    // is on disk before the builder opens the file.
    std::ofstream(folder / "scene" / "A.include.json")
        << R"({"objects": [{"name": "One", "class": "GameObject", "localID": 2}, {"name": "Two", "class": "GameObject", "localID": 3}]})";
    std::ofstream(folder / "scene" / "B.include.json")
        << R"({"objects": [{"name": "Three", "class": "GameObject", "localID": 5}]})";
    // "Two" of the description takes the included one's place, with its own ID.
    std::ofstream(folder / "scene" / "mainData.json")
        << R"({"output": "mainData", "include": ["A.include.json", "B.include.json"],
              "objects": [{"name": "Two", "class": "GameObject", "localID": 7}, {"name": "Own", "class": "GameObject", "localID": 9}]})";
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder((folder / "scene").string(), (folder / "out").string())) << builder.Error();
    // Piece A brings 2 and 3, piece B brings 5. The description's "Two" replaces the included one,
    // so 7 stands where 3 was, and "Own" adds 9: 2, 5, 7, 9. A 3 in the list would mean both
    // objects named "Two" were kept.
    EXPECT_EQ((std::vector<int>{2, 5, 7, 9}), FileIDs((folder / "out" / "mainData").string()));
    fs::remove_all(folder);
}

TEST(DataBuilderIncludeList, ABadEntryOrAMissingPieceOfTheListIsRefusedByName)
{
    const fs::path folder = UniqueTempPath("databuilder-include-list-bad");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // This piece exists and reads well, so a case fails for its other entry or for the shape of
    // its 'include', not for this name.
    std::ofstream(folder / "A.include.json") << R"({"objects": []})";
    // The include text is raw JSON and goes into the description unquoted, which lets a case give
    // an array or an object. The error is a part of the message, not the whole of it.
    const struct
    {
        const char* include;
        const char* error;
    } cases[] = {
        {R"(["A.include.json", 3])", "'include' must be the name of a shared piece or an array of such names"},
        {R"(["A.include.json", "gone.include.json"])", "gone.include.json' cannot be opened"},
        {R"({"name": "A.include.json"})", "'include' must be the name of a shared piece or an array of such names"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.include);
        const fs::path path = folder / "case.json";
        std::ofstream(path) << "{\"output\": \"x\", \"include\": " << c.include << ", \"objects\": []}";
        // A new builder for each case, so the error looked at comes from this description and not
        // from the one before.
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildDescription(path.string(), (folder / "out").string()));
        EXPECT_NE(builder.Error().find(c.error), std::string::npos) << builder.Error();
    }
    fs::remove_all(folder);
}

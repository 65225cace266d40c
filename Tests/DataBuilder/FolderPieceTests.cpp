// A folder built without a shared content folder is its own: a scene in a subfolder that includes
// a piece lying at the folder's top finds it there, as the game's Content/ is built by the data
// target (which names Content/ as the shared folder) and by tests that build it directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace fs = std::filesystem;

TEST(DataBuilderFolderPieces, ASceneInASubfolderFindsAPieceAtTheTopOfTheFolderBeingBuilt)
{
    const fs::path folder = UniqueTempPath("databuilder-folder-piece");
    fs::remove_all(folder);
    fs::create_directories(folder / "Scenes");
    std::ofstream(folder / "Ground.include.json")
        << R"({"objects": [{"name": "Top", "class": "GameObject", "localID": 2, "fields": {"m_Name": "top"}}]})";
    std::ofstream(folder / "Scenes" / "Editor.json") << R"({"output": "level2", "include": "Ground.include.json",
        "objects": [{"name": "Own", "class": "GameObject", "localID": 4}]})";

    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder.string(), (folder / "out").string())) << builder.Error();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead((folder / "out" / "level2").string(), SerializedFile::kFileCacheBlockSize, 4, 0));
    std::vector<int> ids;
    file.GetAllFileIDs(ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{2, 4})) << "the piece's object beside the scene's own";

    // A shared folder that is given is the one looked in: the folder's own top is not.
    const fs::path shared = folder / "elsewhere";
    fs::create_directories(shared);
    DataBuilder elsewhere;
    elsewhere.SetSharedContentFolder(shared.string());
    EXPECT_FALSE(elsewhere.BuildFolder(folder.string(), (folder / "out2").string()));
    EXPECT_NE(elsewhere.Error().find("included piece '" + (folder / "Scenes" / "Ground.include.json").string() +
                                     "' cannot be opened"),
              std::string::npos)
        << elsewhere.Error();

    // The fallback lasts for its own build only: the same builder given a folder without the
    // piece does not find one from before.
    const fs::path other = UniqueTempPath("databuilder-folder-piece-other");
    fs::remove_all(other);
    fs::create_directories(other / "Scenes");
    std::ofstream(other / "Scenes" / "Editor.json") << R"({"output": "level2", "include": "Ground.include.json", "objects": []})";
    EXPECT_FALSE(builder.BuildFolder(other.string(), (other / "out").string()));
    EXPECT_NE(builder.Error().find("cannot be opened"), std::string::npos) << builder.Error();
}

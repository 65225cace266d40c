// The names table: read, refused when two names share a text, written as constants; a
// description naming what the table lacks stops the builder, naming the file, object and field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Tests/TestSupport/UniqueTempPath.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/NamesTable/NamesTable.h"

namespace fs = std::filesystem;

namespace
{
// Clears what an earlier run may have left under the same name, since the builder takes in the
// whole folder and an old description would be built along with the new ones. Returns a string
// because the callers add file names to it with "/".
std::string FreshFolder(const char* name)
{
    fs::path folder = UniqueTempPath(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// Makes the folders on the way to the file, so a path such as Prefabs/X needs no setup. An
// existing file is replaced whole, which lets a test write a second version over the first.
void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Moves on by one character after each find, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// "Truck" is wanted in three groups but a text may stand in the table once, so Layers holds it and
// Tags and Objects point there with "same". The entry Tutorial has a text that differs from its
// identifier, which shows which of the two a lookup goes by.
const char kTable[] = R"({"groups": {
  "Scenes": {"Boot": "Boot", "Play": "Play"},
  "Layers": {"Default": "Default", "Truck": "Truck", "Wheel": "Wheel"},
  "Tags": {"Untagged": "Untagged", "Truck": {"same": "Layers.Truck"}, "FaceChild": "FaceChild"},
  "Resources": {"Tutorial": "Levels/Tutorial01"},
  "Objects": {"Truck": {"same": "Layers.Truck"}, "Body": "Body", "Passenger": "Passenger"}}})";

// A tag manager and build settings in a folder's mainData, as the game's settings give them.
const char kSettings[] = R"({"output": "mainData", "objects": [
  {"name": "TagManager", "class": "TagManager", "localID": 3,
   "fields": {"tags": ["FaceChild", "Truck"], "User Layer 10": "Truck", "User Layer 17": "Wheel"}},
  {"name": "BuildSettings", "class": "BuildSettings", "localID": 12,
   "fields": {"levels": ["Scenes/Boot.scene", "Scenes/Play.scene"]}}]})";
} // namespace

TEST(NamesTable, ReadsGroupsResolvesSameAndWritesEachTextOnceAsConstants)
{
    const std::string folder = FreshFolder("names-table");
    Write(folder + "/names.json", kTable);
    NamesTable table;
    std::string error;
    ASSERT_TRUE(table.Read(folder + "/names.json", error)) << error;
    EXPECT_TRUE(table.Holds("Tags", "Truck")) << "a name the table holds through 'same'";
    EXPECT_TRUE(table.Holds("Layers", "Truck"));
    EXPECT_FALSE(table.Holds("Tags", "Wheel")) << "groups are apart";
    // Lookups go by the text, "Levels/Tutorial01", and not by the identifier Tutorial. The plain
    // lookup minds upper and lower case, so the lower-case path is found just by the one that
    // ignores it.
    EXPECT_FALSE(table.Holds("Resources", "levels/tutorial01"));
    EXPECT_TRUE(table.HoldsIgnoringCase("Resources", "levels/tutorial01"));

    const std::string source = table.ToCSharp("GameNames");
    // Three groups hold the text, yet the quoted literal appears once, in Layers. The other groups
    // refer to that constant, so changing the text in one place changes it for all of them.
    EXPECT_EQ(1u, Count(source, "\"Truck\"")) << source;
    EXPECT_NE(std::string::npos, source.find("public const string Truck = GameNames.Layers.Truck;")) << source;
    EXPECT_NE(std::string::npos, source.find("public const string Tutorial = \"Levels/Tutorial01\";")) << source;
    EXPECT_NE(std::string::npos, source.find("public static class Scenes")) << source;
}

TEST(NamesTable, TablesThatCannotBeOneSetOfConstantsAreRefusedNamingTheEntry)
{
    struct Case
    {
        const char* table;
        const char* expected;
    };
    // In the first case Tags is written first, yet the fault falls on Tags.Truck and names
    // Layers.Truck as the earlier one: the order in the file does not decide which entry is
    // blamed. A text repeated within one group is refused like one repeated across groups. Two
    // entries that name each other through 'same' have no text between them and are refused rather
    // than followed round.
    const Case cases[] = {
        {R"({"groups": {"Tags": {"Truck": "Truck"}, "Layers": {"Truck": "Truck"}}})",
         "entry 'Tags.Truck': the text 'Truck' is already the text of 'Layers.Truck'"},
        {R"({"groups": {"Objects": {"Body": "Body", "Hull": "Body"}}})", "entry 'Objects.Hull': the text 'Body'"},
        {R"({"groups": {"Tags": {"Truck": {"same": "Layers.Truck"}}}})", "entry 'Tags.Truck': 'same' must name an entry"},
        {R"({"groups": {"Tags": {"A": {"same": "Tags.B"}, "B": {"same": "Tags.A"}}}})", "'same' must name an entry with a text"},
        {R"({"groups": {"Tags": {"Main Camera": "Main Camera"}}})", "entry 'Tags.Main Camera': the identifier must be a C# identifier"},
        {R"({"groups": {"Tags": {"Empty": ""}}})", "entry 'Tags.Empty': the text is empty"},
        {R"({"groups": {"Tags": {"Number": 5}}})", "entry 'Tags.Number': must be a text"},
        {R"({"names": {}})", "must hold only a 'groups' object"},
        {R"({"groups": )", "is not valid JSON"},
        {R"({"groups": {"StorePages": {"IPad": "javascript:void"}}})",
         "entry 'StorePages.IPad': a store page must be an http:// or https:// address"},
        {R"({"groups": {"StorePages": {"IPhone": "file:///etc/passwd"}}})", "entry 'StorePages.IPhone': a store page must be"},
    };
    const std::string folder = FreshFolder("names-table-bad");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // Each case overwrites the same file, so the table read is always the one of this case.
        Write(folder + "/names.json", c.table);
        NamesTable table;
        std::string error;
        EXPECT_FALSE(table.Read(folder + "/names.json", error));
        EXPECT_NE(std::string::npos, error.find(c.expected)) << error;
        EXPECT_NE(std::string::npos, error.find("names.json: ")) << error;
        // A refused table holds nothing, not even the entries read before the fault, so a caller
        // cannot go on with half of one.
        EXPECT_TRUE(table.Empty());
    }
}

TEST(NamesTable, ADescriptionNamingWhatTheTableLacksStopsTheBuilderNamingFileObjectAndField)
{
    struct Case
    {
        const char* description;
        const char* expected;
    };
    // Each list has a good entry before the bad one, so index 1 in the error shows that the first
    // passed and that counting starts at 0. A level is checked by its bare scene name:
    // "Scenes/Menu.scene" is looked up as 'Menu', without folder and extension.
    const Case cases[] = {
        {R"({"output": "mainData", "objects": [{"name": "TagManager", "class": "TagManager",
            "fields": {"tags": ["FaceChild", "Trukc"]}}]})",
         "object 'TagManager' (TagManager): field 'tags[1]': tag 'Trukc' is not in the names table's Tags group"},
        {R"({"output": "mainData", "objects": [{"name": "TagManager", "class": "TagManager",
            "fields": {"User Layer 12": "Wheels"}}]})",
         "object 'TagManager' (TagManager): field 'User Layer 12': layer 'Wheels' is not in the names table's Layers group"},
        {R"({"output": "mainData", "objects": [{"name": "BuildSettings", "class": "BuildSettings",
            "fields": {"levels": ["Scenes/Boot.scene", "Scenes/Menu.scene"]}}]})",
         "object 'BuildSettings' (BuildSettings): field 'levels[1]': scene 'Menu' is not in the names table's Scenes group"},
        {R"({"output": "mainData", "objects": [{"name": "Text", "class": "TextAsset"}],
            "resources": [{"path": "Levels/Tutorial01", "object": {"ref": "Text"}},
                          {"path": "Levels/Tutorial02", "object": {"ref": "Text"}}]})",
         "resources[1]: field 'path': resource path 'Levels/Tutorial02' is not in the names table's Resources group"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The folder is emptied for each case, so the table and this one description are all the
        // builder finds.
        const std::string folder = FreshFolder("names-checked");
        Write(folder + "/names.json", kTable);
        Write(folder + "/scene.json", c.description);
        DataBuilder builder;
        EXPECT_FALSE(builder.BuildFolder(folder, folder + "/out"));
        // The file, the object and the field are matched as one unbroken text, so their order and
        // the punctuation between them are part of what is checked.
        EXPECT_NE(std::string::npos, builder.Error().find(folder + "/scene.json: " + c.expected)) << builder.Error();
    }
}

TEST(NamesTable, TheTableAndPrefabsAreNotBuiltAsScenesAndATableFaultStopsTheFolder)
{
    const std::string folder = FreshFolder("names-folder");
    Write(folder + "/names.json", kTable);
    Write(folder + "/Passenger.prefab.json", R"({"prefab": {"gameObject": "Passenger"}})");
    Write(folder + "/mainData.json", kSettings);
    DataBuilder builder;
    ASSERT_TRUE(builder.BuildFolder(folder, folder + "/out")) << builder.Error();
    // Three JSON files went in and one file came out. The comparison covers the whole list, so an
    // output made from names.json or from the prefab would fail it. Written paths are absolute,
    // hence fs::absolute on the expected one.
    EXPECT_EQ(std::vector<std::string>{fs::absolute(folder + "/out/mainData").string()}, builder.WrittenFiles());

    // mainData.json built well a moment ago and is unchanged, so the refusal can come from the
    // table alone. The second of the two equal texts, B, is the entry named.
    Write(folder + "/names.json", R"({"groups": {"Tags": {"A": "Same", "B": "Same"}}})");
    DataBuilder again;
    EXPECT_FALSE(again.BuildFolder(folder, folder + "/out"));
    EXPECT_NE(std::string::npos, again.Error().find("names.json: entry 'Tags.B': the text 'Same'")) << again.Error();
}

// Runs against the real Content/names.json, so renaming or dropping one of these entries there
// fails here.
TEST(NamesTable, TheGameContentFolderChecksOutAgainstItsTable)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    // Must stop the test on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    NamesTable table;
    std::string error;
    ASSERT_TRUE(table.Read(std::string(source) + "/Content/names.json", error)) << error;
    for (const char* scene : {"Launch", "Menu", "Play", "Editor", "SceneC"})
        EXPECT_TRUE(table.Holds("Scenes", scene)) << scene;
    // No two entries may spell out the same text, so for all three to hold "Truck" at most one has
    // it as its own and the others reach it through 'same'.
    EXPECT_TRUE(table.Holds("Tags", "Truck") && table.Holds("Layers", "Truck") && table.Holds("Objects", "Truck"));
    // This text has a space, which an identifier may not have, so the entry's identifier has to
    // differ from its text.
    EXPECT_TRUE(table.Holds("Layers", "Ignore Raycast"));
}


/*
 * Checks the global tables that map tag names and layer names to numbers and back, and the way a
 * TagManager loads and saves their user entries. Tests build a stored settings list, feed it to
 * the manager's Transfer through a recording reader, then query the free lookup functions or
 * record what a writer gets back. The tables are shared state outside the manager, so the fixture
 * rebuilds them around each of its tests. Name-to-number and number-to-name are checked
 * separately, because after a duplicate registration the two directions can disagree.
 */
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tags.h"

#include <gtest/gtest.h>

#include "Tests/TestSupport/FieldRecordingTransfer.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class TagsTest : public ::testing::Test
{
protected:
    // Registrations and reads change global tables, so every test starts again from the defaults.
    // The manager member is constructed before this runs and destroyed after TearDown, so its
    // constructor and destructor run outside the lifetime of these tables.
    void SetUp() override
    {
        CreateTagTables();
        ResetTagsAndLayersToDefaults();
    }
    void TearDown() override { DestroyTagTables(); }

    // A stored TagManager as a writer would have recorded it: "tags", then the 32 layer strings.
    static std::vector<RecordedField> StoredSettings(const std::vector<std::string>& tags,
                                                     const std::vector<std::pair<int, std::string>>& layers)
    {
        // Always yields 33 fields in transfer order, whichever layers are passed. A layer not
        // listed gets an empty text, so {{8, "Terrain"}} fills only the field at position 9 and
        // leaves the other 31 layer strings empty. If an index is listed twice, the last name
        // wins.
        std::vector<RecordedField> fields;
        RecordedField tagField;
        tagField.kind = RecordedField::kStringArray;
        tagField.name = "tags";
        tagField.texts = tags;
        fields.push_back(tagField);
        for (int i = 0; i < kNumLayers; ++i)
        {
            RecordedField layer;
            layer.kind = RecordedField::kString;
            layer.name = TagManager::GetLayerFieldName(i);
            for (const auto& stored : layers)
                if (stored.first == i)
                    layer.text = stored.second;
            fields.push_back(layer);
        }
        return fields;
    }

    static void Read(TagManager& manager, const std::vector<RecordedField>& settings)
    {
        FieldRecordingTransfer reader = FieldRecordingTransfer::Reader(settings);
        manager.Transfer(reader);
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(reader.Mismatches().empty()) << reader.Mismatches().front();
    }

    static std::vector<std::string> WrittenTags(TagManager& manager)
    {
        // The placeholder entry makes an absent "tags" field differ from one that was written with
        // an empty list.
        FieldRecordingTransfer writer;
        manager.Transfer(writer);
        const RecordedField* tags = writer.Find("tags");
        return tags ? tags->texts : std::vector<std::string>{"<missing>"};
    }

    TagManager m_Manager{kMemBaseObject, kCreateObjectDefault};
};
} // namespace

TEST_F(TagsTest, DefaultTagsAndBuiltinLayersAreRegistered)
{
    struct TagCase
    {
        const char* name;
        int number;
    };
    // Number 4 is left out on purpose of the table: it has no name, which is checked after the
    // loop along with the first user number.
    const TagCase tags[] = {{"Untagged", 0}, {"Respawn", 1},    {"Finish", 2},          {"EditorOnly", 3},
                            {"MainCamera", 5}, {"Player", 6}, {"GameController", 7}};
    for (const TagCase& tag : tags)
    {
        SCOPED_TRACE(tag.name);
        EXPECT_EQ(tag.number, StringToTag(tag.name));
        EXPECT_EQ(tag.name, TagToString(tag.number));
    }
    EXPECT_EQ("", TagToString(4));
    EXPECT_EQ("", TagToString(20000));
    // Lookup is case-sensitive, and the empty name is not a tag while only the defaults are
    // registered.
    EXPECT_EQ(-1, StringToTag("maincamera"));
    EXPECT_EQ(-1, StringToTag(""));

    // Only five entries are initialised; the remaining 27 are null pointers, which the loop turns
    // into the empty name.
    const char* layerNames[kNumLayers] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water"};
    for (int i = 0; i < kNumLayers; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(layerNames[i] ? layerNames[i] : "", LayerToName(i));
    }
    EXPECT_EQ(4, LayerNameToIndex("Water"));
    EXPECT_EQ(2, LayerNameToIndex("Ignore Raycast"));
    EXPECT_EQ(-1, LayerNameToIndex(""));
    EXPECT_EQ(0, GetDefaultLayer());
}

TEST_F(TagsTest, LayerIndexOutOfRangeLogsAndGivesTheEmptyName)
{
    // 32 is the first index past the end. The capture is created anew for each index, so exactly
    // one error is required per call.
    for (int index : {32, 1000, -1})
    {
        SCOPED_TRACE(index);
        LogCapture log;
        EXPECT_EQ("", LayerToName(index));
        EXPECT_TRUE(log.ExactlyOneError("Layer index out of bounds"));
    }
}

TEST_F(TagsTest, DuplicateRegistrationsKeepTheFirstEntryAndLogTheirMessage)
{
    struct Case
    {
        bool layer;
        int number;
        const char* name;
        const char* message; // null: nothing logged
    };
    // The rows run in order on the same tables and build on each other: the third enters number
    // 20001 and the fourth collides with it. A repeated name and a repeated number produce
    // different messages.
    const Case cases[] = {
        {false, 20000, "Player", "Default GameObject Tag: Player already registered"},
        {false, 5, "Other", "Default GameObject Tag for name: Other already registered"},
        {false, 20001, "", nullptr}, // the empty name may repeat silently...
        {false, 20001, "", "Default GameObject Tag for name:  already registered"}, // ...but not the number
        {true, 9, "Water", "Default GameObject BitMask: Water already registered"},
        {true, 0, "Floor", "Default GameObject BitMask for name: Floor already registered"},
        {true, 10, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        if (c.layer)
            RegisterLayer(c.number, c.name);
        else
            RegisterTag(c.number, c.name);
        if (c.message)
            EXPECT_TRUE(log.ExactlyOne(kLogTypeLog, c.message));
        else
            EXPECT_TRUE(log.NothingLogged());
    }
    // Each direction keeps its own first entry. Registering 20000 as "Player" leaves the name at 6
    // but still gives 20000 that name, and layer 9 likewise reads "Water" while the name stays at
    // 4.
    EXPECT_EQ(6, StringToTag("Player"));
    EXPECT_EQ("Player", TagToString(20000));
    EXPECT_EQ("MainCamera", TagToString(5));
    EXPECT_EQ(5, StringToTag("Other")); // the new name is entered, the number keeps its name
    EXPECT_EQ(4, LayerNameToIndex("Water"));
    EXPECT_EQ("Water", LayerToName(9));
    EXPECT_EQ("Default", LayerToName(0));
    EXPECT_EQ(0, LayerNameToIndex("Floor"));
}

TEST_F(TagsTest, ReadingNumbersUserTagsFrom20000AndWritingEndsWithOneEmptyName)
{
    Read(m_Manager, StoredSettings({"Enemy", "Pickup"}, {}));
    EXPECT_EQ(20000, StringToTag("Enemy"));
    EXPECT_EQ(20001, StringToTag("Pickup"));
    EXPECT_EQ(5, StringToTag("MainCamera"));
    EXPECT_EQ((std::vector<std::string>{"Enemy", "Pickup", ""}), WrittenTags(m_Manager));

    // A list that already ends with an empty name is written as it is.
    Read(m_Manager, StoredSettings({"Enemy", ""}, {}));
    EXPECT_EQ((std::vector<std::string>{"Enemy", ""}), WrittenTags(m_Manager));
}

TEST_F(TagsTest, WithoutUserTagsOneEmptyNameIsWrittenAndReadsBackAsTag20000)
{
    // Writing adds the empty name even to an empty list. Reading it back makes it a real entry at
    // 20000, and the next write must not add a second one, or the list would grow with each save
    // and load.
    std::vector<std::string> written = WrittenTags(m_Manager);
    EXPECT_EQ(std::vector<std::string>{""}, written);

    Read(m_Manager, StoredSettings(written, {}));
    EXPECT_EQ(20000, StringToTag(""));
    EXPECT_EQ("", TagToString(20000));
    EXPECT_EQ(std::vector<std::string>{""}, WrittenTags(m_Manager));
}

TEST_F(TagsTest, ReadingReplacesEveryUserEntry)
{
    Read(m_Manager, StoredSettings({"Enemy"}, {{8, "Terrain"}}));
    // The second list stores an empty string for layer 8, and its single tag takes number 20000
    // again, so nothing from the first read may remain in either direction.
    Read(m_Manager, StoredSettings({"Pickup"}, {{9, "Cars"}}));
    EXPECT_EQ(-1, StringToTag("Enemy"));
    EXPECT_EQ(20000, StringToTag("Pickup"));
    EXPECT_EQ(-1, LayerNameToIndex("Terrain"));
    EXPECT_EQ(9, LayerNameToIndex("Cars"));
    EXPECT_EQ("", LayerToName(8));
}

TEST_F(TagsTest, StoredUserTagWithADefaultNameKeepsTheDefaultNumber)
{
    LogCapture log;
    // The user entry still takes its place in the list, so 20000 reads "Player" although the name
    // resolves to 6.
    Read(m_Manager, StoredSettings({"Player"}, {}));
    EXPECT_EQ(6, StringToTag("Player"));
    EXPECT_EQ("Player", TagToString(20000));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeLog, "Default GameObject Tag: Player already registered"));
}

TEST_F(TagsTest, StoredNamesOfBuiltinLayersAreIgnored)
{
    // Index 3 has no default name, yet it is still a builtin layer and stays unnamed; 8 is the
    // first index whose stored name counts.
    Read(m_Manager, StoredSettings({}, {{1, "Renamed"}, {3, "Three"}, {8, "Terrain"}}));
    EXPECT_EQ("TransparentFX", LayerToName(1));
    EXPECT_EQ("", LayerToName(3));
    EXPECT_EQ(-1, LayerNameToIndex("Renamed"));
    EXPECT_EQ(-1, LayerNameToIndex("Three"));
    EXPECT_EQ(8, LayerNameToIndex("Terrain"));
}

TEST_F(TagsTest, EmptyLayerNameMapsToTheLowestUnnamedUserLayer)
{
    Read(m_Manager, StoredSettings({}, {{8, "Terrain"}, {9, "Cars"}}));
    // Unnamed builtin layers such as 3 and 5 are passed over; with 8 and 9 named, 10 is the first
    // free user layer. Once 8 to 31 are all named, the empty name is not found.
    EXPECT_EQ(10, LayerNameToIndex(""));

    std::vector<std::pair<int, std::string>> allNamed;
    for (int i = kFirstUserLayer; i < kNumLayers; ++i)
        allNamed.push_back({i, "Layer" + std::to_string(i)});
    Read(m_Manager, StoredSettings({}, allNamed));
    EXPECT_EQ(-1, LayerNameToIndex(""));
    EXPECT_EQ(31, LayerNameToIndex("Layer31"));
}

TEST_F(TagsTest, TwoUserLayersWithOneNameMapToTheLowerIndexAndBothKeepIt)
{
    LogCapture log;
    Read(m_Manager, StoredSettings({}, {{9, "Cars"}, {12, "Cars"}}));
    EXPECT_EQ(9, LayerNameToIndex("Cars"));
    EXPECT_EQ("Cars", LayerToName(9));
    EXPECT_EQ("Cars", LayerToName(12));
    EXPECT_TRUE(log.ExactlyOne(kLogTypeLog, "Default GameObject BitMask: Cars already registered"));
}

TEST_F(TagsTest, FieldsAreTagsThenThe32LayerStringsWithTheirFlags)
{
    Read(m_Manager, StoredSettings({"Enemy"}, {{8, "Terrain"}}));
    FieldRecordingTransfer writer;
    m_Manager.Transfer(writer);

    // The names are spelled out here, whereas StoredSettings takes them from GetLayerFieldName. A
    // changed field name would pass the reading tests, since both sides would change together, but
    // fails here.
    std::vector<std::string> expectedNames{"tags"};
    for (int i = 0; i < 8; ++i)
        expectedNames.push_back("Builtin Layer " + std::to_string(i));
    for (int i = 8; i < 32; ++i)
        expectedNames.push_back("User Layer " + std::to_string(i));
    EXPECT_EQ(expectedNames, writer.NamesAtDepth(0));

    EXPECT_EQ(0x800, writer.Find("tags")->metaFlags);
    EXPECT_EQ(0x10, writer.Find("Builtin Layer 0")->metaFlags);
    EXPECT_EQ(0x10, writer.Find("Builtin Layer 7")->metaFlags);
    EXPECT_EQ(0, writer.Find("User Layer 8")->metaFlags);
    EXPECT_EQ("Water", writer.Find("Builtin Layer 4")->text);
    EXPECT_EQ("Terrain", writer.Find("User Layer 8")->text);
    EXPECT_EQ("", writer.Find("User Layer 31")->text);

    // Type-tree and remapping passes neither read nor change the tables.
    FieldRecordingTransfer remapper = FieldRecordingTransfer::Remapper([](int id) { return id; }, true);
    m_Manager.Transfer(remapper);
    EXPECT_EQ(20000, StringToTag("Enemy"));
}

TEST_F(TagsTest, AStoredTagListLongerThanTheUserRangeIsCutWithAnError)
{
    // User numbers run from 20000 to 30000 inclusive, which is 10001 places. Of the 10003 names,
    // t10000 takes the last place, and t10001 and t10002 are dropped with a single error between
    // them.
    std::vector<std::string> tags;
    for (int i = 0; i < 10003; ++i)
        tags.push_back("t" + std::to_string(i));
    LogCapture log;
    Read(m_Manager, StoredSettings(tags, {}));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "stored tags exceed"));
    EXPECT_EQ("t10000", TagToString(30000));
    EXPECT_EQ("", TagToString(30001));
    EXPECT_EQ(-1, StringToTag("t10001"));
}

namespace
{
// Global because the log callback is a plain function pointer and cannot carry a test's state; the
// test clears it before installing the callback.
std::vector<std::pair<int, int>> gModesAndObjects;

void RecordModeAndObject(const char*, std::string&, std::string&, int, std::string&, int*, int mode, int instanceID)
{
    gModesAndObjects.push_back({mode, instanceID});
}
} // namespace

TEST_F(TagsTest, DuplicateMessagesAreLogEntriesNamingTheTagManager)
{
    // The fixture builds the manager directly, so the test gives it an ID itself; a nonzero one is
    // needed to tell its message from the one logged with object 0.
    Object::AssignRuntimeInstanceID(&m_Manager);
    const int managerID = m_Manager.GetInstanceID();
    ASSERT_NE(0, managerID);
    gModesAndObjects.clear();
    SetLogPreprocessCallback(&RecordModeAndObject);
    {
        LogCapture quiet;
        // Number 6 already belongs to "Player", so this logs one message; the read below logs the
        // second through the repeated name.
        RegisterTag(6, "Spare");               // before the manager has read: object 0
        Read(m_Manager, StoredSettings({"Player"}, {}));
    }
    // The callback and the ID are removed before the assertions, because a failing ASSERT_EQ
    // returns at once and would otherwise leave both in place for later tests, with the ID mapped
    // to a destroyed manager.
    SetLogPreprocessCallback(nullptr);
    UnregisterInstanceID(&m_Manager);

    ASSERT_EQ(2u, gModesAndObjects.size());
    EXPECT_EQ(0x4, gModesAndObjects[0].first);
    EXPECT_EQ(0, gModesAndObjects[0].second);
    EXPECT_EQ(0x4, gModesAndObjects[1].first);
    EXPECT_EQ(managerID, gModesAndObjects[1].second);
}

TEST(TagTables, QueriesWithoutTablesAnswerAsUnregistered)
{
    // This test does not use the fixture, so it removes whatever tables exist. It may run after a
    // TearDown that already did so, which means destroying absent tables has to be harmless.
    DestroyTagTables();
    EXPECT_EQ(-1, StringToTag("Untagged"));
    EXPECT_EQ("", TagToString(0));
    EXPECT_EQ(-1, LayerNameToIndex("Default"));
    EXPECT_EQ("", LayerToName(0));
}

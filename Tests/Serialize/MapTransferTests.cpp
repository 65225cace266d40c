/*
 * Checks how std::map fields pass through the transfer classes, then does the same for whole
 * settings managers. One record type with three maps feeds the binary writer and reader, the type
 * tree builder and the reference remapper, so the tests look at the same fields from different
 * passes. The binary tests pin exact bytes first, then a full round trip, then damaged input. The
 * last test goes through the table of per-class transfer functions, writing objects to a byte
 * vector and reading them back.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// A record with the map kinds the engine uses: plain values, strings with padding, references as
// values.
struct MapRecord
{
    std::map<int32_t, uint32_t> hashes;
    std::map<std::string, int32_t> byName;
    std::map<int32_t, PPtr<Object>> toObject;

    // One template serves writing, reading, type tree building and remapping. The order of the
    // three calls is therefore the stream layout: a map moved here moves for the writer and the
    // reader alike, but bytes stored earlier would no longer match.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(hashes, "hashes");
        transfer.Transfer(byName, "byName");
        transfer.Transfer(toObject, "toObject");
    }
};


// Reduces each reference to its instance ID so that two maps can be compared and printed as plain
// integers. A null reference shows up as 0.
std::map<int32_t, int> InstanceIDs(const std::map<int32_t, PPtr<Object>>& map)
{
    std::map<int32_t, int> ids;
    for (const auto& entry : map)
        ids[entry.first] = entry.second.GetInstanceID();
    return ids;
}

TEST(MapTransfer, StreamsTheCountThenEachPairInKeyOrder)
{
    // Key 3 is listed first, but std::map iterates in key order, so key 1 leads the stream. The
    // size is 4 bytes of count plus two pairs of 8, 20 in all, with 0xAABBCCDD stored low byte
    // first.
    std::map<int32_t, uint32_t> hashes = {{3, 7}, {1, 0xAABBCCDD}};
    EXPECT_EQ(WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(hashes, "m"); }),
              Bytes({2, 0, 0, 0, 1, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 3, 0, 0, 0, 7, 0, 0, 0}));

    // The key takes a 4-byte length, three characters and one zero byte, so the value 5 starts at
    // offset 12, a multiple of 4.
    std::map<std::string, int32_t> byName = {{"abc", 5}};
    EXPECT_EQ(WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(byName, "m"); }),
              Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0, 5, 0, 0, 0}))
        << "the key string pads to 4 before the value";
}

TEST(MapTransfer, EveryKindSurvivesWriteThenRead)
{
    MapRecord source;
    // A negative key and a value with all bits set show that neither signedness nor width is lost
    // on the way.
    source.hashes = {{4, 40}, {-2, 0xFFFFFFFF}, {1000, 0}};
    // The keys cover both padding cases: an empty string needs none, while five characters are
    // filled up with three bytes to reach eight.
    source.byName = {{"", 1}, {"five5", -5}, {"truck", 9}};
    source.toObject = {{7, PPtr<Object>(64)}, {8, PPtr<Object>()}};
    std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "r"); });

    MapRecord read;
    read.hashes = {{99, 99}}; // stale entries must not survive a read
    LogCapture log;
    size_t end = ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "r"); });
    EXPECT_TRUE(log.NothingLogged());
    // The reader must stop exactly where the writer did. A padding mismatch could otherwise go
    // unnoticed when it falls after the last value.
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(read.hashes, source.hashes);
    EXPECT_EQ(read.byName, source.byName);
    EXPECT_EQ(InstanceIDs(read.toObject), InstanceIDs(source.toObject));
}

TEST(MapTransfer, CorruptCountsAreRefusedAndDuplicateKeysCollapse)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::map<int32_t, uint32_t> expected;
        bool corrupt;
    };
    // Each stream starts with a signed 32-bit count. The first case claims three pairs but has 8
    // bytes left, enough for one; four 0xFF bytes read as -1.
    const std::vector<Case> cases = {
        {"count larger than the pairs left", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), {}, true},
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), {}, true},
        {"pair cut after its key", Bytes({1, 0, 0, 0, 1, 0, 0, 0}), {}, true},
        {"a repeated key keeps the first pair", Bytes({2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0}), {{1, 5}}, false},
        {"empty map", Bytes({0, 0, 0, 0}), {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Key 42 occurs in none of the streams, so finding it after the read would mean that the
        // old contents were kept.
        std::map<int32_t, uint32_t> read = {{42, 42}};
        LogCapture log;
        ReadBytes(c.bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "m"); });
        if (c.corrupt)
        {
            // For a corrupt stream the test asks for one error and the loss of the old entry. It
            // leaves open which pairs read before the damage remain, so the expected map is
            // compared for valid streams alone.
            EXPECT_EQ(log.Count(), 1u) << "one error for the corrupt stream";
            EXPECT_EQ(read.count(42), 0u);
        }
        else
        {
            EXPECT_TRUE(log.NothingLogged());
            EXPECT_EQ(read, c.expected);
        }
    }
}

TEST(MapTransfer, TypeTreeIsMapArrayWithSizeAndPairData)
{
    MapRecord record;
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, &record, int(sizeof(record)));
    transfer.TransferRoot(record, "MapRecord");

    // Paths start below the root, so a field is found by its own name. The nodes checked from here
    // on nest as map, Array, then size and data, with first and second under data.
    const TypeTree* map = FindTypeTreeNodeByPath(tree, "hashes");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_Type, "map");
    // A map has no fixed byte size because its length depends on its contents; -1 marks that.
    EXPECT_EQ(map->m_ByteSize, -1);
    ASSERT_EQ(map->m_Children.size(), 1u);
    const TypeTree& array = *map->m_Children[0];
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(array.m_Children[0]->m_Name, "size");
    EXPECT_EQ(array.m_Children[0]->m_Type, "SInt32");
    EXPECT_EQ(array.m_Children[0]->m_ByteSize, 4);
    const TypeTree& data = *array.m_Children[1];
    EXPECT_EQ(data.m_Name, "data");
    EXPECT_EQ(data.m_Type, "pair");
    ASSERT_EQ(data.m_Children.size(), 2u);
    EXPECT_EQ(data.m_Children[0]->m_Name, "first");
    EXPECT_EQ(data.m_Children[0]->m_Type, "int");
    EXPECT_EQ(data.m_Children[1]->m_Name, "second");
    EXPECT_EQ(data.m_Children[1]->m_Type, "unsigned int");

    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "byName.Array.data.first")->m_Type, "string");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "toObject.Array.data.second")->m_Type, "PPtr<Object>");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "toObject.Array.data.second.m_PathID")->m_ByteSize, 4);
}

// Stands in for the remapper's ID source. It logs each call in order and answers with 100 minus
// the ID, so a changed reference is easy to tell from an untouched one: 30 becomes 70. Null stays
// 0.
class OffsetFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int id, int metaFlags) override
    {
        seen.push_back(std::make_pair(id, metaFlags));
        return id == 0 ? 0 : 100 - id;
    }
    std::vector<std::pair<int, int>> seen;
};

TEST(MapTransfer, RemapPassesEveryReferenceOfTheMapWithItsMetaFlags)
{
    MapRecord record;
    record.hashes = {{2, 4}};
    record.toObject = {{5, PPtr<Object>(30)}, {6, PPtr<Object>(40)}, {7, PPtr<Object>()}};

    OffsetFunctor functor;
    RemapPPtrTransfer readOnly(0, false);
    readOnly.SetGenerateIDFunctor(&functor);
    readOnly.Transfer(record, "r", kStrongPPtrMask);
    // Three calls for three references, null included, in key order. The integers in hashes cause
    // no call, and the flag given at the root reaches the references inside the map.
    EXPECT_EQ(functor.seen, (std::vector<std::pair<int, int>>{{30, kStrongPPtrMask}, {40, kStrongPPtrMask}, {0, kStrongPPtrMask}}));
    EXPECT_EQ(InstanceIDs(record.toObject), (std::map<int32_t, int>{{5, 30}, {6, 40}, {7, 0}})) << "no write-back";
    // The flags pushed on the way down have been popped again, leaving the base entry.
    EXPECT_EQ(readOnly.GetMetaFlagDepth(), 1u);

    // With the second argument true the functor's answers are stored in the record: 30 becomes 70
    // and 40 becomes 60.
    RemapPPtrTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    writeBack.Transfer(record, "r");
    EXPECT_EQ(InstanceIDs(record.toObject), (std::map<int32_t, int>{{5, 70}, {6, 60}, {7, 0}}));
    EXPECT_EQ(record.hashes, (std::map<int32_t, uint32_t>{{2, 4}})) << "plain values are never touched";
}

// The settings managers that start-up reads from "mainData" go through the transfer table.
TEST(ManagerTransfers, SettingsManagersRoundTripThroughTheTransferTable)
{
    BuildSettings* build = NewTestObject<BuildSettings>();
    build->Reset();
    build->levels = {"Scenes/Launch.scene", "Scenes/Menu.scene"};
    build->runtimeClassHashes = {{1, 0x1234}, {141, 0xFEDCBA98}};
    build->m_Version = "1.0.0f1";
    build->isDebugBuild = true;
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*build, bytes, 0);
    BuildSettings* buildCopy = NewTestObject<BuildSettings>();
    // The copy starts from its own reset state, so the matches below have to come through the
    // bytes.
    buildCopy->Reset();
    LogCapture log;
    ASSERT_TRUE(ReadObjectFromVector(*buildCopy, bytes, 0));
    EXPECT_EQ(buildCopy->levels, build->levels);
    EXPECT_EQ(buildCopy->runtimeClassHashes, build->runtimeClassHashes);
    EXPECT_EQ(buildCopy->m_Version, "1.0.0f1");
    EXPECT_TRUE(buildCopy->isDebugBuild);

    TimeManager* time = NewTestObject<TimeManager>();
    time->SetFixedDeltaTime(0.025f);
    // The vector is reused, and the size check below must count the time manager's bytes alone.
    bytes.clear();
    WriteObjectToVector(*time, bytes, 0);
    EXPECT_EQ(bytes.size(), 12u) << "three floats";
    TimeManager* timeCopy = NewTestObject<TimeManager>();
    ASSERT_TRUE(ReadObjectFromVector(*timeCopy, bytes, 0));
    EXPECT_FLOAT_EQ(timeCopy->GetFixedDeltaTime(), 0.025f);
    EXPECT_TRUE(log.NothingLogged());

    struct Root
    {
        int classID;
        const char* type;
    };
    // Each class ID is paired with the type name expected at the root of its generated tree.
    const Root roots[] = {{129, "PlayerSettings"}, {13, "InputManager"}, {141, "BuildSettings"}, {30, "RenderManager"},
                          {47, "QualitySettings"}, {5, "TimeManager"}};
    for (const Root& root : roots)
    {
        SCOPED_TRACE(root.type);
        ASSERT_NE(FindObjectTransferFunctions(root.classID), nullptr);
        Object* object = Object::Produce(root.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        object->Reset();
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        EXPECT_EQ(tree.m_Name, "Base");
        EXPECT_EQ(tree.m_Type, root.type);
        bytes.clear();
        WriteObjectToVector(*object, bytes, 0);
        // Reading back into the same object checks that the class accepts its own output, not that
        // values are restored.
        EXPECT_TRUE(ReadObjectFromVector(*object, bytes, 0));
        if (root.classID == 30)
        {
            EXPECT_TRUE(bytes.empty()) << "the render manager stand-in has no fields yet";
            EXPECT_TRUE(tree.m_Children.empty());
        }
        DestroySingleObject(object);
    }
    EXPECT_TRUE(log.NothingLogged());
    DestroySingleObject(build);
    DestroySingleObject(buildCopy);
    DestroySingleObject(time);
    DestroySingleObject(timeCopy);
}
} // namespace

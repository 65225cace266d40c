/*
 * Drives the transfer visitors over test objects and plain values and checks what comes out:
 * stream bytes, values read back, errors on damaged data, type trees, remapped or collected
 * references and copied state. Byte-level tests pass a lambda that makes the transfer calls,
 * object-level tests go through the whole-object helpers. The reference table and the log capture
 * are not passed to the transfers, so each must be constructed before the transfer it serves or
 * watches. Objects are created per test and destroyed by hand at its end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// One row of the layout table: the callback makes the transfer calls on an empty stream, and the
// bytes it produces must equal the expected ones exactly, padding included.
struct LayoutCase
{
    const char* name;
    std::function<void(BinaryWriteTransfer&)> write;
    std::vector<uint8_t> expected;
};

TEST(StreamLayout, EachFieldKindStreamsAsLaidOut)
{
    ReferenceTablePersistentManager references;
    // Instance ID 4242 stands for the pair (file ID 2, path ID 77). The table has to outlive the
    // file-option checks at the end of the test, which look the pair up in it.
    references.Add(4242, 2, 77);
    // Integers are little-endian, and strings and arrays start with a 4-byte count. "hello" takes
    // 4 + 5 bytes and 3 of padding, 12 in all. In the vector of strings each element pads itself:
    // 4 for the outer count, 4 + 2 + 2 for "ab" and 4 for the empty string give 16. These bytes
    // are the stored format, so a changed expectation means that existing data reads differently.
    const std::vector<LayoutCase> cases = {
        {"empty string", [](BinaryWriteTransfer& t) { std::string s; t.Transfer(s, "s"); }, Bytes({0, 0, 0, 0})},
        {"five-character string pads to 4",
         [](BinaryWriteTransfer& t) { std::string s = "hello"; t.Transfer(s, "s"); },
         Bytes({5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0})},
        {"bool, align, int",
         [](BinaryWriteTransfer& t) { bool b = true; int32_t i = 0x01020304; t.Transfer(b, "b"); t.Align(); t.Transfer(i, "i"); },
         Bytes({1, 0, 0, 0, 4, 3, 2, 1})},
        {"int16 is not padded without Align",
         [](BinaryWriteTransfer& t) { int16_t a = -2; uint8_t b = 7; t.Transfer(a, "a"); t.Transfer(b, "b"); },
         Bytes({0xFE, 0xFF, 7})},
        {"vector of ints: count then elements",
         [](BinaryWriteTransfer& t) { std::vector<int32_t> v = {1, -1}; t.Transfer(v, "v"); },
         Bytes({2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"vector of strings",
         [](BinaryWriteTransfer& t) { std::vector<std::string> v = {"ab", ""}; t.Transfer(v, "v"); },
         Bytes({2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0})},
        {"PPtr without the file option: instance ID then 0",
         [](BinaryWriteTransfer& t) { PPtr<Object> p(42); t.Transfer(p, "p"); }, Bytes({42, 0, 0, 0, 0, 0, 0, 0})},
        {"null PPtr", [](BinaryWriteTransfer& t) { PPtr<Object> p; t.Transfer(p, "p"); }, Bytes({0, 0, 0, 0, 0, 0, 0, 0})},
        {"nested record: fields in place with its own align point",
         [](BinaryWriteTransfer& t) { TestNestedRecord r; r.weight = 1.0f; r.flag = 9; r.label = "x"; t.Transfer(r, "r"); },
         Bytes({0, 0, 0x80, 0x3F, 9, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0})},
        {"typeless data of size 0", [](BinaryWriteTransfer& t) { t.TransferTypelessData(0, "d"); t.TransferTypelessDataBytes(0, nullptr); },
         Bytes({0, 0, 0, 0})},
        {"typeless data of size 3 pads",
         [](BinaryWriteTransfer& t) { uint8_t d[3] = {7, 8, 9}; t.TransferTypelessData(3, "d"); t.TransferTypelessDataBytes(3, d); },
         Bytes({3, 0, 0, 0, 7, 8, 9, 0})},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteBytes(c.write), c.expected);
    }

    SCOPED_TRACE("PPtr with the file option: (file ID, path ID) through the persistent manager");
    EXPECT_EQ(WriteBytes([](BinaryWriteTransfer& t) { PPtr<Object> p(4242); t.Transfer(p, "p"); }, kReadWriteFromSerializedFile),
              Bytes({2, 0, 0, 0, 77, 0, 0, 0}));
    // 999 was not added to the table, so both words come out as 0, the same bytes as a null
    // reference.
    EXPECT_EQ(WriteBytes([](BinaryWriteTransfer& t) { PPtr<Object> p(999); t.Transfer(p, "p"); }, kReadWriteFromSerializedFile),
              Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StreamLayout, PPtrReadsThroughTheManagerWithTheFileOptionAndIgnoresTheSecondWordWithout)
{
    ReferenceTablePersistentManager references;
    references.Add(4242, 2, 77);
    std::vector<uint8_t> pair = Bytes({2, 0, 0, 0, 77, 0, 0, 0});
    PPtr<Object> read;
    ReadBytes(pair, [&](BinaryReadTransfer& t) { t.Transfer(read, "p"); }, kReadWriteFromSerializedFile);
    EXPECT_EQ(read.GetInstanceID(), 4242);
    // The same eight bytes without the file option: the first word, 2, is taken directly as the
    // instance ID and the 77 is read past. Both words must still be consumed, or the following
    // field would start four bytes early.
    ReadBytes(pair, [&](BinaryReadTransfer& t) { t.Transfer(read, "p"); });
    EXPECT_EQ(read.GetInstanceID(), 2);
    // The variable still holds 2 from the previous read, so the 0 shows that an unknown pair
    // overwrites the old reference instead of leaving it in place.
    ReadBytes(Bytes({0, 0, 0, 0, 5, 0, 0, 0}), [&](BinaryReadTransfer& t) { t.Transfer(read, "p"); }, kReadWriteFromSerializedFile);
    EXPECT_EQ(read.GetInstanceID(), 0) << "an unknown pair is no object";
}

TEST(StreamLayout, TypelessDataOfSizeZeroReadsItsCountAndNoPadding)
{
    std::vector<uint8_t> bytes = Bytes({0, 0, 0, 0, 9, 0, 0, 0});
    // Starts at -1 so that the 0 checked below must have come from the stream.
    int32_t count = -1;
    int32_t after = 0;
    size_t end = ReadBytes(bytes, [&](BinaryReadTransfer& t) {
        t.TransferTypelessData(count, "d");
        // With a count of 0 there is no data to copy, so a null pointer is passed. The count fills
        // bytes 0 to 3 and the next int follows at once at byte 4, which puts the end at 8.
        t.TransferTypelessDataBytes(count, nullptr);
        t.Transfer(after, "after");
    });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(after, 9);
    EXPECT_EQ(end, 8u);
}

// Writes an object that has a distinct value in each kind of field, reads the bytes into a second
// object and compares the two. Fields follow each other in the stream without names, so a write
// and a read that disagree on one size or align point shift everything behind it.
TEST(ObjectRoundTrip, EveryFieldKindSurvivesWriteThenRead)
{
    TestFieldKinds* source = NewTestObject<TestFieldKinds>();
    source->m_Bool = true;
    source->m_Byte = 200;
    source->m_Short = -1234;
    source->m_Int = -7;
    source->m_UInt = 0xDEADBEEF;
    source->m_Float = 3.5f;
    source->m_Double = -0.125;
    // Minus 2 to the power of 40 has 32 zero low bits, so a transfer that kept just 32 bits would
    // read back 0.
    source->m_Long = -(int64_t(1) << 40);
    source->m_Text = "caf\xc3\xa9 with\0nul";
    source->m_Ints = {1, 2, 3};
    source->m_Texts = {"a", "", "longer text"};
    source->m_Floats = {0.5f, -2.0f};
    source->m_Position = Vector3f(1.0f, 2.0f, 3.0f);
    TestNestedRecord record;
    record.weight = 9.0f;
    record.flag = 1;
    record.label = "nested";
    source->m_Records = {record, TestNestedRecord()};
    source->m_Set = {5, -3, 9};
    source->m_Weak = PPtr<Object>(64);
    // The null reference in second place must keep its slot; the size check of 2 on the copy
    // covers it.
    source->m_Strong = {PPtr<Object>(8), PPtr<Object>(0)};

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*source, bytes, 0);
    EXPECT_EQ(bytes.size() % 4, 0u) << "the last field is a PPtr list";

    TestFieldKinds* copy = NewTestObject<TestFieldKinds>();
    // Set up after the write, so it watches the read: intact data must load without any message.
    LogCapture log;
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_EQ(copy->m_Bool, true);
    EXPECT_EQ(copy->m_Byte, 200);
    EXPECT_EQ(copy->m_Short, -1234);
    EXPECT_EQ(copy->m_Int, -7);
    EXPECT_EQ(copy->m_UInt, 0xDEADBEEFu);
    EXPECT_EQ(copy->m_Float, 3.5f);
    EXPECT_EQ(copy->m_Double, -0.125);
    EXPECT_EQ(copy->m_Long, source->m_Long);
    EXPECT_EQ(copy->m_Text, source->m_Text);
    EXPECT_EQ(copy->m_Ints, source->m_Ints);
    EXPECT_EQ(copy->m_Texts, source->m_Texts);
    ASSERT_EQ(copy->m_Floats.size(), 2u);
    EXPECT_EQ(copy->m_Floats[1], -2.0f);
    EXPECT_EQ(copy->m_Position.y, 2.0f);
    EXPECT_EQ(copy->m_Records, source->m_Records);
    EXPECT_EQ(copy->m_Set, source->m_Set);
    EXPECT_EQ(copy->m_Weak.GetInstanceID(), 64);
    ASSERT_EQ(copy->m_Strong.size(), 2u);
    EXPECT_EQ(copy->m_Strong[0].GetInstanceID(), 8);

    DestroySingleObject(source);
    DestroySingleObject(copy);
}

TEST(ObjectRoundTrip, GameObjectAndTransformKeepTheirFields)
{
    // Class ID 1 produces a GameObject and 4 a Transform. The static_casts here and below are
    // unchecked and depend on these numbers matching the types.
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName("Truck");
    gameObject->SetLayer(9);
    Transform* transform = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    gameObject->AddComponentInternal(transform);

    dynamic_array<uint8_t> goBytes, trBytes;
    WriteObjectToVector(*gameObject, goBytes, 0);
    WriteObjectToVector(*transform, trBytes, 0);

    GameObject* goCopy = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* trCopy = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadObjectFromVector(*goCopy, goBytes, 0));
    ASSERT_TRUE(ReadObjectFromVector(*trCopy, trBytes, 0));
    EXPECT_STREQ(goCopy->GetName(), "Truck");
    EXPECT_EQ(goCopy->GetLayer(), 9u);
    ASSERT_EQ(goCopy->GetComponentCount(), 1);
    EXPECT_EQ(goCopy->GetComponentClassIDAtIndex(0), 4);
    // Written with flags 0, a reference is the raw instance ID, not a file pair. The copy's
    // component entry therefore names the original transform and not trCopy.
    EXPECT_EQ(goCopy->GetComponentContainerInternal()[0].component.GetInstanceID(), transform->GetInstanceID());
    EXPECT_EQ(trCopy->GetLocalPosition().z, 3.0f);

    // The copies refer to the originals; drop their links before destroying anything.
    goCopy->GetComponentContainerInternal().clear();
    DestroySingleObject(goCopy);
    DestroySingleObject(trCopy);
    // The transform is still attached to this object and goes with it, which is why it has no
    // destroy call of its own.
    DestroyObjectHighLevel(gameObject);
}

// One row of damaged input. The bytes are read as a vector of 32-bit ints followed by a single
// int.
struct CorruptCase
{
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(CorruptStream, CountsAndLengthsBeyondTheDataAreRefusedWithOneError)
{
    // The first count is 2147483647 with four bytes left, the second is -1, and the third asks for
    // 3 * 4 = 12 bytes where 8 remain. The third is the near miss: its count looks plausible and
    // fails only against the length of the data.
    const std::vector<CorruptCase> cases = {
        {"array count far larger than the bytes left", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0})},
        {"negative array count", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"count of 3 ints with 8 bytes left", Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})},
    };
    for (const CorruptCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Both targets start with non-default values, so the empty vector and the 0 below prove
        // that the failed reads overwrote them.
        std::vector<int32_t> values = {99};
        int32_t after = 5;
        ReadBytes(c.bytes, [&](BinaryReadTransfer& t) {
            t.Transfer(values, "v");
            t.Transfer(after, "after");
        });
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(after, 0) << "reads after the fault give zero bytes";
        // Two reads run past the fault, but one error is expected: after the first report the
        // stream stays quiet and hands out zeros.
        EXPECT_TRUE(log.ExactlyOneError("MemoryStream"));
    }

    SCOPED_TRACE("string longer than the data");
    LogCapture log;
    std::string text = "keep";
    // The length says 100 while two characters follow. The old text must be cleared rather than
    // kept, and the error wording differs from the one for arrays.
    ReadBytes(Bytes({100, 0, 0, 0, 'a', 'b'}), [&](BinaryReadTransfer& t) { t.Transfer(text, "s"); });
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(log.ExactlyOneError("is corrupted"));
}

// Cuts a valid stream at several points and expects each read to return false with one error,
// however many fields lie behind the cut.
TEST(CorruptStream, TruncatedObjectLogsOnceAndReadObjectFromVectorFails)
{
    TestFieldKinds* source = NewTestObject<TestFieldKinds>();
    source->m_Text = "some text";
    source->m_Ints = {1, 2, 3, 4};
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*source, bytes, 0);
    // Covers an empty stream, a cut within the first few bytes, one in the middle and one that
    // loses just the last byte. The last shows that even the smallest shortage is noticed.
    for (size_t cut : {size_t(0), size_t(3), bytes.size() / 2, bytes.size() - 1})
    {
        SCOPED_TRACE(cut);
        dynamic_array<uint8_t> truncated(bytes.begin(), bytes.begin() + cut);
        TestFieldKinds* copy = NewTestObject<TestFieldKinds>();
        // A fresh capture and a fresh copy for each cut keep the count of one error from mixing
        // with earlier rounds.
        LogCapture log;
        EXPECT_FALSE(ReadObjectFromVector(*copy, truncated, 0));
        EXPECT_TRUE(log.ExactlyOneError("is corrupted"));
        DestroySingleObject(copy);
    }
    DestroySingleObject(source);
}

// Looks a node up by its path below the given one. The result is null when nothing matches, so a
// renamed field crashes the callers that dereference it directly instead of failing an
// expectation.
const TypeTree* Child(const TypeTree& node, const char* name)
{
    return FindTypeTreeNodeByPath(node, name);
}

TEST(TypeTrees, StringAndAlignmentNodesCarryTheirFlags)
{
    TestFieldKinds* object = NewTestObject<TestFieldKinds>();
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TestFieldKinds");
    // -1 marks a variable size: the object holds strings and arrays, so its length depends on
    // their contents.
    EXPECT_EQ(tree.m_ByteSize, -1);
    EXPECT_EQ(tree.m_Index, 0);

    const TypeTree* text = Child(tree, "m_Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_Type, "string");
    EXPECT_EQ(text->m_ByteSize, -1);
    // The align point sits on the Array node inside the string, so the string itself carries the
    // flag that says a node below it aligns.
    EXPECT_TRUE(text->m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    ASSERT_EQ(text->m_Children.size(), 1u);
    const TypeTree& array = *text->m_Children[0];
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    // Masks two bits and compares with both, so the check fails if either is absent; EXPECT_TRUE
    // on the mask would pass with one.
    EXPECT_EQ(array.m_MetaFlag & (kAlignBytesFlag | 1u), kAlignBytesFlag | 1u);
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(array.m_Children[0]->m_Name, "size");
    EXPECT_EQ(array.m_Children[0]->m_Type, "SInt32");
    EXPECT_EQ(array.m_Children[0]->m_ByteSize, 4);
    EXPECT_EQ(array.m_Children[1]->m_Type, "char");

    // m_Byte is followed by Align: it carries 0x4000 and Base gains 0x8000.
    EXPECT_TRUE(Child(tree, "m_Byte")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_FALSE(Child(tree, "m_Bool")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag);

    const TypeTree* weak = Child(tree, "m_Weak");
    EXPECT_EQ(weak->m_Type, "PPtr<Object>");
    // Two 4-byte children, the same eight bytes that the stream layout test expects for a
    // reference.
    EXPECT_EQ(weak->m_ByteSize, 8);
    EXPECT_EQ(weak->m_Children[0]->m_Name, "m_FileID");
    EXPECT_EQ(weak->m_Children[1]->m_MetaFlag & 1u, 1u);

    // A child of a strong-reference container inherits 0x40.
    const TypeTree* strongElement = FindTypeTreeNodeByPath(tree, "m_Strong.Array.data");
    ASSERT_NE(strongElement, nullptr);
    EXPECT_TRUE(strongElement->m_MetaFlag & kStrongPPtrMask);

    const TypeTree* position = Child(tree, "m_Position");
    EXPECT_EQ(position->m_Type, "Vector3f");
    EXPECT_EQ(position->m_ByteSize, 12);
    // Byte offsets come from the real layout.
    EXPECT_EQ(position->m_ByteOffset, int(reinterpret_cast<char*>(&object->m_Position) - reinterpret_cast<char*>(object)));
    // Offsets count from the start of the object, so they are computed from the live instance here
    // rather than written as constants that would vary with the compiler and base classes.
    EXPECT_EQ(Child(tree, "m_Int")->m_ByteOffset, int(reinterpret_cast<char*>(&object->m_Int) - reinterpret_cast<char*>(object)));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Position.y")->m_ByteOffset,
              int(reinterpret_cast<char*>(&object->m_Position.y) - reinterpret_cast<char*>(object)));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Ints.Array")->m_ByteOffset, -1) << "array parts lie outside the object";

    // Pre-order indices.
    EXPECT_EQ(Child(tree, "m_Bool")->m_Index, 1);
    // Base has index 0 and its first two fields are leaves, so they take 1 and 2. A field with
    // children would use up one index for each node below it before its next sibling got one.
    EXPECT_EQ(Child(tree, "m_Byte")->m_Index, 2);
    DestroySingleObject(object);
}

TEST(TypeTrees, GameObjectAndTransformLayouts)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree, 0);
    std::vector<std::string> names;
    for (const auto& child : tree.m_Children)
        names.push_back(child->m_Type + " " + child->m_Name);
    // The order of the children is the order in which the fields are streamed, so moving a
    // transfer call fails here even if no field was added or removed.
    EXPECT_EQ(names, (std::vector<std::string>{"vector m_Component", "unsigned int m_Layer", "string m_Name",
                                               "UInt16 m_Tag", "bool m_IsActive"}));
    EXPECT_EQ(tree.m_Version, 4);
    const TypeTree* pair = FindTypeTreeNodeByPath(tree, "m_Component.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    // A 4-byte class ID and an 8-byte reference. All parts are fixed in size, so the pair has a
    // real size although the vector around it has none.
    EXPECT_EQ(pair->m_ByteSize, 12);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Component.Array.data.second")->m_Type, "PPtr<Component>");
    DestroySingleObject(gameObject);

    Transform* transform = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    // The tree still holds the GameObject's nodes. Generating into it again must replace them, as
    // the exact list of names below shows.
    GenerateTypeTree(*transform, tree, 0);
    names.clear();
    for (const auto& child : tree.m_Children)
        names.push_back(child->m_Type + " " + child->m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"PPtr<GameObject> m_GameObject", "Quaternionf m_LocalRotation",
                                               "Vector3f m_LocalPosition", "Vector3f m_LocalScale", "vector m_Children",
                                               "PPtr<Transform> m_Father"}));
    EXPECT_EQ(Child(tree, "m_LocalRotation")->m_ByteSize, 16);
    // A field inside the object has an offset of 0 or more; -1 is kept for nodes outside it.
    EXPECT_GE(Child(tree, "m_LocalPosition")->m_ByteOffset, 0);
    DestroySingleObject(transform);
}

TEST(TypeTrees, DebugFieldsGetNoIndexWithTheNoDebugIndexOption)
{
    Transform* transform = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree plain, stripped;
    GenerateTypeTree(*transform, plain, 0);
    GenerateTypeTree(*transform, stripped, kNoDebugIndexTransferFlag);
    // The pose fields carry 0x800 (kDebugPropertyMask) in this object model, not 0x1000, so
    // their index stays; the option only affects 0x1000 fields.
    EXPECT_EQ(Child(plain, "m_LocalRotation")->m_Index, Child(stripped, "m_LocalRotation")->m_Index);

    TypeTree tree;
    // Builds a tree by hand because the Transform above has no field with the flag in question.
    // Each BeginTransfer needs its EndTransfer, and leaves are added to the node that is open at
    // the time.
    TypeTreeTransfer transfer(tree, kNoDebugIndexTransferFlag, nullptr, 0);
    transfer.BeginTransfer("Base", "Test", nullptr, 0);
    int32_t a = 0, b = 0;
    transfer.Transfer(a, "debug", kDebugFieldMetaFlag);
    transfer.Transfer(b, "next");
    transfer.EndTransfer();
    // Base takes 0, the debug field gets -1 without using up a number, and so "next" receives 1
    // instead of 2.
    EXPECT_EQ(tree.m_Children[0]->m_Index, -1);
    EXPECT_EQ(tree.m_Children[1]->m_Index, 1) << "the next node takes the index the debug node would have had";
    DestroySingleObject(transform);
}

TEST(TypeTrees, SizesAndFlagInheritance)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Test", nullptr, kStrongPPtrMask);
    float x = 0, y = 0;
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    // Checked while Base is still open: the size grows with each leaf, 4 + 4 here, and does not
    // wait for EndTransfer.
    EXPECT_EQ(tree.m_ByteSize, 8) << "two floats";
    EXPECT_TRUE(tree.m_Children[0]->m_MetaFlag & kStrongPPtrMask) << "0x40 is inherited";
    uint8_t flag = 0;
    transfer.BeginTransfer("inner", "Inner", nullptr, 0);
    transfer.Transfer(flag, "flag");
    // Align takes no node argument; it marks the one transferred last, here "flag", and so has to
    // come right after it.
    transfer.Align();
    transfer.Transfer(flag, "other");
    // The open node is "inner", and child 1 is "other", added after the align point. The flag
    // travels up to parents, not down to later children, unlike the strong-reference flag checked
    // above.
    EXPECT_FALSE(transfer.GetCurrent()->m_Children[1]->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        << "0x8000 is not inherited";
    std::string s;
    transfer.Transfer(s, "s");
    // Closes "inner", and the next call closes Base. The string sits two levels down, so its -1
    // has to pass through "inner" to replace the 8 that Base had before.
    transfer.EndTransfer();
    transfer.EndTransfer();
    EXPECT_EQ(tree.m_ByteSize, -1) << "a string anywhere below makes the size variable";
    EXPECT_TRUE(tree.m_MetaFlag & kAnyChildUsesAlignBytesFlag) << "0x8000 rises to every ancestor";
}

TEST(TypeTrees, FindByPathMatchesWholeSegmentsOnly)
{
    TestFieldKinds* object = NewTestObject<TestFieldKinds>();
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "m_Position.x"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Position.w"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Pos"), nullptr) << "a prefix does not match";
    // m_Int exists but is a leaf, so a path that goes on past it finds nothing and does not fall
    // back to the leaf.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Int.x"), nullptr);

    TypeTree copy(tree);
    EXPECT_TRUE(IsEqualTypeTree(tree, copy));
    // The copied children must point to the new root; a father pointer taken over as it was would
    // lead back into the source tree.
    EXPECT_EQ(copy.m_Children[0]->m_Father, &copy);
    // A version that differs on one child is enough to make trees unequal. It also proves the
    // nodes were cloned: with shared children both trees would change together and still compare
    // equal.
    copy.m_Children[3]->m_Version = 2;
    EXPECT_FALSE(IsEqualTypeTree(tree, copy));
    DestroySingleObject(object);
}

// Stand-alone ID mapper that logs each call and adds 1000 to the ID. Null references stay 0, so
// they do not turn into a reference to object 1000.
class MappingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int id, int metaFlags) override
    {
        seen.push_back(std::make_pair(id, metaFlags));
        return id == 0 ? 0 : id + 1000;
    }
    // Pairs of ID and meta flags in call order. Nothing clears the list, so a functor used for two
    // passes holds the entries of both.
    std::vector<std::pair<int, int>> seen;
};

TEST(Remap, EveryReferencePassesThroughTheFunctorWithItsMetaFlags)
{
    TestFieldKinds* object = NewTestObject<TestFieldKinds>();
    object->m_Weak = PPtr<Object>(2);
    object->m_Strong = {PPtr<Object>(4), PPtr<Object>(6)};
    // The same numbers as two of the reference IDs, so a remap that mistook ints for references
    // would show up as 1002 and 1004.
    object->m_Ints = {2, 4};

    MappingFunctor functor;
    RemapPPtrTransfer readOnly(0, false);
    readOnly.SetGenerateIDFunctor(&functor);
    TransferObjectRemap(*object, readOnly);
    // The order follows the fields: the weak reference with no flags, then the list elements,
    // which inherit the strong flag from their container. Checked before the second pass appends
    // three more entries.
    EXPECT_EQ(functor.seen, (std::vector<std::pair<int, int>>{{2, 0}, {4, kStrongPPtrMask}, {6, kStrongPPtrMask}}));
    EXPECT_EQ(object->m_Weak.GetInstanceID(), 2) << "without write-back nothing changes";
    // One level is left on the flag stack after a whole object, so each flag pushed for a nested
    // field was popped again.
    EXPECT_EQ(readOnly.GetMetaFlagDepth(), 1u);

    RemapPPtrTransfer writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    TransferObjectRemap(*object, writeBack);
    EXPECT_EQ(object->m_Weak.GetInstanceID(), 1002);
    EXPECT_EQ(object->m_Strong[1].GetInstanceID(), 1006);
    EXPECT_EQ(object->m_Ints, (std::vector<int32_t>{2, 4})) << "plain values are never touched";
    DestroySingleObject(object);
}

TEST(Remap, CollectPPtrsFollowsStrongReferencesOnlyAndStopsOnCycles)
{
    TestLinkObject* a = NewTestObject<TestLinkObject>();
    TestLinkObject* b = NewTestObject<TestLinkObject>();
    TestLinkObject* weakOnly = NewTestObject<TestLinkObject>();
    // a and b hold each other strongly, which would loop forever without a record of visited IDs.
    // weakOnly hangs on a by a weak reference and must stay out of the first result.
    a->m_Strong = PPtr<Object>(b->GetInstanceID());
    b->m_Strong = PPtr<Object>(a->GetInstanceID());
    a->m_Weak = PPtr<Object>(weakOnly->GetInstanceID());
    weakOnly->m_Strong = PPtr<Object>(weakOnly->GetInstanceID());

    std::set<int> collected;
    CollectPPtrs(*a, collected);
    EXPECT_EQ(collected, (std::set<int>{a->GetInstanceID(), b->GetInstanceID()}));

    std::set<int> self;
    CollectPPtrs(*weakOnly, self);
    // The shortest cycle, an object that refers to itself, ends as well and gives its ID once.
    EXPECT_EQ(self, std::set<int>{weakOnly->GetInstanceID()});
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(weakOnly);
}

TEST(Copy, CopySerializedObjectCopiesStateAndRefusesOtherClasses)
{
    TestLinkObject* source = NewTestObject<TestLinkObject>();
    TestLinkObject* destination = NewTestObject<TestLinkObject>();
    TestFieldKinds* other = NewTestObject<TestFieldKinds>();
    source->m_Value = 77;
    source->m_Weak = PPtr<Object>(other->GetInstanceID());
    CopySerializedObject(*source, *destination);
    EXPECT_EQ(destination->m_Value, 77);
    // The reference is copied as an ID: both objects now name the same target, and the target
    // itself is not duplicated.
    EXPECT_EQ(destination->m_Weak.GetInstanceID(), other->GetInstanceID());

    LogCapture log;
    other->m_Int = 5;
    CopySerializedObject(*source, *other);
    EXPECT_TRUE(log.ExactlyOneError("Source and Destination Types do not match"));
    // The refusal has to come before the first field is written, so the destination keeps its 5.
    EXPECT_EQ(other->m_Int, 5);
    DestroySingleObject(source);
    DestroySingleObject(destination);
    DestroySingleObject(other);
}

// Produces an object of class ID 18, which has no entry in the transfer table. Writing it must
// give one error containing the class name and leave the output empty, with no partial data for a
// caller to store.
TEST(TransferTable, AClassWithoutTransferFunctionsIsReportedByName)
{
    EditorExtension* plain = static_cast<EditorExtension*>(Object::Produce(18, 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> bytes;
    LogCapture log;
    WriteObjectToVector(*plain, bytes, 0);
    EXPECT_TRUE(log.ExactlyOneError("EditorExtension"));
    EXPECT_TRUE(bytes.empty());
    DestroySingleObject(plain);
}
} // namespace

/*
 * Tests the serialized file container from both sides. Most tests let the writer build a small
 * file in memory, change single bytes or options, and open the result with SerializedFile,
 * checking what is accepted, what is refused and which errors are logged. Later tests read objects
 * out of an opened file, edit its object table and open a file from disk. The patching relies on
 * fixed positions: header fields are big-endian, while object records lie in the metadata in the
 * byte order of the machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

namespace
{
// A file holding one TestLinkObject under local ID 2 (value 77, a strong reference to local ID 2
// itself and a weak one into the first external file).
dynamic_array<uint8_t> LinkFile(const SerializedFileWriter::Options& options = SerializedFileWriter::Options())
{
    TestLinkObject* object = NewTestObject<TestLinkObject>();
    object->m_Value = 77;
    object->m_Strong = PPtr<Object>(object->GetInstanceID());
    // -999 belongs to no object. It needs only an entry in the reference table below to be written
    // as a reference into another file.
    object->m_Weak = PPtr<Object>(-999);
    // Never handed to the writer: it has to be alive while AddObject turns instance IDs into file
    // references. Each entry maps an instance ID to a file index and a local ID, where index 0 is
    // the file itself and 1 the first external file.
    ReferenceTablePersistentManager references;
    references.Add(object->GetInstanceID(), 0, 2);
    references.Add(-999, 1, 55);
    SerializedFileWriter writer(options);
    FileIdentifier shared;
    shared.pathName = "sharedassets0.assets";
    shared.type = 2;
    shared.guid[0] = 0x11223344;
    writer.AddExternalRef(shared);
    // EXPECT rather than ASSERT, because ASSERT macros need a function that returns void.
    EXPECT_TRUE(writer.AddObject(*object, 2));
    DestroySingleObject(object);
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Finish(bytes));
    return bytes;
}

// Where the first object record starts in a version 9 file written with default options.
size_t FirstRecordOffset(const SerializedFileWriter::Options& options)
{
    // The 20-byte header, the version text with one byte after it, then four 4-byte fields. A text
    // of 10 characters would put the first record at 20 + 10 + 1 + 16 = 47.
    return 20 + options.versionText.size() + 1 + 4 + 4 + 4 + 4;
}

// Overwrites four metadata bytes in the machine's byte order. The position depends on the length
// of the version text and may be unaligned, hence memcpy. The caller keeps at + 4 within the
// array.
void PutUInt32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Round trip of one object, its two references and the external file entry.
TEST(SerializedFile, WrittenFileReadsBackWithReferencesAndExternals)
{
    dynamic_array<uint8_t> bytes = LinkFile();
    SerializedFile file;
    LogCapture log;
    ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    EXPECT_EQ(file.GetFormatVersion(), 9);
    EXPECT_TRUE(file.IsAvailable(2));
    EXPECT_FALSE(file.IsAvailable(3));
    EXPECT_EQ(file.GetClassID(2), TestLinkObject::GetClassIDStatic());
    EXPECT_EQ(file.GetHighestID(), 2);
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "sharedassets0.assets");
    EXPECT_EQ(file.GetExternalRefs()[0].type, 2);
    EXPECT_EQ(file.GetExternalRefs()[0].guid[0], 0x11223344u);

    // These instance IDs differ from the ones used for writing. The file stores only file index
    // and local ID, so (0, 2) now resolves to 5000 and (1, 55) to 6000.
    ReferenceTablePersistentManager references;
    references.Add(5000, 0, 2);
    references.Add(6000, 1, 55);
    Object* object = file.ReadObject(2, 5000, kCreateObjectDefault, true);
    ASSERT_NE(object, nullptr);
    TestLinkObject* link = dynamic_pptr_cast<TestLinkObject>(object);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetInstanceID(), 5000);
    EXPECT_TRUE(link->IsPersistent());
    EXPECT_EQ(link->m_Value, 77);
    EXPECT_EQ(link->m_Strong.GetInstanceID(), 5000);
    EXPECT_EQ(link->m_Weak.GetInstanceID(), 6000);
    // ReadObject registers the object under the instance ID passed in.
    EXPECT_EQ(FindObjectInIDMap(5000), object);
    EXPECT_TRUE(log.NothingLogged());
    DestroySingleObject(object);
}

// Opens the same content in older formats. Versions below 8 report the target platform as -2, and
// those below 7 open only with the built-in resources flag.
TEST(SerializedFile, OlderVersionsPlaceMetadataAtTheEnd)
{
    for (int version : {5, 6, 7, 8})
    {
        SCOPED_TRACE(version);
        SerializedFileWriter::Options options;
        options.version = version;
        dynamic_array<uint8_t> bytes = LinkFile(options);
        if (version < 7)
        {
            // Files below version 7 carry no version text: with objects they need an exemption.
            SerializedFile plain;
            LogCapture log;
            EXPECT_FALSE(plain.InitializeMemory(bytes.data(), bytes.size(), 0));
            EXPECT_EQ(log.CountMatching(kLogTypeError, "Invalid serialized file version"), 1u);
        }
        SerializedFile file;
        ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), version < 7 ? kBuiltinResourcesFlag : 0));
        EXPECT_EQ(file.GetTargetPlatform(), version >= 8 ? 9 : -2);
        ASSERT_EQ(file.GetExternalRefs().size(), 1u);
        EXPECT_EQ(file.GetExternalRefs()[0].pathName, "sharedassets0.assets");
        EXPECT_EQ(file.GetExternalRefs()[0].guid[0], 0x11223344u);
        // Stays empty, so only the plain value of the object is checked here, not its references.
        ReferenceTablePersistentManager references;
        TestLinkObject* link = dynamic_pptr_cast<TestLinkObject>(file.ReadObject(2, 5002, kCreateObjectDefault, true));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->m_Value, 77);
        if (version < 7)
        {
            EXPECT_EQ(link->GetHideFlags(), 15) << "objects of the built-in resources file are hidden";
        }
        DestroySingleObject(link);
    }
}

struct HeaderCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*mutate)(dynamic_array<uint8_t>&);
    const char* error;  // text of the one expected error
};

// Writes a header field with its highest byte first. The tests use it at 0 for the metadata size,
// at 8 for the format version and at 12 for the data offset.
void SetBigEndian32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

// Each case damages one thing in a good file. The open must fail with a single error that names
// the cause and leave no object available.
TEST(SerializedFile, HeaderFaultsAreRefusedWithOneErrorNamingTheReason)
{
    // Several cases sit right at a limit: 19 bytes against a 20-byte header, version 10 against 9,
    // and a data offset one past the file size. A metadata size equal to the file size cannot fit
    // because the header takes 20 bytes as well.
    const std::vector<HeaderCase> cases = {
        {"19-byte stream", [](dynamic_array<uint8_t>& b) { b.resize(19); }, "shorter than the 20-byte header"},
        {"metadata size 0xFFFFFFFF", [](dynamic_array<uint8_t>& b) { SetBigEndian32(b, 0, 0xFFFFFFFFu); }, "metadata size"},
        {"version 1", [](dynamic_array<uint8_t>& b) { SetBigEndian32(b, 8, 1); }, "format version 1"},
        {"version 10", [](dynamic_array<uint8_t>& b) { SetBigEndian32(b, 8, 10); }, "format version 10"},
        {"truncated by one byte", [](dynamic_array<uint8_t>& b) { b.resize(b.size() - 1); }, "truncated"},
        {"data offset past the file", [](dynamic_array<uint8_t>& b) { SetBigEndian32(b, 12, uint32_t(b.size() + 1)); }, "data offset"},
        {"metadata past the file", [](dynamic_array<uint8_t>& b) { SetBigEndian32(b, 0, uint32_t(b.size())); }, "metadata runs past"},
        {"endianness byte 2", [](dynamic_array<uint8_t>& b) { b[16] = 2; }, "endianness"},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh file for each case, so that one fault never hides or adds to another.
        dynamic_array<uint8_t> bytes = LinkFile();
        c.mutate(bytes);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(log.ExactlyOneError(c.error));
        EXPECT_FALSE(file.IsAvailable(2));
    }
}

// Two edge cases that must open: a version 0 file without objects, and a file whose data section
// is empty.
TEST(SerializedFile, VersionZeroWithAnEmptyTablePassesAndDataOffsetAtFileSizeOpens)
{
    SerializedFileWriter::Options old;
    old.version = 0;
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(SerializedFileWriter(old).Finish(bytes));
    SerializedFile zero;
    EXPECT_TRUE(zero.InitializeMemory(bytes.data(), bytes.size(), 0));

    SerializedFileWriter empty;
    ASSERT_TRUE(empty.Finish(bytes));
    // A data offset equal to the file size leaves zero bytes of object data, which is valid here
    // because the table is empty. One byte more is refused as a header fault.
    SetBigEndian32(bytes, 12, uint32_t(bytes.size()));
    SerializedFile file;
    LogCapture log;
    EXPECT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_EQ(file.GetHighestID(), 0);
}

// An object may end exactly at the last byte of the file, and not one byte later.
TEST(SerializedFile, ObjectRecordBoundIsInclusive)
{
    SerializedFileWriter::Options options;
    dynamic_array<uint8_t> bytes = LinkFile(options);
    // Within a record the local ID comes first, the data start is at + 4 and the data size at + 8.
    const size_t record = FirstRecordOffset(options);
    uint32_t start, size;
    std::memcpy(&start, bytes.data() + record + 4, 4);
    std::memcpy(&size, bytes.data() + record + 8, 4);
    // Assembled by hand because the header is big-endian, unlike the record fields copied above.
    uint32_t dataOffset = (uint32_t(bytes[12]) << 24) | (uint32_t(bytes[13]) << 16) | (uint32_t(bytes[14]) << 8) | bytes[15];
    // The start is relative to the data offset. With a file of 200 bytes, a data offset of 160 and
    // a start of 0, the room is 40: size 40 opens and 41 is refused.
    const uint32_t room = uint32_t(bytes.size()) - dataOffset - start;

    PutUInt32(bytes, record + 8, room);
    SerializedFile atBound;
    EXPECT_TRUE(atBound.InitializeMemory(bytes.data(), bytes.size(), 0));

    PutUInt32(bytes, record + 8, room + 1);
    SerializedFile pastBound;
    LogCapture log;
    EXPECT_FALSE(pastBound.InitializeMemory(bytes.data(), bytes.size(), 0));
    // 'none' takes the place of the file name when InitializeMemory is given no name.
    EXPECT_TRUE(log.ExactlyOneError("Failed to read file 'none' because it is corrupted."));
    (void)size;
}

// Independent small cases about the metadata. The titles between the blocks share the scope of the
// function, so a failure also prints those of earlier blocks; the most recent one applies.
TEST(SerializedFile, MetadataCases)
{
    SCOPED_TRACE("8-byte local ID 0x0000000100000002 gives 2");
    {
        SerializedFileWriter::Options options;
        options.longObjectIDs = true;
        dynamic_array<uint8_t> bytes = LinkFile(options);
        // The ID takes 8 bytes here. Its low half at the record start holds 2 and this sets the
        // high half to 1; the reader keeps only the low 32 bits.
        PutUInt32(bytes, FirstRecordOffset(options) + 4, 1);
        SerializedFile file;
        ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(file.IsAvailable(2));
    }
    SCOPED_TRACE("empty metadata in a version 9 file is corrupt");
    {
        dynamic_array<uint8_t> bytes = LinkFile();
        SetBigEndian32(bytes, 0, 0);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(log.ExactlyOneError("because it is corrupted"));
    }
    SCOPED_TRACE("an object table out of ascending order is corrupt (it is searched by bisection)");
    {
        SerializedFileWriter writer;
        writer.AddObjectData(2, 1, dynamic_array<uint8_t>(4, 0));
        writer.AddObjectData(4, 1, dynamic_array<uint8_t>(4, 0));
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(writer.Finish(bytes));
        SerializedFileWriter::Options options;
        // One record is 20 bytes long, so the patch hits the ID of the second one and turns the
        // sequence 2, 4 into 2, 1.
        const size_t recordSize = 4 + 4 + 4 + 4 + 2 + 2;
        PutUInt32(bytes, FirstRecordOffset(options) + recordSize, 1);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(log.ExactlyOneError("because it is corrupted"));
    }
    SCOPED_TRACE("class 1012 reads back as 1011");
    {
        SerializedFileWriter writer;
        dynamic_array<uint8_t> data(4, 0);
        writer.AddObjectData(3, 1012, data);
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(writer.Finish(bytes));
        SerializedFile file;
        ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        // Both the lookup by local ID and the object table must show the replaced class.
        EXPECT_EQ(file.GetClassID(3), 1011);
        EXPECT_EQ(file.GetObjects()[0].typeID, 1011);
    }
    struct VersionCase
    {
        const char* text;
        bool accepted;
    };
    // When the text has a newline, the part after it is what counts: "anything\n1" passes on its
    // "1", while "x\n1 " fails on the trailing space. The match is exact, so "1x" fails as well.
    for (const VersionCase& c : {VersionCase{"anything\n1", true}, VersionCase{"1x", false}, VersionCase{"x\n1 ", false},
                                 VersionCase{kMirelVersionString, true}})
    {
        SCOPED_TRACE(c.text);
        SerializedFileWriter::Options options;
        options.versionText = c.text;
        dynamic_array<uint8_t> bytes = LinkFile(options);
        SerializedFile file;
        LogCapture log;
        EXPECT_EQ(file.InitializeMemory(bytes.data(), bytes.size(), 0), c.accepted);
        // A refused version logs two errors, the specific one and the general one about
        // corruption.
        if (!c.accepted)
        {
            EXPECT_EQ(log.CountMatching(kLogTypeError, "Invalid serialized file version. File: \"none\". Expected version: "), 1u);
            EXPECT_EQ(log.CountMatching(kLogTypeError, "because it is corrupted"), 1u);
        }
    }
    SCOPED_TRACE("another target platform");
    {
        SerializedFileWriter::Options options;
        // Differs from platform 9, which a file written with default options carries.
        options.targetPlatform = 5;
        dynamic_array<uint8_t> bytes = LinkFile(options);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_EQ(log.CountMatching(kLogTypeError, "File's Build target is: 5"), 1u);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "because it is corrupted"), 1u);
    }
    SCOPED_TRACE("type trees present: one message, the open goes on and skips the version check");
    {
        SerializedFileWriter::Options options;
        options.typeTreeCount = 1;
        // A text that the version check would refuse, so a successful open shows that the check
        // was skipped.
        options.versionText = "unknown";
        dynamic_array<uint8_t> bytes = LinkFile(options);
        SerializedFile file;
        LogCapture log;
        EXPECT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(log.ExactlyOneError("Serialized file contains typetree's but the target can't use them."));
    }
}

// Covers version 9 and also version 8, whose metadata lies at the end of the file. Reading from
// the refused file must return null and register nothing under the requested ID.
TEST(SerializedFile, BigEndianFileIsRefusedNotOpenedWithDefaultObjects)
{
    SerializedFileWriter::Options options;
    options.bigEndianMetadata = true;
    for (int version : {9, 8})
    {
        SCOPED_TRACE(version);
        options.version = version;
        dynamic_array<uint8_t> bytes = LinkFile(options);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
        EXPECT_TRUE(log.ExactlyOneError("big-endian"));
        EXPECT_FALSE(file.IsAvailable(2));
        EXPECT_EQ(file.ReadObject(2, 7000, kCreateObjectDefault, true), nullptr);
        EXPECT_EQ(FindObjectInIDMap(7000), nullptr);
    }
}

// Tries each prefix from 0 bytes to one byte short of the whole file. Each must be refused with
// exactly one message, wherever the cut falls.
TEST(SerializedFile, EveryTruncationOfAFileFailsCleanly)
{
    dynamic_array<uint8_t> bytes = LinkFile();
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        SerializedFile file;
        LogCapture log;
        EXPECT_FALSE(file.InitializeMemory(bytes.data(), length, 0));
        EXPECT_EQ(log.Count(), 1u);
    }
}

TEST(SerializedFile, CorruptObjectDataLoadsNothingAndNamesTheFile)
{
    // A record whose data claims a huge array: the read is refused, the produced object destroyed.
    SerializedFileWriter writer;
    // Twelve bytes are fewer than the fields of TestFieldKinds take, so the read cannot finish
    // inside the record.
    dynamic_array<uint8_t> data(12, 0);
    uint32_t value = 5, count = 0x7FFFFFFF;
    std::memcpy(data.data(), &value, 4);
    std::memcpy(data.data() + 4, &count, 4);
    writer.AddObjectData(2, TestFieldKinds::GetClassIDStatic(), data);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(writer.Finish(bytes));
    SerializedFile file;
    // Opening succeeds because the table itself is sound; the object data is only looked at by
    // ReadObject. The name given here is the one the error must show.
    ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0, "corrupt.assets"));
    LogCapture log;
    EXPECT_EQ(file.ReadObject(2, 7002, kCreateObjectDefault, true), nullptr);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "The file 'corrupt.assets' is corrupted"), 1u);
    EXPECT_EQ(FindObjectInIDMap(7002), nullptr);

    SCOPED_TRACE("the same on the loading thread's creation mode");
    // A separate capture, so that the error of the first read is not counted again.
    LogCapture threaded;
    EXPECT_EQ(file.ReadObject(2, 7004, kCreateObjectFromNonMainThread, true), nullptr);
    EXPECT_EQ(threaded.Count(), 1u);
}

// Two faults that differ in outcome: an object whose data is longer than what it reads is kept
// with an error, while a class that cannot be produced gives null.
TEST(SerializedFile, LayoutMismatchAndUnproducibleClassesAreReported)
{
    TestLinkObject* object = NewTestObject<TestLinkObject>();
    dynamic_array<uint8_t> data;
    WriteObjectToVector(*object, data, 0);
    DestroySingleObject(object);
    // The object streams a 4-byte value and two references of 8 bytes each, 20 in all. Four extra
    // bytes make the record 24, the two numbers in the expected message.
    data.resize(data.size() + 4, 0);
    SerializedFileWriter writer;
    writer.AddObjectData(2, TestLinkObject::GetClassIDStatic(), data);
    // 9999 fits in 15 bits, so the mask leaves it unchanged and the error names the same number.
    writer.AddObjectData(4, 9999 & 0x7FFF, dynamic_array<uint8_t>(4, 0));
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(writer.Finish(bytes));
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));

    LogCapture log;
    Object* read = file.ReadObject(2, 7006, kCreateObjectDefault, false);
    ASSERT_NE(read, nullptr) << "a layout mismatch keeps what was read";
    EXPECT_TRUE(log.ExactlyOneError("Mismatched serialization in the builtin class 'TestLinkObject'. (Read 20 bytes but expected 24 bytes)"));
    DestroySingleObject(read);

    LogCapture unknown;
    EXPECT_EQ(file.ReadObject(4, 7008, kCreateObjectDefault, false), nullptr);
    EXPECT_TRUE(unknown.ExactlyOneError("Could not produce class with ID 9999"));
    std::vector<int> ids;
    file.GetAllFileIDs(ids);
    EXPECT_EQ(ids, std::vector<int>{2}) << "only producible classes are listed";
}

// Destroying local ID 1, which the file lacks, returns false but still adds a record for it ahead
// of 2. The table must stay in ascending order because it is searched by bisection.
TEST(SerializedFile, DestroyObjectMarksOrInsertsInOrder)
{
    dynamic_array<uint8_t> bytes = LinkFile();
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory(bytes.data(), bytes.size(), 0));
    EXPECT_FALSE(file.DestroyObject(1));
    EXPECT_TRUE(file.DestroyObject(2));
    EXPECT_FALSE(file.IsAvailable(1));
    EXPECT_FALSE(file.IsAvailable(2));
    ASSERT_EQ(file.GetObjects().size(), 2u);
    EXPECT_EQ(file.GetObjects()[0].localID, 1);
    EXPECT_EQ(file.ReadObject(2, 7010, kCreateObjectDefault, true), nullptr);
    // The returned index counts from 1, as 0 means the file itself. The file already has one
    // external entry, so the new one is 2.
    EXPECT_EQ(file.AddExternalRef(FileIdentifier()), 2);
}

// Reads through a cache of 16-byte blocks. The object data takes 20 bytes, so it cannot lie within
// a single block.
TEST(SerializedFile, OpensFromDiskThroughTheBlockCache)
{
    dynamic_array<uint8_t> bytes = LinkFile();
    std::string path = UniqueTempPath("serialize-link", ".assets");
    {
        // The inner scope closes the stream, so all bytes are written before the file is opened
        // for reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    SerializedFile file;
    // Tiny blocks so that the object crosses block edges.
    ASSERT_TRUE(file.InitializeRead(path, 16, 2, 0));
    ReferenceTablePersistentManager references;
    TestLinkObject* link = dynamic_pptr_cast<TestLinkObject>(file.ReadObject(2, 7012, kCreateObjectDefault, true));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->m_Value, 77);
    DestroySingleObject(link);

    // A path that does not exist must fail with one error at the open, before any header check
    // could add another.
    SerializedFile missing;
    LogCapture log;
    EXPECT_FALSE(missing.InitializeRead(path + ".absent", 7168, 2, 0));
    EXPECT_TRUE(log.ExactlyOneError("Could not open file"));
}
} // namespace

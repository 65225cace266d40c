/*
 * Checks how large blob fields travel through resource images, the side files that hold payload
 * bytes while the main stream keeps only a length and an offset. The first tests feed hand-built
 * pairs to the read visitor over a small image on disk and look at the result, the active image
 * state and the one logged error. The write test does the reverse with in-memory sinks. The last
 * fixture joins both ends: it writes real files, then loads objects through the persistent manager
 * with side files intact, shortened or removed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <cstring>
#include <filesystem>

#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Serialize/LoadingTestSupport.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

namespace
{
// Gives each test a 16-byte image of four floats. Offsets are in bytes, so offset 4 is 11.0f and
// offset 8 is 12.0f.
class ResourceImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = UniqueTempPath("resource-image-test", ".resS");
        // The stream is closed by its destructor when SetUp returns, so the bytes are on disk
        // before a test opens the image.
        std::ofstream out(m_Path, std::ios::binary);
        for (float value : {10.0f, 11.0f, 12.0f, 13.0f})
            out.write(reinterpret_cast<const char*>(&value), 4);
    }
    void TearDown() override { std::remove(m_Path.c_str()); }
    std::string m_Path;
};

// An active image serves one Transfer and is then cleared. If it stayed set, the following inline
// array would have its count and data taken for another count and offset.
TEST_F(ResourceImageTest, ActiveImageSuppliesTheNextArrayOnly)
{
    ResourceImage image(m_Path, false);
    ASSERT_EQ(image.GetSize(), 16u);
    ResourceImageGroup group;
    group.images[ResourceImageGroup::kDefault] = &image;
    // (count 2, offset 4) from the image, then an inline array of one float.
    std::vector<uint8_t> stream = Bytes({2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F});
    // The trailing underscore is needed because "inline" is a keyword.
    std::vector<float> fromImage, inline_;
    LogCapture log;
    ReadBytes(stream, [&](BinaryReadTransfer& t) {
        t.SetResourceImages(group);
        // Must be set before the field it is meant for. The read then takes count 2 and offset 4
        // from the stream and copies 2 * 4 = 8 bytes from the image, which are 11.0f and 12.0f.
        // The remaining stream bytes are count 1 and the little-endian bytes of 1.0f.
        t.SetActiveResourceImage(ResourceImageGroup::kDefault);
        t.Transfer(fromImage, "image");
        EXPECT_FALSE(t.HasActiveResourceImage());
        t.Transfer(inline_, "inline");
    });
    EXPECT_EQ(fromImage, (std::vector<float>{11.0f, 12.0f}));
    EXPECT_EQ(inline_, std::vector<float>{1.0f});
    EXPECT_TRUE(log.NothingLogged());
}

// A refused range or an empty slot must log one error and leave the destination as it was.
TEST_F(ResourceImageTest, RangesOutsideTheImageAndMissingImagesAreRefused)
{
    ResourceImage image(m_Path, false);
    ResourceImageGroup group;
    group.images[ResourceImageGroup::kDefault] = &image;
    struct Case
    {
        const char* name;
        int slot;
        std::vector<uint8_t> stream;
        const char* error;
    };
    // Count 3 at offset 8 needs 12 bytes and would end at 20, past the 16 available. Count
    // 0x3FFFFFFF needs 0xFFFFFFFC bytes, so the check has to work on the byte length and come
    // before any allocation or copy. The last case picks a slot that the group above leaves unset.
    const std::vector<Case> cases = {
        {"range past the end", ResourceImageGroup::kDefault, Bytes({3, 0, 0, 0, 8, 0, 0, 0}), "outside the image"},
        {"huge count", ResourceImageGroup::kDefault, Bytes({0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0}), "outside the image"},
        {"no image in the slot", ResourceImageGroup::kGPUData, Bytes({1, 0, 0, 0, 0, 0, 0, 0}), "couldn't be loaded!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a value so that a refused read that cleared or resized the vector would
        // show.
        std::vector<float> values = {5.0f};
        LogCapture log;
        ReadBytes(c.stream, [&](BinaryReadTransfer& t) {
            t.SetResourceImages(group);
            t.SetActiveResourceImage(c.slot);
            t.Transfer(values, "values");
        });
        EXPECT_EQ(values, std::vector<float>{5.0f}) << "the field keeps its value";
        EXPECT_TRUE(log.ExactlyOneError(c.error));
    }
}

// A streamed field copies no payload. The visitor reads a byte size and then a byte offset, checks
// them against the image and records where the bytes lie.
TEST_F(ResourceImageTest, StreamedFieldRecordsOffsetSizeAndPathInsideTheImage)
{
    ResourceImage streamed(m_Path, true);
    EXPECT_EQ(streamed.GetData(), nullptr);
    EXPECT_EQ(streamed.GetSize(), 16u) << "a streamed image knows its size for range checks";
    ResourceImageGroup group;
    group.images[ResourceImageGroup::kStreamed] = &streamed;
    StreamedResource resource;
    // Size 8 at offset 8 ends exactly at byte 16, so a range that touches the end of the image is
    // still accepted.
    ReadBytes(Bytes({8, 0, 0, 0, 8, 0, 0, 0}), [&](BinaryReadTransfer& t) {
        t.SetResourceImages(group);
        t.SetActiveResourceImage(ResourceImageGroup::kStreamed);
        t.AssignStreamedResource(resource);
        // Unlike Transfer, AssignStreamedResource does not use up the active image.
        EXPECT_TRUE(t.HasActiveResourceImage()) << "the streamed form keeps the image active";
        EXPECT_FALSE(t.HasFailed());
    });
    EXPECT_EQ(resource.size, 8);
    EXPECT_EQ(resource.offset, 8);
    EXPECT_EQ(resource.path, m_Path);

    // (size, offset) pairs that leave the 16-byte image, or a missing image, stop the read.
    const std::vector<std::vector<uint8_t>> bad = {Bytes({100, 0, 0, 0, 8, 0, 0, 0}), Bytes({4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
                                                   Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0})};
    // The first pair ends at 108. The second adds 4 to offset 0xFFFFFFFF, which in 32 bits would
    // wrap round to 3 and look valid. The third, 0x7FFFFFFF + 1, exceeds a signed 32-bit integer.
    // A range check that adds in 32 bits would let such pairs through.
    for (const std::vector<uint8_t>& stream : bad)
    {
        // A new resource for each pair, so an empty path proves that the refused read assigned
        // nothing.
        StreamedResource refused;
        LogCapture log;
        ReadBytes(stream, [&](BinaryReadTransfer& t) {
            t.SetResourceImages(group);
            t.SetActiveResourceImage(ResourceImageGroup::kStreamed);
            t.AssignStreamedResource(refused);
            EXPECT_TRUE(t.HasFailed());
        });
        EXPECT_TRUE(refused.path.empty());
        EXPECT_TRUE(log.ExactlyOneError("outside the image"));
    }
    // This read never calls SetResourceImages, so the chosen slot has no image behind it. The pair
    // (4, 0) would be in range, which leaves the missing image as the only reason to fail.
    LogCapture log;
    ReadBytes(Bytes({4, 0, 0, 0, 0, 0, 0, 0}), [&](BinaryReadTransfer& t) {
        t.SetActiveResourceImage(ResourceImageGroup::kStreamed);
        t.AssignStreamedResource(resource);
        EXPECT_TRUE(t.HasFailed());
    });
    EXPECT_TRUE(log.ExactlyOneError("couldn't be loaded!"));
}

// Construction itself reports a file that cannot be read, in both forms. The object stays usable
// as an empty image with size 0, so later range checks have nothing to accept.
TEST_F(ResourceImageTest, ImagesThatCannotBeReadKeepNoDataAndNameTheirFile)
{
    LogCapture log;
    ResourceImage missing(m_Path + ".absent", false);
    EXPECT_TRUE(log.ExactlyOneError("Resource image couldn't be loaded completely: '" + m_Path + ".absent'"));
    EXPECT_EQ(missing.GetData(), nullptr);
    EXPECT_EQ(missing.GetSize(), 0u);
    // Without clearing, the first image's error would still be counted and the next check for
    // exactly one error would fail.
    log.Clear();
    ResourceImage missingStreamed(m_Path + ".absent", true);
    EXPECT_TRUE(log.ExactlyOneError(m_Path + ".absent"));
    EXPECT_EQ(missingStreamed.GetSize(), 0u);
}

// On the write side the payload is appended to the sink of the active slot and the stream receives
// the count and the byte offset.
TEST(ResourceImageWriteTest, BlobsGoToTheirImagesAlignedAndWithoutASinkTheWriteFails)
{
    dynamic_array<uint8_t> images[ResourceImageGroup::kCount];
    // Indexed by slot, so the order has to match the slot constants.
    dynamic_array<uint8_t>* sinks[ResourceImageGroup::kCount] = {&images[0], &images[1], &images[2]};
    std::vector<float> first = {1.0f, 2.0f, 3.0f};
    std::vector<uint8_t> second = {7, 8};
    std::vector<uint8_t> stream = WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetResourceImageSinks(sinks);
        t.SetActiveResourceImage(ResourceImageGroup::kDefault);
        t.Transfer(first, "first");
        EXPECT_FALSE(t.HasActiveResourceImage()) << "one field only";
        // The first Transfer used up the active image, so it is set again for the second blob. The
        // third Transfer runs without one and writes its count and bytes inline.
        t.SetActiveResourceImage(ResourceImageGroup::kDefault);
        t.Transfer(second, "second");
        t.Transfer(second, "inline");
        EXPECT_FALSE(t.HasFailed());
    });
    // (3, 0), then (2, 16): the second blob starts on the next 16-byte boundary; then inline.
    EXPECT_EQ(stream, Bytes({3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 7, 8}));
    // The first blob fills bytes 0 to 11, padding runs to 15 and the two bytes of the second blob
    // sit at 16 and 17, which gives 18. No padding follows the last blob.
    ASSERT_EQ(images[ResourceImageGroup::kDefault].size(), 18u);
    float stored[3];
    std::memcpy(stored, images[ResourceImageGroup::kDefault].data(), sizeof(stored));
    EXPECT_EQ(std::vector<float>(stored, stored + 3), first);
    EXPECT_EQ(images[ResourceImageGroup::kDefault][16], 7);
    EXPECT_TRUE(images[ResourceImageGroup::kGPUData].empty());

    // With no sinks set, an active image has nowhere to put the blob, so the transfer fails and
    // names the slot by its file extension.
    LogCapture log;
    WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetActiveResourceImage(ResourceImageGroup::kGPUData);
        t.Transfer(first, "first");
        EXPECT_TRUE(t.HasFailed());
    });
    EXPECT_TRUE(log.ExactlyOneError("no resource image 'resG'"));
}

// Objects with blobs written by the serialized-file writer and loaded through the persistent
// manager, which opens the images beside the file.
class ResourceImageFileTest : public LoadingTest
{
protected:
    // Writes one object with blobs under local ID 1 and one without under local ID 2. An ASSERT
    // that fails in here returns from this helper only, not from the test that called it.
    void WriteAssets()
    {
        m_Assets = PathOf("blobs.assets");
        SerializedFileWriter writer;
        TestBlobObject* blob = NewTestObject<TestBlobObject>();
        blob->m_Value = 5;
        for (int i = 0; i < 3000; ++i)
            blob->m_Vertices.push_back(float(i) * 0.5f);
        blob->m_Pixels.assign(1000, 0xAB);
        blob->m_ClipBytes = {1, 2, 3, 4, 5};
        TestLinkObject* plain = NewTestObject<TestLinkObject>();
        plain->m_Value = 9;
        ASSERT_TRUE(writer.AddObject(*blob, 1));
        ASSERT_TRUE(writer.AddObject(*plain, 2));
        // Both objects are gone before WriteToFile runs, so the writer works from what AddObject
        // serialized.
        DestroySingleObject(blob);
        DestroySingleObject(plain);
        ASSERT_TRUE(writer.WriteToFile(m_Assets));
    }
    std::string m_Assets;
};

// The side file sizes follow from the fields: 3000 floats of 4 bytes, 1000 pixels and 5 clip
// bytes.
TEST_F(ResourceImageFileTest, BlobsRoundTripThroughTheSideFiles)
{
    WriteAssets();
    EXPECT_LT(std::filesystem::file_size(m_Assets), 1000u) << "the blobs are not inline";
    EXPECT_EQ(std::filesystem::file_size(m_Assets + ".res"), 3000u * 4);
    EXPECT_EQ(std::filesystem::file_size(m_Assets + ".resG"), 1000u);
    EXPECT_EQ(std::filesystem::file_size(m_Assets + ".resS"), 5u);

    LogCapture log;
    int id = m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, 1);
    Track(id);
    TestBlobObject* read = dynamic_pptr_cast<TestBlobObject>(ResolveInstanceID(id));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(read->m_Value, 5);
    ASSERT_EQ(read->m_Vertices.size(), 3000u);
    EXPECT_FLOAT_EQ(read->m_Vertices[2999], 1499.5f);
    EXPECT_EQ(read->m_Pixels, std::vector<uint8_t>(1000, 0xAB));
    // Loading fills in only the location of the clip; its bytes stay in the side file, at offset 0
    // because it is the first blob there.
    EXPECT_EQ(read->m_Clip.size, 5);
    EXPECT_EQ(read->m_Clip.offset, 0);
    EXPECT_EQ(read->m_Clip.path, MakeAbsolutePath(m_Assets) + ".resS");
    EXPECT_TRUE(log.NothingLogged());
}

// An object whose image fails must not remain registered half-filled, while its neighbour in the
// same file still loads.
TEST_F(ResourceImageFileTest, AMissingOrTruncatedImageLoadsNothingOfTheObjectsThatUseIt)
{
    struct Case
    {
        const char* name;
        const char* extension;
        bool truncate; // else remove
        const char* error;
    };
    const Case cases[] = {
        {"missing res", "res", false, "couldn't be loaded!"},
        {"truncated res", "res", true, "outside the image"},
        {"missing resG", "resG", false, "couldn't be loaded!"},
        {"truncated resS", "resS", true, "outside the image"},
        {"missing resS", "resS", false, "couldn't be loaded!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same path is written again in each round, so a new manager keeps state about the
        // previous round's file out of this one.
        m_Manager.reset(new PathNamePersistentManager());
        WriteAssets();
        std::string image = m_Assets + "." + c.extension;
        // One byte less is enough: "res" shrinks from 12000 to 11999 bytes while the object still
        // asks for 12000.
        if (c.truncate)
            std::filesystem::resize_file(image, std::filesystem::file_size(image) - 1);
        else
            std::filesystem::remove(image);

        LogCapture log;
        int id = m_Manager->GetInstanceIDFromPathAndLocalID(m_Assets, 1);
        EXPECT_EQ(nullptr, ResolveInstanceID(id));
        EXPECT_EQ(nullptr, FindObjectInIDMap(id)) << "nothing half-read stays";
        EXPECT_TRUE(log.ExactlyOneError("blobs.assets")) << "one error naming the file";
        // Checked on the same capture as the line before, so a single message has to hold both the
        // file name and the reason.
        EXPECT_TRUE(log.ExactlyOneError(c.error));
        // The file's other objects do not depend on the image.
        TestLinkObject* plain = Load(m_Assets, 2);
        ASSERT_NE(nullptr, plain);
        EXPECT_EQ(plain->m_Value, 9);
        DestroySingleObject(plain);
    }
}

// The first write leaves three side files. The second writes the same path without any blob and
// has to delete them, or old images would lie beside a file that no longer refers to them.
TEST_F(ResourceImageFileTest, RewritingWithoutBlobsRemovesStaleImages)
{
    WriteAssets();
    SerializedFileWriter writer;
    TestLinkObject* plain = NewTestObject<TestLinkObject>();
    ASSERT_TRUE(writer.AddObject(*plain, 2));
    DestroySingleObject(plain);
    ASSERT_TRUE(writer.WriteToFile(m_Assets));
    for (const char* extension : kResourceImageExtensions)
        EXPECT_FALSE(std::filesystem::exists(m_Assets + "." + extension)) << extension;
}
} // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Runtime/Serialize/ResourceImage.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

namespace
{
class ResourceImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = UniqueTempPath("resource-image-test", ".resS");
        std::ofstream out(m_Path, std::ios::binary);
        for (float value : {10.0f, 11.0f, 12.0f, 13.0f})
            out.write(reinterpret_cast<const char*>(&value), 4);
    }
    void TearDown() override { std::remove(m_Path.c_str()); }
    std::string m_Path;
};

TEST_F(ResourceImageTest, ActiveImageSuppliesTheNextArrayOnly)
{
    ResourceImage image(m_Path, false);
    ASSERT_EQ(image.GetSize(), 16u);
    ResourceImageGroup group;
    group.images[ResourceImageGroup::kDefault] = &image;
    // (count 2, offset 4) from the image, then an inline array of one float.
    std::vector<uint8_t> stream = Bytes({2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F});
    std::vector<float> fromImage, inline_;
    LogCapture log;
    ReadBytes(stream, [&](BinaryReadTransfer& t) {
        t.SetResourceImages(group);
        t.SetActiveResourceImage(ResourceImageGroup::kDefault);
        t.Transfer(fromImage, "image");
        EXPECT_FALSE(t.HasActiveResourceImage());
        t.Transfer(inline_, "inline");
    });
    EXPECT_EQ(fromImage, (std::vector<float>{11.0f, 12.0f}));
    EXPECT_EQ(inline_, std::vector<float>{1.0f});
    EXPECT_TRUE(log.NothingLogged());
}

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
    const std::vector<Case> cases = {
        {"range past the end", ResourceImageGroup::kDefault, Bytes({3, 0, 0, 0, 8, 0, 0, 0}), "outside the image"},
        {"huge count", ResourceImageGroup::kDefault, Bytes({0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0}), "outside the image"},
        {"no image in the slot", ResourceImageGroup::kGPUData, Bytes({1, 0, 0, 0, 0, 0, 0, 0}), "couldn't be loaded!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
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

TEST_F(ResourceImageTest, StreamedFieldRecordsOffsetSizeAndPath)
{
    ResourceImage streamed(m_Path, true);
    EXPECT_EQ(streamed.GetData(), nullptr);
    ResourceImageGroup group;
    group.images[ResourceImageGroup::kStreamed] = &streamed;
    StreamedResource resource;
    ReadBytes(Bytes({100, 0, 0, 0, 8, 0, 0, 0}), [&](BinaryReadTransfer& t) {
        t.SetResourceImages(group);
        t.SetActiveResourceImage(ResourceImageGroup::kStreamed);
        t.AssignStreamedResource(resource);
        EXPECT_TRUE(t.HasActiveResourceImage()) << "the streamed form keeps the image active";
    });
    EXPECT_EQ(resource.size, 100);
    EXPECT_EQ(resource.offset, 8);
    EXPECT_EQ(resource.path, m_Path);

    LogCapture log;
    ResourceImage missing(m_Path + ".absent", false);
    EXPECT_TRUE(log.ExactlyOneError("Resource image couldn't be loaded completely"));
}
} // namespace

// ProceduralTexture's uploads: placeholder, generated images re-creating or refilling the device
// texture, the readable copy, baked data, and what it reads from a file.
#include "Tests/Procedural/ProceduralTestSupport.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <cstring>

using namespace ProceduralFixture;

namespace
{
// Each test feeds images or serialized bytes straight into one texture and reads the outcome from
// the recording device. The worker is not started for this fixture, so nothing is generated unless
// a test calls RunWorker itself.
class ProceduralTextureTest : public ProceduralTest
{
protected:
    // An image of the texture's upload format with its full chain, filled with one byte.
    ProceduralGeneratedImage Image(int side, uint8_t fill)
    {
        // With mipCount left at 0 the upload works out the chain itself. A side of 4 gives the
        // three levels 4, 2 and 1, and the buffer must hold them all.
        ProceduralGeneratedImage image;
        const int levels = CalculateMipMapCount3D(side, side, 1);
        m_Pixels.emplace_back(CalculateMipMapOffset(side, side, kTexFormatARGB32, levels + 1), fill);
        image.pixels = m_Pixels.back().data();
        image.width = image.height = uint16_t(side);
        image.mipCount = 0;
        return image;
    }
    // Owns the bytes the images point to. When the outer vector grows, the inner vectors are moved
    // and keep their heap buffers, so the pointers of earlier images stay valid.
    std::vector<std::vector<uint8_t>> m_Pixels;
};
} // namespace

TEST_F(ProceduralTextureTest, AnImageOfTheSameSizeRefillsAndAResetRecreates)
{
    ProceduralTexture* texture = MakeTexture({kCheckerOutput});
    const TextureID id = texture->GetTextureID();
    auto deletes = [&] { return std::count(Device().deleted.begin(), Device().deleted.end(), id); };
    // Waking the texture in MakeTexture may already have deleted and created under this ID, so
    // later counts are taken relative to this one.
    const long afterPlaceholder = deletes();
    ProceduralGeneratedImage first = Image(4, 1);
    texture->UploadGeneratedImage(first);
    EXPECT_EQ(first.mipCount, 3) << "0 became the full chain";
    EXPECT_EQ(deletes(), afterPlaceholder + 1) << "the first image re-creates the device texture";
    ProceduralGeneratedImage second = Image(4, 2);
    texture->UploadGeneratedImage(second);
    EXPECT_EQ(deletes(), afterPlaceholder + 1) << "the second replaces its contents";
    // The size stays 4 x 4, so only the cleared upload state can account for the further deletion
    // expected below.
    texture->ResetUploadState();
    ProceduralGeneratedImage third = Image(4, 3);
    texture->UploadGeneratedImage(third);
    EXPECT_EQ(deletes(), afterPlaceholder + 2);
    EXPECT_EQ(UploadsOf(texture).back().bytes[0], 3);
    EXPECT_EQ(texture->GetImageWidth(), 4);
    EXPECT_TRUE(texture->HasMipMaps());
}

TEST_F(ProceduralTextureTest, AReadableOwnerKeepsOneLevelThatUploadsBackWithinItsBuffer)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kGradientOutput}}, ProceduralMaterial::kReadable);
    // The steps have to run in this order: the worker's steps produce the image on this thread,
    // and Update then hands it to the texture.
    RunWorker();
    System().Update(false);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    ASSERT_EQ(texture->GetBakedData().size(), 8u * 8u * 4u);
    EXPECT_EQ(texture->GetBakedParameters().mipLevels, 1) << "the copy holds one level and says so";
    EXPECT_EQ(texture->GetBakedParameters().textureFormat, kTexFormatARGB32);
    // Byte 1 is red, as alpha comes first in ARGB32. The first texel's centre lies at 0.5 / 8 =
    // 0.0625, so red is 0.9375, which rounds to 239.
    EXPECT_EQ(texture->GetBakedData()[1], Byte(1 - 0.5f / 8));
    texture->UploadBakedData();
    // Held by value, because UploadsOf returns a temporary vector that is gone after this
    // statement.
    const auto upload = UploadsOf(texture).back();
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.bytes.size(), 8u * 8u * 4u);
    EXPECT_TRUE(texture->GetBakedData().empty());
}

TEST_F(ProceduralTextureTest, APVRTCUploadFormatKeepsNoReadableCopy)
{
    // The owner asks for a readable copy as in the test above, so the upload format is what makes
    // the difference here.
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kGradientOutput}}, ProceduralMaterial::kReadable);
    ProceduralTexture* texture = material->GetResolvedTextures()[0];
    texture->SetFormat(0);
    ASSERT_EQ(texture->GetUploadFormat(), kTexFormatPVRTC_RGBA4);
    ProceduralGeneratedImage image;
    std::vector<uint8_t> pixels(CalculateMipMapOffset(8, 8, kTexFormatPVRTC_RGBA4, 2));
    image.pixels = pixels.data();
    image.width = image.height = 8;
    image.mipCount = 1;
    texture->UploadGeneratedImage(image);
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(texture->GetBakedParameters().width, 0);
}

TEST_F(ProceduralTextureTest, ReadingMendsTheFormatAndWakingUpTheLightmapFormat)
{
    ProceduralTexture* texture = MakeTexture({kCheckerOutput});
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        texture->Transfer(transfer);
        transfer.CompleteWriting();
    }
    // Format sits after the name, the material reference, the 8-byte UID, Type and AlphaSource.
    const size_t formatAt = bytes.size() - (4 * 4 + 4 + 4 * 4 + 4 + 4 + 4);
    // Both values are patched into the written bytes, at offsets counted from the end so that the
    // length of what precedes them doesn't matter. Reading turns the 7 into 0 at once, while the 3
    // survives reading and becomes 4 only on waking.
    const int seven = 7, three = 3;
    std::memcpy(&bytes[formatAt], &seven, 4);
    std::memcpy(&bytes[bytes.size() - 8], &three, 4); // m_LightmapFormat
    {
        MemoryCacheReader cacher(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
        texture->Transfer(transfer);
        transfer.End();
    }
    EXPECT_EQ(texture->GetFormat(), 0);
    EXPECT_EQ(texture->GetLightmapFormat(), 3);
    texture->AwakeFromLoadThreaded();
    EXPECT_EQ(texture->GetUploadFormat(), kTexFormatPVRTC_RGBA4);
    EXPECT_EQ(texture->GetLightmapFormat(), 4);
}

TEST_F(ProceduralTextureTest, BakedDataUploadsAtWakeAndIsDroppedAfter)
{
    ProceduralTexture* texture = MakeTexture({kCheckerOutput});
    // The levels of 4, 2 and 1 pixels a side take 64 + 16 + 4 = 84 bytes. The parameters below
    // must describe the same size, level count and format as these bytes.
    texture->GetBakedData().assign(CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 3), 0x5A);
    texture->GetBakedParameters() = TextureParameters{4, 4, 3, kTexFormatRGBA32};
    // Back to the state of a texture just read from a file.
    texture->ResetUploadState();
    // Uploads made while the texture was created are already recorded, so the test looks for
    // exactly one more.
    const size_t before = UploadsOf(texture).size();
    texture->UploadBakedData();
    ASSERT_EQ(UploadsOf(texture).size(), before + 1);
    EXPECT_EQ(UploadsOf(texture).back().mipCount, 3);
    EXPECT_EQ(texture->GetUploadState(), ProceduralTexture::kBakedData);
    EXPECT_EQ(texture->GetImageWidth(), 4);
    EXPECT_TRUE(texture->GetBakedData().empty());
}

/*
 * Exercises cube maps and volume textures through size checks, uploads to the recording device and
 * reads of altered serialized data. Cube maps are followed from InitTexture to the recorded
 * upload, with the device's cube map support switched between two applies. Volumes stay on the CPU
 * here, so their tests look at data sizes and the data pointer instead of uploads. The tests of
 * bad data write a good texture, patch bytes at fixed offsets and read the result into a new
 * object, so they depend on the order in which the fields are stored.
 */
#include "Tests/TextureAssets/TextureTestFixture.h"

#include "Runtime/Textures/Assets/Cubemap.h"
#include "Runtime/Textures/Assets/Texture3D.h"

#include <cstring>

TEST_F(TextureTest, CubemapFacesMustBePowerOfTwoSquares)
{
    struct Case
    {
        int width, height;
        const char* message;
    };
    // 64x32 has two power-of-two sides and fails only for not being square, while 48x48 is square
    // and fails only for its size.
    const Case cases[] = {{64, 32, "Cubemap faces must be square"}, {48, 48, "Texture has non-power of two size"},
                          {32, 32, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Cubemap* cubemap = Make<Cubemap>();
        LogCapture log;
        // A null message marks the case that must succeed, so one comparison covers both outcomes.
        EXPECT_EQ(cubemap->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 1), c.message == nullptr);
        if (c.message)
            EXPECT_TRUE(log.ExactlyOneError(c.message));
        else
            EXPECT_EQ(cubemap->GetImageCount(), 6); // the count asked for is replaced by six
    }
}

TEST_F(TextureTest, CubemapUploadsSixFacesClampedAndOnlyWhereSupported)
{
    Cubemap* cubemap = Make<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // Each face gets its own value, ten times its index, so the order of the faces can be read
    // back from the uploaded bytes.
    for (int face = 0; face < 6; ++face)
        std::memset(cubemap->GetRawImageData(face), face * 10, cubemap->GetCompleteImageSize());
    cubemap->SetIsReadable(false);

    // The capability is checked when the data is applied, not when the texture is made, so the
    // same cube map can be refused first and uploaded later.
    Caps().hasCubemaps = false;
    cubemap->ApplyImageDataKeepMips();
    EXPECT_EQ(Device().UploadCount(cubemap->GetTextureID()), 0);
    EXPECT_NE(cubemap->GetRawImageData(), nullptr); // keeps its faces even unreadable

    Caps().hasCubemaps = true;
    cubemap->ApplyImageDataKeepMips();
    const RecordingGfxDevice::Upload* upload = Device().LastUploadOf(cubemap->GetTextureID());
    ASSERT_NE(upload, nullptr);
    EXPECT_TRUE(upload->cube);
    // A 4x4 RGBA32 face takes 64 bytes and the six lie one after another, so face 5 starts at byte
    // 320 and holds 50.
    ASSERT_EQ(upload->bytes.size(), 6u * 64);
    EXPECT_EQ(upload->bytes[5 * 64], 50);
    EXPECT_EQ(cubemap->GetWrapMode(), 1);
    // Once the upload has happened, the unreadable cube map gives up its CPU copy.
    EXPECT_EQ(cubemap->GetRawImageData(), nullptr);
}

TEST_F(TextureTest, CubemapReadWithFewerThanSixImagesStopsAfterItsError)
{
    Cubemap* source = Make<Cubemap>();
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGBA32, 0));
    std::vector<uint8_t> bytes = WriteTransfer(*source);
    // m_ImageCount sits after width, height, image size, format and the four flag bytes; the
    // block shrinks with it, so the file is consistent but holds two faces.
    const size_t imageCountOffset = 4 + 4 + 4 + 4 + 4 + 4;
    int32_t two = 2;
    std::memcpy(&bytes[imageCountOffset], &two, 4);
    // This is the offset of the stored byte count of the pixel data: 24 for the image count plus
    // 32 bytes of fields after it gives 56.
    const size_t dataCountOffset = imageCountOffset + 4 + 4 + 16 + 4 + 4;
    int32_t twoFaces = 2 * 64;
    std::memcpy(&bytes[dataCountOffset], &twoFaces, 4);
    // The pixels start at byte 60. Two faces end at 188 and six at 444, so the bytes between are
    // removed to match the patched count of 128.
    bytes.erase(bytes.begin() + dataCountOffset + 4 + 2 * 64, bytes.begin() + dataCountOffset + 4 + 6 * 64);

    Cubemap* loaded = Make<Cubemap>();
    ReadTransfer(*loaded, bytes);
    // The read itself accepts two faces; the error comes only from AwakeFromLoad, which must stop
    // before an upload that would need six.
    ASSERT_EQ(loaded->GetImageCount(), 2);
    LogCapture log;
    loaded->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.ExactlyOneError("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    EXPECT_EQ(Device().UploadCount(loaded->GetTextureID()), 0);
}

TEST_F(TextureTest, Texture3DSizesFormatsAndMipChain)
{
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 16, kTexFormatAlpha8, false));
    EXPECT_EQ(volume->GetDataSize(), 256u);
    ASSERT_TRUE(volume->InitTexture(4, 4, 16, kTexFormatAlpha8, true));
    // The mip chain halves each side down to 1: 4x4x16, 2x2x8, 1x1x4, 1x1x2 and 1x1x1 take 256 +
    // 32 + 4 + 2 + 1 = 295 bytes in five levels.
    EXPECT_EQ(volume->GetDataSize(), 295u);
    EXPECT_EQ(volume->GetMipLevelCount(), 5);

    struct Case
    {
        int w, h, d;
        TextureFormat format;
        const char* message;
    };
    // Each case breaks one rule only: 2048 is a power of two, so it fails for its range alone. The
    // volume from above is reused, which is why 295 bytes must survive every refusal.
    const Case cases[] = {{4, 4, 3, kTexFormatAlpha8, "Texture3D has non-power of two size"},
                          {4, 4, 4, kTexFormatDXT1, "Invalid texture foramt for Texture3D"},
                          {2048, 1, 1, kTexFormatAlpha8, "Texture3D has out of range widht / height / depth"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(c.w, c.h, c.d, c.format, false));
        EXPECT_TRUE(log.ExactlyOneError(c.message));
        EXPECT_EQ(volume->GetDataSize(), 295u); // the old data stays
    }
    // No device of this system takes volumes: the data stays on the CPU.
    volume->ApplyImageData(true);
    EXPECT_FALSE(volume->IsUploaded());
    EXPECT_NE(volume->GetImageDataPointer(), nullptr);
}

TEST_F(TextureTest, Texture3DReadRefusesADataSizeItsSizesDoNotImply)
{
    Texture3D* source = Make<Texture3D>();
    ASSERT_TRUE(source->InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    std::memset(source->GetImageDataPointer(), 7, source->GetDataSize());
    std::vector<uint8_t> bytes = WriteTransfer(*source);
    Texture3D* copy = Make<Texture3D>();
    ReadTransfer(*copy, bytes);
    ASSERT_EQ(copy->GetDataSize(), 64u);
    EXPECT_EQ(copy->GetImageDataPointer()[63], 7);

    // A width of 8 with the same 64 bytes would make views read past the block.
    int32_t eight = 8;
    // The width follows the four bytes of the name's length. Patched to 8 it implies 8 * 4 * 4 =
    // 128 bytes against the 64 stored.
    std::memcpy(&bytes[4], &eight, 4);
    Texture3D* corrupt = Make<Texture3D>();
    LogCapture log;
    ReadTransfer(*corrupt, bytes);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Texture3D"), 1u);
    // A refused read leaves neither pointer nor size, so no later access can take the stored sizes
    // for a valid block.
    EXPECT_EQ(corrupt->GetImageDataPointer(), nullptr);
    EXPECT_EQ(corrupt->GetDataSize(), 0u);
}

/*
 * Runs encoded pictures through the loaders that fill a Texture2D and checks the size, format,
 * pixels, upload and log output that result. The JPEG comes from a fixture on disk, while PNGs are
 * encoded in memory. Good data has to resize and reformat the texture, undecodable data has to
 * leave an 8-pixel-wide placeholder, and a PNG with an oversized header has to leave the old
 * pixels alone. The recording device of the fixture stands in for the GPU, so uploads can be
 * inspected byte by byte.
 */
#include "Tests/TextureAssets/TextureTestFixture.h"

#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/Assets/TextureImageLoading.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/TestSupport/GoldenImage.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// A file that cannot be opened gives an empty vector rather than an error, so the caller has to
// check for that.
std::vector<char> ReadFixture(const std::string& relative)
{
    std::ifstream file(GoldenFixturePath(relative), std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Sets each byte to 200, alpha included, so a decoded pixel reads 200 in whichever channel order
// it is stored.
std::vector<uint8_t> EncodePNG(int width, int height)
{
    Image image(width, height, kTexFormatRGBA32);
    std::memset(image.GetImageData(), 200, size_t(width) * height * 4);
    dynamic_array<uint8_t> png;
    ConvertImageToPNGBuffer(image, png);
    return std::vector<uint8_t>(png.begin(), png.end());
}
} // namespace

TEST_F(TextureTest, JPEGReplacesAnOlderPictureOfAnotherSizeAndFormat)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatARGB32, 0));
    const std::vector<char> jpeg = ReadFixture("Images/small3x2.jpg");
    ASSERT_FALSE(jpeg.empty());
    LogCapture log;
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, jpeg.data(), jpeg.size(), false));
    EXPECT_TRUE(log.NothingLogged());
    EXPECT_EQ(texture->GetImageWidth(), 3);
    EXPECT_EQ(texture->GetImageHeight(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_TRUE(texture->IsUploaded());
}

// With the last argument true the upload still carries the pixels, but the texture's own copy is
// gone afterwards.
TEST_F(TextureTest, PNGDecodesIntoARGB32AndUnreadableLoadsDropThePixels)
{
    Texture2D* texture = Make<Texture2D>();
    const std::vector<uint8_t> png = EncodePNG(5, 3);
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), true));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture->GetImageWidth(), 5);
    const RecordingGfxDevice::Upload* upload = Device().LastUploadOf(texture->GetTextureID());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->bytes[1], 200);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_TRUE(texture->IsNoReload());
}

TEST_F(TextureTest, UndecodableDataGivesThePlaceholderAndReportsFailure)
{
    const char random[] = "\x12\x34 not an image at all";
    // A PNG signature has eight bytes; the closing 0x0A is left out here, so the data ends inside
    // the signature.
    const uint8_t pngSignatureOnly[7] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A};
    struct Case
    {
        const char* name;
        const void* data;
        size_t size;
    };
    const Case cases[] = {{"empty", nullptr, 0}, {"random", random, sizeof(random)}, {"seven bytes", pngSignatureOnly, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Make<Texture2D>();
        LogCapture log;
        EXPECT_FALSE(LoadMemoryBufferIntoTexture(*texture, c.data, c.size, false));
        EXPECT_EQ(log.CountMatching(kLogTypeWarning, "neither a JPEG nor a PNG"), 1u);
        // The pixel offsets below hold only for rows of 8 pixels with 3 bytes each, so a mismatch
        // stops the test here.
        ASSERT_EQ(texture->GetImageWidth(), 8);
        ASSERT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
        const uint8_t* pixels = texture->GetRawImageData();
        // Bottom row (stored first): W W W R R W W W.
        EXPECT_EQ(pixels[0 * 3 + 1], 255);
        EXPECT_EQ(pixels[3 * 3 + 1], 0);
        EXPECT_EQ(pixels[3 * 3 + 0], 255);
        // Top row: W W R R R R W W.
        EXPECT_EQ(pixels[(7 * 8 + 1) * 3 + 1], 255);
        // Row 7, column 2 is pixel 58, whose green byte is at 58 x 3 + 1 = 175; red pixels have
        // green 0 and white ones 255.
        EXPECT_EQ(pixels[(7 * 8 + 2) * 3 + 1], 0);
        EXPECT_TRUE(texture->IsUploaded());
    }
}

TEST_F(TextureTest, APNGTheTextureCannotHoldLeavesTheOldBlockUnwritten)
{
    // A header claiming 10001 x 1: the decoder refuses before writing a row, and the texture keeps
    // its old pixels rather than getting rows of the new size.
    std::vector<uint8_t> png = EncodePNG(4, 1);
    const uint32_t bigWidth = 10001;
    // PNG stores integers with the high byte first: 10001 is 0x2711, giving 00 00 27 11.
    const uint8_t be[4] = {uint8_t(bigWidth >> 24), uint8_t(bigWidth >> 16), uint8_t(bigWidth >> 8), uint8_t(bigWidth)};
    std::memcpy(&png[16], be, 4); // IHDR width, then the chunk's CRC over type and data
    // The chunk type takes bytes 12 to 15 and the 13 data bytes follow, so the sum covers 17 bytes
    // and is stored at 29. Without a matching CRC the decoder could reject the chunk for that
    // reason instead of for its width.
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    const uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(&png[29], crcBytes, 4);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 1, kTexFormatARGB32, 0));
    // Four pixels of 4 bytes make 16; the check of byte 15 below looks at the last of them.
    std::memset(texture->GetRawImageData(), 7, 16);
    LogCapture log;
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, png.data(), png.size()));
    EXPECT_EQ(texture->GetImageWidth(), 4);
    EXPECT_EQ(texture->GetRawImageData()[15], 7);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "10001"), 1u);
}

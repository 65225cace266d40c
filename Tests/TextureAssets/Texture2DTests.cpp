/*
 * Follows 2D textures from InitTexture through pixel writes, Apply and upload to serialized reads,
 * the threaded upload queue and the property sheets that use them. Tests set the device's
 * capabilities first, because they decide the device size and whether a second, padded copy is
 * uploaded, then inspect what the recording device received. Objects come from Make, and a test
 * that destroys one itself calls Forget first. The master texture limit and the upload queue are
 * static, so tests that touch them leave the limit at 0 and the queue empty. Tests of bad data
 * patch single fields in a written texture and expect the reader to keep nothing.
 */
#include "Tests/TextureAssets/TextureTestFixture.h"

#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/Thread.h"

#include <algorithm>
#include <cstring>

namespace
{
// Offsets of the m_Width and m_CompleteImageSize fields in a texture written with an empty name.
const size_t kWidthOffset = 4;
// The length of the empty name, the width and the height come first, 4 bytes each, which puts this
// field at byte 12.
const size_t kCompleteImageSizeOffset = 4 + 4 + 4;
} // namespace

TEST_F(TextureTest, HelloTexture2DUploadsWhatScriptsSet)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    const ColorRGBAf red(1, 0, 0, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, red);
    // The first argument asks for mip maps to be rebuilt, the second for the pixels to be given up
    // afterwards; neither is wanted here.
    texture->Apply(false, false);

    const RecordingGfxDevice::Upload* upload = Device().LastUploadOf(texture->GetTextureID());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->width, 4);
    EXPECT_EQ(upload->format, kTexFormatRGBA32);
    // Sixteen pixels of 4 bytes make 64. Byte 0 is the red of the first pixel, byte 1 its green
    // and byte 63 the alpha of the last.
    ASSERT_EQ(upload->bytes.size(), 64u);
    EXPECT_EQ(upload->bytes[0], 255);
    EXPECT_EQ(upload->bytes[1], 0);
    EXPECT_EQ(upload->bytes[63], 255);
    EXPECT_TRUE(texture->IsUploaded());
    // A 4x4 texture goes to the device at its own size, so no padded copy is needed and the padded
    // ID falls back to the main one.
    EXPECT_FALSE(texture->IsPaddedUploaded());
    EXPECT_EQ(texture->GetPaddedTextureID(), texture->GetTextureID());
    ASSERT_NE(Device().LastParamsOf(texture->GetTextureID()), nullptr);
    // The device copy is in the GPU-memory registry until the texture goes.
    EXPECT_EQ(GetTrackedExternalMemorySize(uintptr_t(texture)), 64u);
    LogCapture log;
    texture->Apply(false, false); // uploading again replaces the entry
    EXPECT_TRUE(log.NothingLogged());
    // Unloading must remove the registry entry as well, or the memory would be counted after the
    // device copy has gone.
    texture->UnloadFromDevice();
    EXPECT_EQ(GetTrackedExternalMemorySize(uintptr_t(texture)), 0u);
}

TEST_F(TextureTest, DeviceSizeFollowsFormatMultipleAndNPOTSupport)
{
    struct Case
    {
        const char* name;
        int npot;
        int width, height;
        TextureFormat format;
        bool mipMaps;
        int glWidth, glHeight;
        int wrap;
    };
    // Where the size must be a power of two, each side goes up to the next one, 100 to 128 and 60
    // to 64. DXT1 sides are rounded up to whole blocks of 4, 30 to 32. Only the restricted device
    // that keeps an odd size forces the wrap mode to clamp.
    const Case cases[] = {
        {"restricted NPOT, no mips: unchanged, clamped", kNPOTRestricted, 100, 60, kTexFormatRGBA32, false, 100, 60, 1},
        {"restricted NPOT, mips: next powers of two", kNPOTRestricted, 100, 60, kTexFormatRGBA32, true, 128, 64, 0},
        {"no NPOT: powers of two", kNPOTNone, 100, 60, kTexFormatRGBA32, false, 128, 64, 0},
        {"full NPOT: DXT1 rounded to blocks", kNPOTFull, 30, 30, kTexFormatDXT1, false, 32, 32, 0},
        {"full NPOT, mips: unchanged", kNPOTFull, 100, 60, kTexFormatRGBA32, true, 100, 60, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The capability has to be set before InitTexture, since the device size read below is
        // worked out from it.
        Caps().npot = c.npot;
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.mipMaps ? Texture2D::kMipMapFlag : 0));
        EXPECT_EQ(texture->GetGLWidth(), c.glWidth);
        EXPECT_EQ(texture->GetGLHeight(), c.glHeight);
        EXPECT_EQ(texture->GetWrapMode(), c.wrap);
        // The texel size follows the device size and not the image size: 1/128 for an image 100
        // wide that is stored as 128.
        EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / float(c.glWidth));
    }
}

TEST_F(TextureTest, RestrictedNPOTWithMipsUploadsScaledMainAndPaddedCopy)
{
    Caps().npot = kNPOTRestricted;
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMapFlag));
    // Column x holds value x, so the padding and the scaling can be told apart.
    uint8_t* pixels = texture->GetRawImageData();
    // The colour channels hold x + y and alpha holds x alone, so alpha shows the column and the
    // colours show the row as well.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(y * 100 + x) * 4 + c] = uint8_t(x + (c == 3 ? 0 : y));
    texture->Apply(true, false);

    const RecordingGfxDevice::Upload* main = Device().LastUploadOf(texture->GetTextureID());
    const RecordingGfxDevice::Upload* padded = Device().LastUploadOf(texture->GetSecondTextureID());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(main->width, 128);
    EXPECT_EQ(main->height, 64);
    // The mip count belongs to the device size: 128 down to 1 is eight levels.
    EXPECT_EQ(main->mipCount, 8);
    EXPECT_EQ(padded->width, 128);
    EXPECT_EQ(padded->height, 64);
    EXPECT_EQ(texture->GetPaddedTextureID(), texture->GetSecondTextureID());
    // Padded: the image at the top-left, its last column and row repeated.
    auto paddedAlpha = [&](int x, int y) { return padded->bytes[(y * 128 + x) * 4 + 3]; };
    EXPECT_EQ(paddedAlpha(0, 0), 0);
    EXPECT_EQ(paddedAlpha(99, 0), 99);
    EXPECT_EQ(paddedAlpha(127, 0), 99);
    // Row 63 lies below the image and repeats its last row, 59, so the red at column 10 is 10 + 59
    // = 69.
    EXPECT_EQ(padded->bytes[(63 * 128 + 10) * 4], uint8_t(10 + 59));
    // Main: scaled across the whole width, so the right edge carries the image's right edge.
    EXPECT_GT(main->bytes[(0 * 128 + 127) * 4 + 3], 95);
    // Column 64 of 128 falls on source column 50 after scaling. An unscaled copy would hold 64
    // there and fail the limit of 55.
    EXPECT_LT(main->bytes[(0 * 128 + 64) * 4 + 3], 55);
    // Both device copies get the sampling settings.
    EXPECT_NE(Device().LastParamsOf(texture->GetSecondTextureID()), nullptr);
}

TEST_F(TextureTest, CompressedTextureOnFullNPOTPadsBlocksWithZeros)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(30, 30, kTexFormatDXT1, 0));
    // A fill value other than zero separates stored blocks from bytes that were never written.
    std::memset(texture->GetRawImageData(), 0xAB, texture->GetCompleteImageSize());
    texture->Apply(false, false);
    // The texel size is taken from the padded width of 32, although the main copy uploaded below
    // is 30 wide.
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 32.0f);
    const RecordingGfxDevice::Upload* main = Device().LastUploadOf(texture->GetTextureID());
    const RecordingGfxDevice::Upload* padded = Device().LastUploadOf(texture->GetSecondTextureID());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(padded, nullptr);
    // The two copies differ in kind: the main one is RGBA32 at the image's own size, the padded
    // one keeps the compressed format at a size of whole blocks.
    EXPECT_EQ(main->format, kTexFormatRGBA32);
    EXPECT_EQ(main->width, 30);
    EXPECT_EQ(padded->format, kTexFormatDXT1);
    EXPECT_EQ(padded->width, 32);
    // 30 pixels take 8 blocks of 4 in each direction: every block of the 32x32 copy is a stored one.
    ASSERT_EQ(padded->bytes.size(), 8u * 8 * 8);
    EXPECT_EQ(std::count(padded->bytes.begin(), padded->bytes.end(), 0xAB), 512);
    // DXT has no CPU decoder: the scaled RGBA32 main copy stays unfilled.
    EXPECT_EQ(std::count(main->bytes.begin(), main->bytes.end(), 0), 30 * 30 * 4);
}

TEST_F(TextureTest, InitTextureRefusesOutOfRangeSizesAndBadFormats)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool accepted;
        const char* message;
    };
    // The limit of 10000 is itself allowed, so 10001 is the first side refused, in either
    // direction.
    const Case cases[] = {
        {10000, 1, kTexFormatAlpha8, true, nullptr},
        {10001, 1, kTexFormatAlpha8, false, "Texture has out of range widht / height"},
        {1, 10001, kTexFormatAlpha8, false, "Texture has out of range widht / height"},
        {-1, 4, kTexFormatAlpha8, false, "Texture has out of range widht / height"},
        {4, 4, 20, false, "TextureFormat is invalid!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        Texture2D* texture = Make<Texture2D>();
        // A small valid texture is made first, so that a refused call can be seen to leave it
        // alone.
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        LogCapture log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, 0), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_EQ(texture->GetImageWidth(), c.width);
        }
        else
        {
            // Exactly one error is wanted: a refusal must stop at the first failed check and not
            // go on to report others.
            EXPECT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.CountMatching(kLogTypeError, c.message), 1u);
            // The old block stays.
            EXPECT_EQ(texture->GetImageWidth(), 2);
            EXPECT_NE(texture->GetRawImageData(), nullptr);
        }
    }
}

TEST_F(TextureTest, HugeRequestThatCannotBeAllocatedFailsCleanly)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // 10000 x 10000 RGBA32 with mips in 100000 images cannot be had: the overflow check or the
    // allocation refuses it, and the texture keeps its block.
    EXPECT_FALSE(texture->InitTexture(10000, 10000, kTexFormatRGBA32, Texture2D::kMipMapFlag, 100000));
    EXPECT_EQ(texture->GetImageWidth(), 2);
    EXPECT_NE(texture->GetRawImageData(), nullptr);
}

TEST_F(TextureTest, SetPixelsChecksLevelImageAndReadability)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipMapFlag));
    const ColorRGBAf colors[1] = {ColorRGBAf(1, 1, 1, 1)};
    {
        LogCapture log;
        // An 8x8 texture has levels 0 to 3, so the level count, 4, is the first invalid level.
        texture->SetPixels(0, 0, 1, 1, 1, colors, texture->GetMipLevelCount());
        EXPECT_EQ(log.CountMatching(kLogTypeError, "Invalid mip level"), 1u);
    }
    {
        LogCapture log;
        texture->SetPixels(0, 0, 1, 1, 1, colors, 3);
        EXPECT_EQ(log.Count(), 0u);
        // Level 3 is the single last pixel. It lies behind 8x8, 4x4 and 2x2 pixels, 256 + 64 + 16
        // = 336 bytes into the block.
        const uint8_t* level3 = texture->GetRawImageData() + CalculateMipMapOffset(8, 8, kTexFormatRGBA32, 3);
        EXPECT_EQ(level3[0], 255);
    }
    {
        LogCapture log;
        // The texture has one image, so index 1 is already outside the range that the message
        // names.
        texture->SetPixel(1, 0, 0, colors[0]);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "SetPixel called on an undefined image (valid values are 0 - 0"), 1u);
    }
    Texture2D* compressed = Make<Texture2D>();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT5, 0));
    {
        LogCapture log;
        // Single pixels cannot be written into compressed blocks, so the call is refused with an
        // error about the format.
        compressed->SetPixel(0, 0, 0, colors[0]);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "Unsupported texture format - needs to be ARGB32"), 1u);
    }
}

TEST_F(TextureTest, ApplyMakingUnreadableFreesPixelsAndBlocksReloads)
{
    Texture2D* texture = Make<Texture2D>();
    texture->SetName("Scratch");
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // The upload happens before the pixels are freed: the device has one upload while the texture
    // holds no data.
    texture->Apply(false, true);
    EXPECT_EQ(Device().UploadCount(texture->GetTextureID()), 1);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    // A reload is asked for, but there are no pixels left to upload from, so the count must stay
    // at 1.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(Device().UploadCount(texture->GetTextureID()), 1);
    // The limit is shared by all textures and would change the uploads of later tests if it were
    // left at 1.
    Texture::SetMasterTextureLimit(0, false);
    LogCapture log;
    const ColorRGBAf white(1, 1, 1, 1);
    // The write must be refused before it touches the freed block; the error carries the texture's
    // name so that the culprit can be found.
    texture->SetPixel(0, 0, 0, white);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Texture 'Scratch' is not readable"), 1u);
}

TEST_F(TextureTest, MasterTextureLimitReloadsReadableTexturesOnlyWhenAsked)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kMipMapFlag));
    texture->Apply(true, false);
    ASSERT_EQ(Device().UploadCount(texture->GetTextureID()), 1);
    // Without the reload flag, the new limit leaves textures that are already uploaded as they
    // are.
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_EQ(Device().UploadCount(texture->GetTextureID()), 1);
    Texture::SetMasterTextureLimit(2, true);
    EXPECT_EQ(Device().UploadCount(texture->GetTextureID()), 2);
    // The limit reaches the device as the number of top levels to skip: with 2, a 16x16 texture
    // starts at its 4x4 level.
    EXPECT_EQ(Device().LastUploadOf(texture->GetTextureID())->levelsToSkip, 2);
    Texture::SetMasterTextureLimit(0, false);
}

TEST_F(TextureTest, SerializedTextureRoundTripsAndRefusesAWrongImageSize)
{
    Texture2D* source = Make<Texture2D>();
    ASSERT_TRUE(source->InitTexture(8, 4, kTexFormatRGBA32, Texture2D::kMipMapFlag));
    // The 8x4 chain takes 128 + 32 + 8 + 4 = 172 bytes, fewer than 256, so each byte has its own
    // value and any shift shows up.
    for (int i = 0; i < source->GetCompleteImageSize(); ++i)
        source->GetRawImageData()[i] = uint8_t(i);
    const std::vector<uint8_t> bytes = WriteTransfer(*source);

    Texture2D* copy = Make<Texture2D>();
    {
        LogCapture log;
        ReadTransfer(*copy, bytes);
        EXPECT_EQ(log.Count(), 0u);
    }
    ASSERT_EQ(copy->GetCompleteImageSize(), source->GetCompleteImageSize());
    EXPECT_EQ(copy->GetGLWidth(), 8);
    EXPECT_TRUE(copy->HasMipMaps());
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), source->GetRawImageData(), source->GetCompleteImageSize()), 0);

    // Stored sizes smaller and larger than the fields imply: one error each, no pixels kept.
    for (int32_t stored : {source->GetCompleteImageSize() - 4, source->GetCompleteImageSize() + 4, 0})
    {
        SCOPED_TRACE(stored);
        std::vector<uint8_t> corrupt = bytes;
        // Only the size field is patched. The sides, the format and the pixel bytes stay valid, so
        // the mismatch is the one thing to report.
        std::memcpy(&corrupt[kCompleteImageSizeOffset], &stored, 4);
        Texture2D* target = Make<Texture2D>();
        LogCapture log;
        ReadTransfer(*target, corrupt);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "does not match"), 1u);
        EXPECT_EQ(target->GetRawImageData(), nullptr);
        EXPECT_EQ(target->GetCompleteImageSize(), 0);
        // Nothing is uploaded from it.
        LogCapture upload;
        // Awakening a texture whose read was refused must be harmless: with no pixels there is
        // nothing to upload.
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(Device().UploadCount(target->GetTextureID()), 0);
    }
}

TEST_F(TextureTest, StoredSidesBeyondTheLimitLeaveTheTextureEmptyWithOneError)
{
    Texture2D* source = Make<Texture2D>();
    ASSERT_TRUE(source->InitTexture(8, 4, kTexFormatRGBA32, Texture2D::kMipMapFlag));
    const std::vector<uint8_t> bytes = WriteTransfer(*source);
    // Sides above 2^30 overflowed the power-of-two rounding of the device size (a loop that never
    // ended); any side beyond the limit InitTexture sets is refused the same way.
    struct Case
    {
        // The height is stored right after the width, so it is reached by adding 4 to the width's
        // offset.
        const char* name;
        size_t offset;
        // The next power of two above 2^30 + 1 is 2^31, which a signed 32-bit value cannot hold.
        int32_t side;
    } cases[] = {{"width 2^30 + 1", kWidthOffset, (1 << 30) + 1},
                 {"height 2^31 - 1", kWidthOffset + 4, 0x7FFFFFFF},
                 {"width 10001", kWidthOffset, Texture2D::kMaxTextureSide + 1},
                 {"negative height", kWidthOffset + 4, -8}};
    // Both settings are run because power-of-two rounding depends on NPOT support, while the
    // refusal must not.
    for (bool npot : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Caps().npot = npot ? kNPOTFull : kNPOTNone;
            std::vector<uint8_t> hostile = bytes;
            std::memcpy(&hostile[c.offset], &c.side, 4);
            Texture2D* target = Make<Texture2D>();
            LogCapture log;
            ReadTransfer(*target, hostile);
            // The sides no longer fit the stored image size either, yet a single error is wanted:
            // the range check must end the read.
            EXPECT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.CountMatching(kLogTypeError, "is outside 0..10000"), 1u);
            // Both sides are cleared, including the one that was valid, so nothing can later
            // compute a size from half of the bad data.
            EXPECT_EQ(target->GetImageWidth(), 0);
            EXPECT_EQ(target->GetImageHeight(), 0);
            EXPECT_EQ(target->GetGLWidth(), 0);
            EXPECT_EQ(target->GetRawImageData(), nullptr);
            target->AwakeFromLoad(kDefaultAwakeFromLoad);
            EXPECT_EQ(Device().UploadCount(target->GetTextureID()), 0);
        }
}

TEST_F(TextureTest, UploadQueueHandsLoadedTexturesToTheMainThread)
{
    Texture2D* a = Make<Texture2D>();
    Texture2D* b = Make<Texture2D>();
    ASSERT_TRUE(a->InitTexture(256, 300, kTexFormatRGBA32, 0)); // 300 KB
    ASSERT_TRUE(b->InitTexture(256, 300, kTexFormatRGBA32, 0));
    Texture2D* queued[2] = {a, b};
    Thread loader;
    loader.Run(
        [](void* data) -> void* {
            Texture2D** textures = static_cast<Texture2D**>(data);
            // On the loader thread the textures only join the queue; the device upload waits for
            // the main thread's step.
            textures[0]->AwakeFromLoadThreaded();
            textures[1]->AwakeFromLoadThreaded();
            return nullptr;
        },
        queued);
    // Waiting here makes the queue length reliable and keeps the array, a local of this test,
    // alive while the thread reads it.
    loader.WaitForExit();
    EXPECT_EQ(Texture2D::GetUploadQueueLength(), 2);
    // One call takes both textures, 307200 bytes each, off the queue and uploads them.
    Texture2D::ProcessAsyncUploadQueue();
    EXPECT_EQ(Texture2D::GetUploadQueueLength(), 0);
    EXPECT_TRUE(a->IsUploaded());
    EXPECT_TRUE(b->IsUploaded());
    // The main thread's awake after integration finds them uploaded.
    a->AwakeFromLoad(AwakeFromLoadMode(2));
    // The count is still 1, so awakening after the queue has done its work does not upload the
    // same pixels twice.
    EXPECT_EQ(Device().UploadCount(a->GetTextureID()), 1);

    // A queued texture destroyed before the main thread's step leaves the queue.
    b->AwakeFromLoadThreaded();
    ASSERT_EQ(Texture2D::GetUploadQueueLength(), 1);
    // The fixture must drop the texture from its own list before the test destroys it, or it would
    // be destroyed a second time at the end.
    Forget(b);
    DestroySingleObject(b);
    EXPECT_EQ(Texture2D::GetUploadQueueLength(), 0);
    // Run again after the destruction: an entry left behind would make this step use a destroyed
    // texture.
    Texture2D::ProcessAsyncUploadQueue();
}

TEST_F(TextureTest, TexEnvUsersStayConsistentAcrossSwapRemove)
{
    Texture2D* texture = Make<Texture2D>();
    Prismal::TexEnv first, middle, last;
    texture->AddTexEnvUser(&first);
    texture->AddTexEnvUser(&middle);
    texture->AddTexEnvUser(&last);
    // Removal fills the gap with the last entry. Taking out index 1 moves the user at index 2 into
    // its place, and that user's stored index must follow, because it is what a later removal
    // passes in.
    texture->RemoveTexEnvUser(&middle, middle.userIndex);
    ASSERT_EQ(texture->GetTexEnvUserCount(), 2);
    EXPECT_EQ(texture->GetTexEnvUser(1), &last);
    EXPECT_EQ(last.userIndex, 1);
    // The removed user is reset as well, so it no longer claims a place in the list.
    EXPECT_EQ(middle.userOf, nullptr);
    EXPECT_EQ(middle.userIndex, -1);
    texture->GetSettings().m_MipBias = 0.5f;
    texture->NotifyMipBiasChanged();
    // The notice writes the new bias into the users still on the list.
    EXPECT_FLOAT_EQ(first.mipBias, 0.5f);
    Forget(texture);
    // The environments are locals that outlive the texture, so the texture has to clear their back
    // pointers when it goes.
    DestroySingleObject(texture);
    // Destruction detaches the remaining users.
    EXPECT_EQ(first.userOf, nullptr);
    EXPECT_EQ(last.userOf, nullptr);
}

TEST_F(TextureTest, MaterialTexturePropertiesHearTheirTexturesNotices)
{
    Texture2D* texture = Make<Texture2D>();
    Texture2D* other = Make<Texture2D>();
    Prismal::TextureDescription description;
    // The description carries what a sheet needs to know about the texture, including the way back
    // for registering as its user.
    texture->Describe(description);
    const int mainTex = FastPropertyName::GetID("_MainTex");
    const int detailTex = FastPropertyName::GetID("_DetailTex");
    {
        Prismal::PropertySheet sheet;
        // Each property gets its own environment, so one texture set under two names counts as two
        // users.
        sheet.SetTexture(mainTex, &description);
        sheet.SetTexture(detailTex, &description);
        ASSERT_EQ(texture->GetTexEnvUserCount(), 2);
        // A copied sheet's environments are users too.
        Prismal::PropertySheet copy(sheet);
        // Two environments of the original and two of the copy. Had the copy not registered its
        // own, notices would not reach it.
        ASSERT_EQ(texture->GetTexEnvUserCount(), 4);
        texture->GetSettings().m_MipBias = -0.5f;
        texture->NotifyMipBiasChanged();
        for (const Prismal::PropertySheet* each : {&sheet, &copy})
            for (int id : {mainTex, detailTex})
                EXPECT_FLOAT_EQ(const_cast<Prismal::PropertySheet*>(each)->FindTexEnv(id)->mipBias, -0.5f);

        // Another texture or none takes the environment out of the old texture's list.
        Prismal::TextureDescription otherDescription;
        other->Describe(otherDescription);
        sheet.SetTexture(mainTex, &otherDescription);
        sheet.SetTexture(detailTex, nullptr);
        // Both environments of the original have left, one for the other texture and one for none;
        // the two that remain belong to the copy.
        EXPECT_EQ(texture->GetTexEnvUserCount(), 2);
        EXPECT_EQ(other->GetTexEnvUserCount(), 1);
    }
    // Sheets that go leave no dangling users behind.
    EXPECT_EQ(texture->GetTexEnvUserCount(), 0);
    EXPECT_EQ(other->GetTexEnvUserCount(), 0);
}

// The player settings' cursor is typed as a 2D texture, yet stored as every reference is: data
// written while the field held any object reads back unchanged.
TEST_F(TextureTest, PlayerSettingsCursorRoundTripsAsATextureReference)
{
    // The type string is built from the texture's class name, in the same form that references to
    // other classes use.
    EXPECT_STREQ(PPtr<Texture2D>::GetTypeString(),
                 (std::string("PPtr<") + Texture2D::GetClassStringStatic() + ">").c_str());

    Texture2D* cursor = Make<Texture2D>();
    PlayerSettings* written = Make<PlayerSettings>();
    written->defaultCursor = cursor;
    written->cursorHotspot = Vector2f(3.0f, 5.0f);
    const std::vector<uint8_t> bytes = WriteTransfer(*written);

    PlayerSettings* read = Make<PlayerSettings>();
    ReadTransfer(*read, bytes);
    // The reference is stored as an ID and resolved on access, so the read settings point at the
    // very same object and not at a copy.
    EXPECT_EQ(read->defaultCursor.Get(), cursor);
    EXPECT_FLOAT_EQ(read->cursorHotspot.y, 5.0f);

    // The reference's bytes are those a reference to any object writes.
    auto referenceBytes = [](auto reference) {
        dynamic_array<uint8_t> out;
        {
            MemoryCacheWriter cacher(out);
            BinaryWriteTransfer transfer(cacher, 0);
            // Both references are written under the same field name, which leaves the reference
            // type as the only difference.
            transfer.Transfer(reference, "defaultCursor");
            transfer.CompleteWriting();
        }
        return std::vector<uint8_t>(out.begin(), out.end());
    };
    // Equal bytes mean that narrowing the field's type changed nothing in the stored form, so data
    // written either way can be read by the other.
    EXPECT_EQ(referenceBytes(PPtr<Texture2D>(cursor)), referenceBytes(PPtr<Object>(cursor->GetInstanceID())));

    // A non-texture under the same stored reference reads back by ID but is no cursor.
    PlayerSettings* other = Make<PlayerSettings>();
    // Setting the ID directly gets round the type of the field, just as stored data can: here the
    // ID belongs to a settings object.
    other->defaultCursor.SetInstanceID(written->GetInstanceID());
    PlayerSettings* otherRead = Make<PlayerSettings>();
    ReadTransfer(*otherRead, WriteTransfer(*other));
    EXPECT_EQ(otherRead->defaultCursor.GetInstanceID(), written->GetInstanceID());
    // The ID survives the round trip, but access checks the type of the object and gives null, so
    // no caller treats it as a texture.
    EXPECT_EQ(otherRead->defaultCursor.Get(), nullptr);
}

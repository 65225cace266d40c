// Texture upload and read-back on the OpenGL ES 1.1 device: every format it takes, sampled back
// texel by texel through a nearest-filtered quad; compressed formats the context lacks against
// their CPU-decoded reference.
#include "Runtime/GfxDevice/DXTDecompressor.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GLES1DeviceFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Drives the device through uploads, draws and read-backs and compares the resulting bytes with
// values worked out on the CPU. A small palette feeds both sides: one helper packs it into a
// format's byte layout, another predicts what sampling that format returns, and a byte comparison
// reports the worst difference. Compressed formats start from seeded random blocks or a hand-made
// block instead. The fixture method binds its target before clearing and drawing, since the pixels
// it returns come from that target. Tests of the upload path look at recorded GL calls, the chosen
// format or the log.
struct RGBA
{
    uint8_t r, g, b, a;
};

// Exact in every 4-bit and 5/6-bit layout used below.
const RGBA kPalette[4] = {{255, 0, 0, 255}, {0, 255, 0, 136}, {0, 0, 255, 255}, {255, 255, 255, 0}};

// The index steps by 1 along x and by 2 along y, so row 0 reads 0 1 2 3 and row 1 reads 2 3 0 1.
// In an 8x8 image a mirrored, flipped or transposed result therefore differs from the expected
// one.
RGBA PaletteAt(int x, int y)
{
    return kPalette[(x + 2 * y) % 4];
}

// Low byte first: GL reads a packed 16-bit texel as a native unsigned short, so this order matches
// a little-endian host.
void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Source bytes of a width x height image of the palette in `format`.
std::vector<uint8_t> EncodePalette(TextureFormat format, int width, int height)
{
    // Rows follow each other without padding. At the width of 8 used here each row is a multiple
    // of 4 bytes (8 for Alpha8, 24 for RGB24), so GL's default unpack alignment of 4 adds none
    // either.
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const RGBA c = PaletteAt(x, y);
            switch (format)
            {
            case kTexFormatAlpha8: out.push_back(c.a); break;
            case kTexFormatRGB24: out.insert(out.end(), {c.r, c.g, c.b}); break;
            case kTexFormatRGBA32: out.insert(out.end(), {c.r, c.g, c.b, c.a}); break;
            case kTexFormatARGB32: out.insert(out.end(), {c.a, c.r, c.g, c.b}); break;
            case kTexFormatBGRA32: out.insert(out.end(), {c.b, c.g, c.r, c.a}); break;
            case kTexFormatRGB565:
                // Red gives 31 << 11 = 0xF800, stored as 00 F8. Alpha has no bits here, which is
                // why ExpectedSample answers 255 for it.
                PutU16(out, static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)));
                break;
            case kTexFormatRGBA4444:
                // The green entry, alpha 136, packs to 0x0F08: 136 >> 4 is 8, and 8 expands back
                // to 8 * 17 = 136.
                PutU16(out, static_cast<uint16_t>(((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)));
                break;
            case kTexFormatARGB4444:
                // Same nibbles with alpha moved to the top: the green entry becomes 0x80F0 instead
                // of 0x0F08.
                PutU16(out, static_cast<uint16_t>(((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)));
                break;
            // A non-fatal failure, recorded once per texel; the loop goes on and the returned
            // buffer lacks those texels.
            default: ADD_FAILURE() << "no encoder for format " << format; break;
            }
        }
    return out;
}

// What sampling the palette texel gives under GL_MODULATE with a white vertex colour.
RGBA ExpectedSample(TextureFormat format, RGBA c)
{
    // An alpha-only texture leaves the vertex colour alone and scales just alpha, hence white. The
    // palette's last entry keeps its white at alpha 0, so these values hold only for a quad drawn
    // without blending.
    switch (format)
    {
    case kTexFormatAlpha8: return {255, 255, 255, c.a};
    case kTexFormatRGB24:
    case kTexFormatRGB565: return {c.r, c.g, c.b, 255};
    default: return c;
    }
}

// Finds the largest difference first and counts the bytes beyond the tolerance second, so a bad
// image gives one failure with a summary instead of one per byte.
void ExpectSameImage(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance)
{
    // A fatal assertion leaves this helper only; the calling test carries on with its next step.
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    size_t worstIndex = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const int difference = std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i]));
        // Strictly greater, so among equal differences the first byte is the one reported.
        if (difference > worst)
        {
            worst = difference;
            worstIndex = i;
        }
    }
    int mismatches = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        mismatches += std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i])) > tolerance;
    // The message is built only on failure, when worst is above a non-negative tolerance and
    // worstIndex names a real byte. Byte 37 would read as pixel 9, channel 1, which is green.
    EXPECT_LE(worst, tolerance) << mismatches << " bytes differ; worst at byte " << worstIndex << " (pixel " << worstIndex / 4 << ", channel "
                                << worstIndex % 4 << "): " << int(actual[worstIndex]) << " vs "
                                << int(expected[worstIndex]);
}

// DXT blocks with varied end points and indices.
std::vector<uint8_t> RandomBlocks(size_t bytes, unsigned seed)
{
    // The standard fixes the output sequence of mt19937 for a given seed, so a failing block can
    // be reproduced on any platform. The low 8 bits are taken directly because the results of the
    // library's distributions may vary between implementations.
    std::mt19937 random(seed);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}
} // namespace

class TexturesGLESTest : public GLES1DeviceTest
{
protected:
    // Uploads, then draws the texture 1:1 into a size x size target and reads it back.
    std::vector<uint8_t> UploadAndSample(TextureFormat format, const uint8_t* data, int size, int mipCount = 1,
                                         int skip = 0)
    {
        BindTarget(size);
        // Clearing to zero, alpha included, makes pixels the quad fails to cover show up as 0, 0,
        // 0, 0.
        m_Device->Clear(kGfxClearAll, kBlackColor, 1.0f, 0);
        const TextureID texture = GfxDevice::CreateTextureID();
        // The caller's size is that of the first level kept, so level 0 is scaled up by the skip:
        // size 8 with skip 1 describes a 16x16 texture whose data must start at that larger level.
        m_Device->UploadTexture2D(texture, kTexDim2D, data, size << skip, size << skip, format, mipCount, skip, 0);
        m_Device->SetTexture(0, 0, 0, texture, kTexDim2D, std::numeric_limits<float>::infinity());
        // With one texel per pixel, nearest filtering returns stored values unmixed; a linear
        // filter could blend neighbours and blur a misplaced texel.
        m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        m_Device->SetTexture(0, 0, 0, texture, kTexDim2D, std::numeric_limits<float>::infinity());
        // Modulation multiplies each texel by the current colour, so anything but white would
        // scale the samples.
        const float white[4] = {1, 1, 1, 1};
        m_Device->SetColor(white);
        DrawQuad();
        return ReadPixels(size, size);
    }
    static constexpr float kBlackColor[4] = {0, 0, 0, 0};
};

TEST_F(TexturesGLESTest, EveryUncompressedFormatSamplesBackItsTexels)
{
    const TextureFormat formats[] = {kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatRGBA32,    kTexFormatARGB32,
                                     kTexFormatBGRA32, kTexFormatRGB565,   kTexFormatRGBA4444, kTexFormatARGB4444};
    const int size = 8;
    for (TextureFormat format : formats)
    {
        // The comparison fails inside a shared helper, so the trace is what tells which format was
        // running.
        SCOPED_TRACE(format);
        const std::vector<uint8_t> source = EncodePalette(format, size, size);
        const std::vector<uint8_t> sampled = UploadAndSample(format, source.data(), size);
        std::vector<uint8_t> expected;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const RGBA c = ExpectedSample(format, PaletteAt(x, y));
                expected.insert(expected.end(), {c.r, c.g, c.b, c.a});
            }
        // One step of tolerance leaves room for rounding when 4-, 5- and 6-bit channels are
        // widened to 8 bits.
        ExpectSameImage(sampled, expected, 1);
    }
}

// This context names DXT1 among its extensions but refuses it at upload, and lacks DXT3/5 and
// PVRTC: all are decoded on the CPU.
TEST_F(TexturesGLESTest, CompressedFormatsMatchTheirDecodedReference)
{
    struct Case
    {
        TextureFormat format;
        // An 8x8 level is four 4x4 blocks: 4 * 8 = 32 bytes for DXT1, 4 * 16 = 64 for DXT3 and
        // DXT5. PVRTC stores at least 2x2 blocks of 8 bytes, so its 2-bit formats need 32 bytes
        // here too, not 16.
        size_t bytes; // of one 8x8 level
        int tolerance;
    };
    const Case cases[] = {{kTexFormatDXT1, 32, 0},          {kTexFormatDXT3, 64, 0},
                          {kTexFormatDXT5, 64, 0},          {kTexFormatPVRTC_RGB4, 32, 0},
                          {kTexFormatPVRTC_RGBA4, 32, 0},   {kTexFormatPVRTC_RGB2, 32, 0},
                          {kTexFormatPVRTC_RGBA2, 32, 0}};
    const int size = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // Adding the format to the seed gives each case its own data while keeping every run
        // identical.
        const std::vector<uint8_t> data = RandomBlocks(c.bytes, 1234u + static_cast<unsigned>(c.format));
        std::vector<uint8_t> reference(size * size * 4);
        // Relies on the enum order: the DXT formats in the table must not lie above kTexFormatDXT5
        // and the PVRTC ones must. A new case of another family would need its own branch.
        const bool decoded = (c.format <= kTexFormatDXT5)
                                 ? DecompressDXT(c.format, size, size, data.data(), reference.data())
                                 : DecompressPVRTC(c.format, size, size, data.data(), reference.data());
        // Ends the whole test, so formats later in the table are not tried once a reference cannot
        // be decoded.
        ASSERT_TRUE(decoded);
        const std::vector<uint8_t> sampled = UploadAndSample(c.format, data.data(), size);
        // The reference is already 8-bit RGBA, so there is no widening to round and the table can
        // ask for an exact match.
        ExpectSameImage(sampled, reference, c.tolerance);
    }
}

// ETC1 is native here; a block in individual mode with one base colour and zero indices gives that
// colour plus the first modifier (+2) of table 0 on every texel.
TEST_F(TexturesGLESTest, ETC1UploadsNatively)
{
    const uint8_t block[8] = {0xFF, 0x88, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<uint8_t> data;
    // Four copies fill the 8x8 level, 32 bytes in all. Since they are identical, block order
    // cannot affect the result.
    for (int i = 0; i < 4; ++i)
        data.insert(data.end(), block, block + 8);
    GLCallRecorder recorder;
    const std::vector<uint8_t> sampled = UploadAndSample(kTexFormatETC_RGB4, data.data(), 8);
    // One level gives one compressed call; a CPU-decoded upload would go through glTexImage2D and
    // leave this count at 0.
    EXPECT_EQ(recorder.Count("glCompressedTexImage2D"), 1u);
    std::vector<uint8_t> expected;
    // Red is already 255, so adding 2 saturates; green becomes 138 and blue 53.
    for (int i = 0; i < 64; ++i)
        expected.insert(expected.end(), {255, 0x88 + 2, 0x33 + 2, 255});
    ExpectSameImage(sampled, expected, 0);
}

TEST_F(TexturesGLESTest, UploadChoosesNativeConvertedOrDecoded)
{
    struct Case
    {
        TextureFormat format;
        TextureFormat upload;
        // In the table both flags are false for a plain or reordered upload, compressed alone
        // marks blocks handed to the GL as they are, and decompress alone marks blocks expanded to
        // RGBA32 first.
        bool compressed, decompress;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, kTexFormatRGBA32, false, false}, {kTexFormatARGB32, kTexFormatRGBA32, false, false},
        {kTexFormatARGB4444, kTexFormatRGBA4444, false, false}, {kTexFormatDXT1, kTexFormatRGBA32, false, true},
        {kTexFormatDXT5, kTexFormatRGBA32, false, true},    {kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, false, true},
        {kTexFormatETC_RGB4, kTexFormatETC_RGB4, true, false}, {kTexFormatATC_RGB4, kTexFormatRGBA32, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // Asks for the decision alone, without uploading, so the table needs no texel data.
        const UploadFormatChoiceGLES choice = ChooseUploadFormatGLES(c.format);
        EXPECT_EQ(choice.uploadFormat, c.upload);
        EXPECT_EQ(choice.compressed, c.compressed);
        EXPECT_EQ(choice.decompress, c.decompress);
    }
}

// Levels below the skip count and an unsupported dimension never reach the GL; the decode scratch
// covers 4x4 blocks even for the 2x2 and 1x1 levels of a decoded chain.
TEST_F(TexturesGLESTest, MipChainsSkipLevelsAndDecodeTinyLevels)
{
    // 8x8 DXT5 with levels 8, 4, 2, 1: 64 + 16 + 16 + 16 bytes.
    const std::vector<uint8_t> data = RandomBlocks(112, 99);
    GLCallRecorder recorder;
    const TextureID texture = GfxDevice::CreateTextureID();
    // Four levels with the first skipped leave 4x4, 2x2 and 1x1, hence three calls. The last two
    // still take a full 16-byte block each from the source.
    m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), 8, 8, kTexFormatDXT5, 4, 1, 0);
    EXPECT_EQ(recorder.Count("glTexImage2D"), 3u);
    // The kept levels are renumbered from 0: the 4x4 level becomes GL level 0 and the 1x1 level
    // becomes 2. The format is GL_RGBA because the blocks arrive decoded.
    EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 4, 4}));
    EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 2, GL_RGBA, 1, 1}));

    // Drops the three calls above so that the zero below speaks for the cube upload alone.
    recorder.Clear();
    LogCapture log;
    m_Device->UploadTexture2D(texture, kTexDimCUBE, data.data(), 8, 8, kTexFormatDXT5, 1, 0, 0);
    EXPECT_EQ(recorder.Count("glTexImage2D"), 0u);
    EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "Incorrect texture dimension! (dimension = 4)"), 1u);
}

TEST_F(TexturesGLESTest, SubDataUpdatesARectangle)
{
    const int size = 8;
    const std::vector<uint8_t> source = EncodePalette(kTexFormatRGBA32, size, size);
    BindTarget(size);
    const TextureID texture = GfxDevice::CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), size, size, kTexFormatRGBA32, 1, 0, 0);
    // The four texels are equal, so only the place and extent of the rectangle are under test, not
    // its row order.
    const uint8_t patch[2 * 2 * 4] = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255};
    // Starts at (2, 3) and is 2x2, covering x 2 to 3 and y 3 to 4.
    m_Device->UploadTextureSubData2D(texture, patch, 0, 2, 3, 2, 2, kTexFormatRGBA32, 0);
    m_Device->SetTexture(0, 0, 0, texture, kTexDim2D, 0.0f);
    m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    DrawQuad();
    // The far corner of the rectangle. With x and y swapped the patch would cover x 3 to 4 and y 2
    // to 3 and miss it.
    const std::array<uint8_t, 4> patched = ReadPixel(3, 4);
    EXPECT_EQ(patched[0], 10);
    EXPECT_EQ(patched[1], 20);
    EXPECT_EQ(patched[2], 30);
    // Outside the rectangle the palette's red must survive; the patch would have left 10 here.
    const std::array<uint8_t, 4> kept = ReadPixel(0, 0);
    EXPECT_EQ(kept[0], 255);
}

// The rectangle comes from scripts: whatever it is, nothing outside the image is written.
TEST_F(TexturesGLESTest, ReadbackIsClippedToTheImage)
{
    BindTarget(8);
    const float teal[4] = {0, 0.5f, 0.5f, 1};
    m_Device->Clear(kGfxClearColor, teal, 1.0f, 0);
    struct Case
    {
        TextureFormat format;
        // Also the stride between pixels when counting writes; 0 marks a format with no such
        // stride and turns that count off.
        int bytes;
        int x, y, width, height, destX, destY;
        bool result;
        int pixelsWritten;
    };
    // The image is 4x4. An 8x8 request at (2, 2) keeps 2x2 = 4 pixels, and a 4x4 one at (-3, -3)
    // spans -3 to 0 and keeps one. The widest request at x 3 would overflow an int if destination
    // and width were simply added, so clipping must avoid that sum.
    const Case cases[] = {
        {kTexFormatRGBA32, 4, 0, 0, 4, 4, 0, 0, true, 16},   // straight into the image
        {kTexFormatRGBA32, 4, 0, 0, 8, 8, 2, 2, true, 4},    // clipped at the far corner
        {kTexFormatRGB24, 3, 0, 0, 4, 4, -3, -3, true, 1},   // clipped at the near corner
        {kTexFormatAlpha8, 1, 0, 0, 4, 4, 0, 0, true, 16},   // through the RGBA scratch
        {kTexFormatRGBA32, 4, 0, 0, 8, 8, 100, 0, false, 0}, // entirely outside
        {kTexFormatRGBA32, 4, 0, 0, std::numeric_limits<int>::max(), 2, 3, 3, true, 1},
        {kTexFormatDXT1, 0, 0, 0, 4, 4, 0, 0, false, 0},     // no read-back format
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " dest " << c.destX << "," << c.destY);
        const int side = 4;
        // The floor of 1 gives the format with 0 bytes a non-empty buffer to point the image at.
        const int rowBytes = side * std::max(c.bytes, 1);
        // Guard bytes after the image catch any write past its end.
        std::vector<uint8_t> memory(static_cast<size_t>(rowBytes) * side + 64, 0xCD);
        ImageReference image(side, side, rowBytes, c.format, memory.data());
        LogCapture log;
        EXPECT_EQ(m_Device->ReadbackImage(image, c.x, c.y, c.width, c.height, c.destX, c.destY), c.result);
        for (size_t i = static_cast<size_t>(rowBytes) * side; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], 0xCD) << "guard byte " << i << " overwritten";
        int written = 0;
        // A pixel counts as written when its first byte changed. That byte is red 0 in the colour
        // formats and alpha 255 in Alpha8, and neither equals 0xCD.
        for (int p = 0; p < side * side && c.bytes > 0; ++p)
            written += memory[static_cast<size_t>(p) * c.bytes] != 0xCD;
        EXPECT_EQ(written, c.pixelsWritten);
        if (c.format == kTexFormatRGBA32 && c.result)
        {
            // Byte offset of the first pixel inside the image: a destination of (2, 2) gives (2 *
            // 4 + 2) * 4 = 40, so green is at 41.
            const size_t first = (static_cast<size_t>(std::max(c.destY, 0)) * side + std::max(c.destX, 0)) * 4;
            // Half intensity is 127.5 in 8 bits, which may be stored as 127 or 128.
            EXPECT_NEAR(memory[first + 1], 128, 1);
        }
        // A refused read-back must also say so, with exactly one matching error.
        if (!c.result)
        {
            EXPECT_EQ(log.CountMatching(LogModeToSeverity(kLogModeError), "ReadbackImageGLES"), 1u);
        }
    }
}

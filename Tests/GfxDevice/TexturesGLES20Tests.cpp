#include "GLCallRecorder.h"
#include "GLES20DeviceFixture.h"

#include "Runtime/GfxDevice/DXTDecompressor.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PVRTCDecompressor.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void QuietConsole(int, const char*, va_list) {}

std::string g_ConsoleText;
void KeepConsole(int, const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    g_ConsoleText += line;
}

int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Draws the texture over a side x side viewport with nearest sampling and reads it back as RGBA32,
// bottom row first: what a shader sees of every texel.
std::vector<uint8_t> SampleTexture(GfxDeviceGLES20& device, TextureID texture, int side)
{
    GLESFunctions& gl = GLES2();
    // Made for each call: a cached program would outlive the test's context.
    const char* vs = "attribute vec2 p; varying vec2 uv; void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "precision mediump float; varying vec2 uv; uniform sampler2D t; void main() { gl_FragColor = texture2D(t, uv); }";
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    gl.glShaderSource(shaders[0], 1, &vs, nullptr);
    gl.glShaderSource(shaders[1], 1, &fs, nullptr);
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : shaders)
    {
        gl.glCompileShader(shader);
        gl.glAttachShader(program, shader);
        gl.glDeleteShader(shader);
    }
    gl.glBindAttribLocation(program, 0, "p");
    gl.glLinkProgram(program);
    device.SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    device.SetViewport(0, 0, side, side);
    static const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl.glUseProgram(program);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDisableVertexAttribArray(0);
    std::vector<uint8_t> pixels(side * side * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    return pixels;
}

// Reference colours of source pixels, through the image code's own conversion to RGBA32.
std::vector<uint8_t> ToRGBA32(const std::vector<uint8_t>& source, int side, TextureFormat format)
{
    Image image(side, side, kTexFormatRGBA32);
    ImageReference sourceImage(side, side, GetRowBytesFromWidthAndFormat(side, format), format,
                               const_cast<uint8_t*>(source.data()));
    image.BlitImage(sourceImage, kBlitNoScale);
    return std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + side * side * 4);
}

std::vector<uint8_t> Pattern(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
    return data;
}
} // namespace

TEST(TexturesGLES20, CompressedLevelSizes)
{
    struct Case
    {
        TextureFormat format;
        int width, height, bytes;
    } cases[] = {
        {kTexFormatPVRTC_RGBA4, 2, 2, 32}, {kTexFormatPVRTC_RGB2, 2, 2, 32},  {kTexFormatPVRTC_RGB4, 16, 16, 128},
        {kTexFormatDXT1, 1, 1, 8},         {kTexFormatDXT1, 8, 4, 16},        {kTexFormatDXT5, 5, 5, 64},
        {kTexFormatETC_RGB4, 5, 5, 32},    {kTexFormatATC_RGBA8, 4, 4, 16},   {kTexFormatRGBA32, 4, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
        EXPECT_EQ(CompressedImageSizeGLES20(c.format, c.width, c.height), c.bytes);
    }
}

using TexturesOnMesa = GLES20DeviceTest;

TEST_F(TexturesOnMesa, UploadFormatChoiceFollowsTheCapabilities)
{
    struct Case
    {
        TextureFormat format, upload;
        bool compressed, decompress;
    } cases[] = {
        {kTexFormatRGBA32, kTexFormatRGBA32, false, false}, {kTexFormatARGB32, kTexFormatRGBA32, false, false},
        {kTexFormatRGB24Alt, kTexFormatRGB24, false, false}, {kTexFormatAlpha16, kTexFormatAlpha8, false, false},
        {kTexFormatDXT5, kTexFormatDXT5, true, false},      {kTexFormatETC_RGB4, kTexFormatETC_RGB4, true, false},
        {kTexFormatPVRTC_RGB4, kTexFormatRGBA32, false, true}, {kTexFormatATC_RGB4, kTexFormatRGBA32, false, true},
        {kTexFormatBGRA32, kTexFormatRGBA32, false, false}, // no APPLE BGRA extension: converted
    };
    SetConsoleOutputCallback(&QuietConsole);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const UploadFormatChoiceGLES20 choice = ChooseUploadFormatGLES20(c.format);
        EXPECT_EQ(choice.uploadFormat, c.upload);
        EXPECT_EQ(choice.compressed, c.compressed);
        EXPECT_EQ(choice.decompress, c.decompress);
    }
    SetConsoleOutputCallback(nullptr);
}

TEST_F(TexturesOnMesa, UncompressedFormatsRoundTripThroughSampling)
{
    // Each format's texels as a shader samples them equal the image code's RGBA32 conversion. The
    // image code widens 5- and 4-bit channels by shifting, the GL by exact scaling: 16-bit formats
    // may differ by one quantisation step, while a wrong channel order would differ by far more.
    struct Case
    {
        TextureFormat format;
        int tolerance;
    } cases[] = {
        {kTexFormatRGBA32, 0}, {kTexFormatARGB32, 0}, {kTexFormatRGB24, 0}, {kTexFormatRGB565, 8},
        {kTexFormatBGRA32, 0}, {kTexFormatRGBA4444, 17}, {kTexFormatAlpha8, 0},
    };
    const int side = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const std::vector<uint8_t> source = Pattern(CalculateImageSize(side, side, c.format));
        const TextureID texture = GfxDevice::CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), side, side, c.format, 1, 0, 0);
        const std::vector<uint8_t> sampled = SampleTexture(*m_Device, texture, side);
        const std::vector<uint8_t> expected = ToRGBA32(source, side, c.format);
        int worst = 0;
        for (size_t i = 0; i < sampled.size(); ++i)
        {
            // An alpha texture samples as (0, 0, 0, a).
            const int reference = c.format == kTexFormatAlpha8 && i % 4 != 3 ? 0 : expected[i];
            worst = std::max(worst, std::abs(int(sampled[i]) - reference));
        }
        EXPECT_LE(worst, c.tolerance);
        m_Device->DeleteTexture(texture);
        EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TexturesOnMesa, PVRTCIsDecodedOnTheCPUToTheDecoderReference)
{
    SetConsoleOutputCallback(&QuietConsole);
    const int side = 16;
    for (TextureFormat format : {kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA4, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2})
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const std::vector<uint8_t> source = Pattern(CompressedImageSizeGLES20(format, side, side));
        std::vector<uint8_t> reference(side * side * 4);
        ASSERT_TRUE(DecompressPVRTC(format, side, side, source.data(), reference.data()));
        const TextureID texture = GfxDevice::CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), side, side, format, 1, 0, 0);
        EXPECT_EQ(SampleTexture(*m_Device, texture, side), reference);
        m_Device->DeleteTexture(texture);
    }
    SetConsoleOutputCallback(nullptr);
}

TEST_F(TexturesOnMesa, SmallDecodedLevelsStayInsideTheScratch)
{
    // A 2x1 first level decodes as a 4x4 block: the scratch must hold that (run under ASan).
    SetConsoleOutputCallback(&QuietConsole);
    const std::vector<uint8_t> source = Pattern(1024);
    const TextureID texture = GfxDevice::CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), 2, 1, kTexFormatPVRTC_RGBA4, 2, 0, 0);
    EXPECT_EQ(GLES2().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    m_Device->DeleteTexture(texture);
    SetConsoleOutputCallback(nullptr);
}

TEST_F(TexturesOnMesa, FormatsWithoutADecoderAreRefusedNotUploadedUninitialised)
{
    SetConsoleOutputCallback(&QuietConsole);
    const std::vector<uint8_t> source = Pattern(64);
    const TextureID texture = GfxDevice::CreateTextureID();
    LogCapture log;
    GLCallRecorder recorder;
    // Mesa samples ETC1 itself; without that there is no CPU decoder for it.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatETC_RGB4] = false;
    m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), 4, 4, kTexFormatETC_RGB4, 1, 0, 0);
    EXPECT_TRUE(log.ExactlyOneError("no CPU decoder for texture format 34"));
    EXPECT_EQ(recorder.Count("glTexImage2D"), 0u);
    SetConsoleOutputCallback(nullptr);
}

TEST_F(TexturesOnMesa, SkippedAndOversizedLevelsShiftTheLevelNumbers)
{
    const std::vector<uint8_t> source = Pattern(CalculateImageSize(256, 256, kTexFormatRGBA32) * 2);
    {
        GLCallRecorder recorder;
        m_Device->UploadTexture2D(GfxDevice::CreateTextureID(), kTexDim2D, source.data(), 256, 256, kTexFormatRGBA32,
                                  5, 2, 0);
        ASSERT_EQ(recorder.Count("glTexImage2D"), 3u);
        EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 64, 64}));
        EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 1, GL_RGBA, 32, 32}));
        EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 2, GL_RGBA, 16, 16}));
    }
    GetGraphicsCaps().maxTextureSize = 128;
    GLCallRecorder recorder;
    m_Device->UploadTexture2D(GfxDevice::CreateTextureID(), kTexDim2D, source.data(), 256, 256, kTexFormatRGBA32, 3, 0, 0);
    ASSERT_EQ(recorder.Count("glTexImage2D"), 2u);
    EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 128, 128}));
    EXPECT_TRUE(recorder.Has("glTexImage2D", {GL_TEXTURE_2D, 1, GL_RGBA, 64, 64}));
}

TEST_F(TexturesOnMesa, WrongDimensionIsLogged)
{
    LogCapture log;
    const uint8_t pixel[4] = {};
    m_Device->UploadTexture2D(GfxDevice::CreateTextureID(), kTexDimCUBE, pixel, 1, 1, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_TRUE(log.ExactlyOneError("Incorrect texture dimension! (dimension = 4)"));
    LogCapture log3D;
    m_Device->UploadTexture3D();
    EXPECT_TRUE(log3D.ExactlyOneError("3D textures are not supported by OpenGLES!"));
}

TEST_F(TexturesOnMesa, ReadbackWritesAtTheDestinationAndNeverPastTheImage)
{
    const float color[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    m_Device->Clear(kGfxClearColor, color, 1.0f, 0);

    // 16 pixels into an 8-wide RGB24 image at x 2: bytes 6.. of the row, clipped at the row's end.
    std::vector<uint8_t> memory(8 * 2 * 3 + 16, 0xAB); // guard bytes after the image
    ImageReference image(8, 2, 8 * 3, kTexFormatRGB24, memory.data());
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 16, 1, 2, 0));
    EXPECT_EQ(memory[5], 0xAB);
    EXPECT_EQ(memory[6], 255);
    EXPECT_EQ(memory[7], 0);
    EXPECT_EQ(memory[8], 255);
    EXPECT_EQ(memory[23], 255); // last byte of the first row
    EXPECT_EQ(memory[24], 0xAB); // second row untouched
    for (size_t i = 8 * 2 * 3; i < memory.size(); ++i)
        EXPECT_EQ(memory[i], 0xAB) << "guard byte " << i;

    // Rectangles that start outside are shifted in; ones wholly outside are refused.
    ImageReference rgba(4, 4, 16, kTexFormatRGBA32, memory.data());
    EXPECT_TRUE(m_Device->ReadbackImage(rgba, 0, 0, 100, 100, -2, -3));
    LogCapture log;
    EXPECT_FALSE(m_Device->ReadbackImage(rgba, 0, 0, 4, 4, 4, 0));
    EXPECT_FALSE(m_Device->ReadbackImage(rgba, 0, 0, 4, 4, -2147483647 - 1, 0));
    EXPECT_EQ(log.Count(), 2u);
    for (size_t i = 64; i < memory.size(); ++i)
        EXPECT_EQ(memory[i], 0xAB) << "guard byte " << i;

    Image unsupported(2, 2, kTexFormatARGB4444);
    LogCapture formatLog;
    EXPECT_FALSE(m_Device->ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
    EXPECT_TRUE(formatLog.ExactlyOneError("cannot be read back"));
}

TEST_F(TexturesOnMesa, DXTDecoderMatchesMesasNativeDecode)
{
    // Mesa samples S3TC natively: the CPU decoder must show the same colours. Interpolated
    // colours may round differently by one or two levels; a wrong channel or index order would not.
    const int side = 16;
    for (TextureFormat format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5})
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        std::vector<uint8_t> source = Pattern(CompressedImageSizeGLES20(format, side, side));
        if (format == kTexFormatDXT1)
        {
            // Opaque variant only: keep every block in its four-colour form (c0 > c1).
            for (size_t block = 0; block < source.size(); block += 8)
            {
                source[block + 1] |= 0x80; // top bit of c0's red set,
                source[block + 3] &= 0x7F; // of c1's cleared
            }
        }
        std::vector<uint8_t> decoded(side * side * 4);
        ASSERT_TRUE(DecompressDXT(format, side, side, source.data(), decoded.data()));
        const TextureID texture = GfxDevice::CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), side, side, format, 1, 0, 0);
        const std::vector<uint8_t> sampled = SampleTexture(*m_Device, texture, side);
        int worst = 0;
        for (size_t i = 0; i < sampled.size(); ++i)
            worst = std::max(worst, std::abs(int(sampled[i]) - int(decoded[i])));
        EXPECT_LE(worst, 2);
        m_Device->DeleteTexture(texture);

        // Without S3TC support the same data goes through the CPU decoder: exactly its colours.
        GetGraphicsCaps().supportsTextureFormat[format] = false;
        SetConsoleOutputCallback(&QuietConsole);
        const TextureID decodedTexture = GfxDevice::CreateTextureID();
        m_Device->UploadTexture2D(decodedTexture, kTexDim2D, source.data(), side, side, format, 1, 0, 0);
        EXPECT_EQ(SampleTexture(*m_Device, decodedTexture, side), decoded);
        SetConsoleOutputCallback(nullptr);
        m_Device->DeleteTexture(decodedTexture);
    }
}

TEST(DXTDecompressor, PaletteAndAlphaTable)
{
    // One DXT5 block: alpha 255 -> 0 with index 1 (a1) everywhere but texel 0 (a0); colours red and
    // blue with indices 0, 1, 2, 3 along the first row.
    const uint8_t block[16] = {255, 0, 0x48, 0x02, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    uint8_t pixels[4 * 4 * 4];
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT5, 4, 4, block, pixels));
    struct Texel
    {
        int index;
        uint8_t r, g, b, a;
    } expected[] = {
        {0, 255, 0, 0, 255}, {1, 0, 0, 255, 0}, {2, 170, 0, 85, 0}, {3, 85, 0, 170, 0},
    };
    for (const Texel& t : expected)
    {
        SCOPED_TRACE(t.index);
        EXPECT_EQ(pixels[t.index * 4 + 0], t.r);
        EXPECT_EQ(pixels[t.index * 4 + 1], t.g);
        EXPECT_EQ(pixels[t.index * 4 + 2], t.b);
        EXPECT_EQ(pixels[t.index * 4 + 3], t.a);
    }
    // A 2x1 level writes two texels and nothing else.
    uint8_t small[2 * 4 + 4];
    std::fill(small, small + sizeof(small), 0xAB);
    ASSERT_TRUE(DecompressDXT(kTexFormatDXT5, 2, 1, block, small));
    EXPECT_EQ(small[8], 0xAB);
    EXPECT_FALSE(DecompressDXT(kTexFormatRGBA32, 4, 4, block, pixels));
}

TEST(ATCDecompressor, BothColourModesAndTheInterpolatedAlpha)
{
    struct Texel
    {
        int index;
        uint8_t r, g, b, a;
    };
    struct Case
    {
        const char* what;
        TextureFormat format;
        uint8_t block[16];
        Texel texels[4];
    } cases[] = {
        // Mode 0: first colour pure red in 5:5:5 (0x7C00), second pure blue in 5:6:5 (0x001F), indices
        // 0..3 along the first row. Steps at 3/8 and 5/8: 255 * 5 / 8 = 159, 255 * 3 / 8 = 95.
        {"mode 0",
         kTexFormatATC_RGB4,
         {0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {{0, 255, 0, 0, 255}, {1, 159, 0, 95, 255}, {2, 95, 0, 159, 255}, {3, 0, 0, 255, 255}}},
        // Mode 1: first colour grey 16/31 in each channel (expands to 132), second 5:6:5 (8, 16, 8),
        // which expands to (66, 65, 66). Palette: black, 132 - 66 / 4 = 116 and 132 - 65 / 4 = 116,
        // the first colour, the second.
        {"mode 1",
         kTexFormatATC_RGB4,
         {0x10, 0xC2, 0x08, 0x42, 0xE4, 0, 0, 0},
         {{0, 0, 0, 0, 255}, {1, 116, 116, 116, 255}, {2, 132, 132, 132, 255}, {3, 66, 65, 66, 255}}},
        // Mode 1 below zero clamps: first colour red 1/31 (8), second pure red (255): 8 - 63 -> 0.
        {"mode 1 clamped",
         kTexFormatATC_RGB4,
         {0x00, 0x84, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {{0, 0, 0, 0, 255}, {1, 0, 0, 0, 255}, {2, 8, 0, 0, 255}, {3, 255, 0, 0, 255}}},
        // Interpolated alpha first (255 and 0: steps of 255 / 7), then the mode 0 colour block. Alpha
        // indices 0, 1, 2, 7 along the first row: 255, 0, 6 * 255 / 7 = 218, 255 / 7 = 36.
        {"interpolated alpha",
         kTexFormatATC_RGBA8,
         {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0x7C, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {{0, 255, 0, 0, 255}, {1, 159, 0, 95, 0}, {2, 95, 0, 159, 218}, {3, 0, 0, 255, 36}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint8_t pixels[4 * 4 * 4];
        ASSERT_TRUE(DecompressATC(c.format, 4, 4, c.block, pixels));
        for (const Texel& t : c.texels)
        {
            SCOPED_TRACE(t.index);
            EXPECT_EQ(pixels[t.index * 4 + 0], t.r);
            EXPECT_EQ(pixels[t.index * 4 + 1], t.g);
            EXPECT_EQ(pixels[t.index * 4 + 2], t.b);
            EXPECT_EQ(pixels[t.index * 4 + 3], t.a);
        }
        // The rows below use index 0 everywhere: the first palette colour.
        EXPECT_EQ(pixels[15 * 4 + 0], c.texels[0].r);
        EXPECT_EQ(pixels[15 * 4 + 3], c.format == kTexFormatATC_RGBA8 ? 255 : c.texels[0].a);
    }
    // A 3x2 level writes its six texels and nothing past them; other formats and sizes are refused.
    uint8_t small[3 * 2 * 4 + 4];
    std::fill(small, small + sizeof(small), 0xAB);
    ASSERT_TRUE(DecompressATC(kTexFormatATC_RGB4, 3, 2, cases[0].block, small));
    EXPECT_EQ(small[4], 159); // texel 1 of the first row
    EXPECT_EQ(small[3 * 4], 255); // first texel of the second row: index 0, red
    EXPECT_EQ(small[24], 0xAB);
    uint8_t pixels[64];
    EXPECT_FALSE(DecompressATC(kTexFormatDXT5, 4, 4, cases[0].block, pixels));
    EXPECT_FALSE(DecompressATC(kTexFormatATC_RGB4, 0, 4, cases[0].block, pixels));
}

TEST_F(TexturesOnMesa, ATCIsDecodedOnTheCPUWithOneWarningPerTexture)
{
    // Mesa has no ATC: both formats go through the CPU decoder, every level, and the console says so
    // once for the texture, not once per level.
    const int side = 16;
    for (TextureFormat format : {kTexFormatATC_RGB4, kTexFormatATC_RGBA8})
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[format]);
        const int levelBytes[3] = {CompressedImageSizeGLES20(format, 16, 16), CompressedImageSizeGLES20(format, 8, 8),
                                   CompressedImageSizeGLES20(format, 4, 4)};
        const std::vector<uint8_t> source = Pattern(levelBytes[0] + levelBytes[1] + levelBytes[2]);
        std::vector<uint8_t> reference(side * side * 4);
        ASSERT_TRUE(DecompressATC(format, side, side, source.data(), reference.data()));
        g_ConsoleText.clear();
        SetConsoleOutputCallback(&KeepConsole);
        GLCallRecorder recorder;
        const TextureID texture = GfxDevice::CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, source.data(), side, side, format, 3, 0, 0);
        SetConsoleOutputCallback(nullptr);
        EXPECT_EQ(CountOf(g_ConsoleText, "WARNING: ATC texture format is not supported, decompressing texture\n"), 1)
            << g_ConsoleText;
        EXPECT_EQ(recorder.Count("glCompressedTexImage2D"), 0u);
        EXPECT_EQ(recorder.Count("glTexImage2D"), 3u);
        EXPECT_EQ(SampleTexture(*m_Device, texture, side), reference);
        m_Device->DeleteTexture(texture);
    }
}

/*
 * Gives the text tests a started object model, a graphics device whose texture contents can be
 * read back, and fonts made to measure. The object model starts once per program, while the
 * device, the graphics caps and the text cache are set up anew for each test. Texture uploads land
 * in per-texture byte images, which Pixel reads. Teardown runs in a fixed order: cached layouts
 * first, then the objects made, then the device. Frames are advanced through the real player loop,
 * cut down to the cache's collection step.
 */
#include "Tests/Text/TextTestSupport.h"

#include <fstream>
#include <iterator>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/DynamicFontData.h"
#include "Runtime/Filters/Misc/SystemFontLookup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
class TextEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The system fonts of these tests are the fixture fonts only.
        SetSystemFontFolder(MIREL_FONT_FIXTURES);
        // Declared before the start so that it covers whatever the start logs.
        LogCapture capture;
        StartObjectModel();
    }
};
// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it, so nothing here may.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);
} // namespace

std::string FontFixturePath(const char* file)
{
    return std::string(MIREL_FONT_FIXTURES) + "/" + file;
}

std::vector<char> ReadFontFixture(const char* file)
{
    // Binary mode keeps the font's bytes unaltered. A file that cannot be opened yields an empty
    // vector, not an error.
    std::ifstream input(FontFixturePath(file), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

UTF16String Utf16(const char* text)
{
    return UTF16String(text);
}

void PixelKeepingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width,
                                            int height, TextureFormat format, int mipCount, int levelsToSkip,
                                            int colorSpace)
{
    RecordingGfxDevice::UploadTexture2D(texture, dimension, data, width, height, format, mipCount, levelsToSkip,
                                        colorSpace);
    Image& image = images[texture];
    image.width = width;
    image.height = height;
    // Filling with zeros first gives every texture width * height bytes, even without data or in
    // another format, so later reads and partial uploads have room. Alpha8 takes one byte per
    // pixel, and only the first level is kept.
    image.pixels.assign(size_t(width) * size_t(height), 0);
    if (format == kTexFormatAlpha8 && data)
        image.pixels.assign(data, data + size_t(width) * size_t(height));
}

void PixelKeepingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int, int x, int y,
                                                   int width, int height, TextureFormat format, int)
{
    subUploads.push_back(SubUpload{texture, x, y, width, height});
    Image& image = images[texture];
    EXPECT_EQ(kTexFormatAlpha8, format);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            // A failed assertion leaves this function before the write below could pass the end of
            // the image.
            ASSERT_LT(x + column, image.width);
            ASSERT_LT(y + row, image.height);
            // The source rows are packed at the width of the rectangle, the target rows at that of
            // the image. For a 3-wide rectangle at (2, 1) in an 8-wide image, source byte 3 goes
            // to (1 + 1) * 8 + 2 = 18.
            image.pixels[size_t(y + row) * size_t(image.width) + size_t(x + column)] =
                data[size_t(row) * size_t(width) + size_t(column)];
        }
}

uint8_t PixelKeepingGfxDevice::Pixel(TextureID texture, int x, int y) const
{
    const Image& image = images.at(texture);
    // at() throws for a texture that was never uploaded. The coordinates are not checked and must
    // lie inside the image.
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

void TextTest::SetUp()
{
    InitializeGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Set after the initialisation, which would otherwise overwrite them.
    caps.maxTextureSize = 4096;
    caps.npot = kNPOTFull;
    m_OwnedDevice = std::make_unique<PixelKeepingGfxDevice>();
    m_Device = m_OwnedDevice.get();
    SetGfxDevice(m_Device);
    TextMeshGenerator::Flush();
}

void TextTest::TearDown()
{
    // The records go while their fonts and the device still exist.
    TextMeshGenerator::Flush();
    for (int id : m_Made)
        if (Object* object = FindObjectInIDMap(id))
            DestroySingleObject(object);
    m_Made.clear();
    // The global pointer is cleared before the device is freed, so it never dangles.
    SetGfxDevice(nullptr);
    m_OwnedDevice.reset();
    InitializeGraphicsCaps();
}

Font& TextTest::NewStaticFont(const std::string& characters, int cellWidth, int cellHeight)
{
    Font& font = Track(static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    font.Reset();
    font.SetFontSize(cellHeight);
    font.SetLineSpacing(float(cellHeight));
    font.SetAscent(float(cellHeight));
    std::vector<CharacterInfo> records;
    for (size_t i = 0; i < characters.size(); ++i)
    {
        CharacterInfo record;
        // Going through unsigned char keeps bytes above 127 from turning into negative codes.
        record.index = static_cast<unsigned char>(characters[i]);
        // The cells lie side by side across the texture: of four characters, the second starts at
        // 0.25 and is 0.25 wide.
        record.uv = Rectf(float(i) / float(characters.size()), 0, 1.0f / float(characters.size()), 1);
        record.vert = Rectf(0, 0, float(cellWidth), -float(cellHeight));
        record.width = float(cellWidth);
        records.push_back(record);
    }
    font.SetCharacterRects(records);
    return font;
}

Font& TextTest::NewDynamicFont(const char* fixtureFile, int fontSize, int padding, int spacing)
{
    Texture2D& texture = Track(CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad));
    Font& font = Track(static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    font.Reset();
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(fontSize);
    font.SetCharacterPadding(padding);
    font.SetCharacterSpacing(spacing);
    font.SetTexture(PPtr<Texture>(&texture));
    font.GetFontData() = ReadFontFixture(fixtureFile);
    font.GetFontNamesForWriting().push_back("Fixture Font");
    // Comes last because the font must already have its data, size, spacing and texture when it
    // wakes.
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}

Texture2D& TextTest::TextureOf(Font& font)
{
    // Needs a font with a 2D texture, as NewDynamicFont makes; NewStaticFont assigns none.
    return *static_cast<Texture2D*>(font.GetTexture().Get());
}

void TextTest::AdvanceFrames(int frames)
{
    // A full copy, so that the steps installed before come back unchanged after the loop.
    PlayerLoopSteps saved = GetPlayerLoopSteps();
    PlayerLoopSteps onlyText = PlayerLoopSteps();
    // The glyph cache's frame step, as the program's wiring installs it.
    onlyText.textMeshGeneratorGarbageCollect = &TextMeshGenerator::GarbageCollect;
    GetPlayerLoopSteps() = onlyText;
    for (int i = 0; i < frames; ++i)
        PlayerLoop();
    GetPlayerLoopSteps() = saved;
}

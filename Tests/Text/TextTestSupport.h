// Test helpers of the text tests: the object model started once with the system font folder on the
// fixture fonts, a recording device that keeps the pixels uploaded into each texture, fonts made in
// code (static ones with a table of cells, dynamic ones over a fixture font file), and frames
// advanced through the player loop's frame counter.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

// Keeps an Alpha8 image per texture, written by the sub-uploads the glyph packing makes.
class PixelKeepingGfxDevice : public RecordingGfxDevice
{
public:
    struct SubUpload
    {
        TextureID texture;
        int x, y, width, height;
    };
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                         TextureFormat format, int mipCount, int levelsToSkip, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, TextureFormat format, int colorSpace) override;
    uint8_t Pixel(TextureID texture, int x, int y) const;

    struct Image
    {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
    };
    std::map<TextureID, Image> images;
    std::vector<SubUpload> subUploads;
};

class TextTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A static font of cells `cellWidth` x `cellHeight` for the characters, advance = cell width.
    Font& NewStaticFont(const std::string& characters, int cellWidth = 8, int cellHeight = 10);
    // A dynamic font over a fixture font file, with an Alpha8 texture; awakened.
    Font& NewDynamicFont(const char* fixtureFile, int fontSize = 16, int padding = 0, int spacing = 1);
    Texture2D& TextureOf(Font& font);
    // Runs frames of the player loop with only the text cache's collection step.
    void AdvanceFrames(int frames);
    template<class T>
    T& Track(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return *object;
    }

    PixelKeepingGfxDevice* m_Device = nullptr;

private:
    std::unique_ptr<PixelKeepingGfxDevice> m_OwnedDevice;
    std::vector<int> m_Made;
};

std::string FontFixturePath(const char* file);
std::vector<char> ReadFontFixture(const char* file);
UTF16String Utf16(const char* text);

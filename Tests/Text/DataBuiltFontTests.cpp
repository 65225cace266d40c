// Fonts and text meshes as the data builder writes them: a static digits font over its sprite
// sheet, a dynamic font from the fixture font file, a TextMesh's fields, and the built-in default
// font in the built-in resource file.
#include "Tests/Text/TextTestSupport.h"

#include <fstream>
#include <iterator>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
// Reads one object of a data-built file, unwoken; references resolve to nothing.
class DataBuiltFile
{
public:
    explicit DataBuiltFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        m_Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_Open = !m_Bytes.empty() && m_File.InitializeMemory(m_Bytes.data(), m_Bytes.size(), 0, "fonts");
    }
    ~DataBuiltFile()
    {
        for (Object* object : m_Read)
            DestroySingleObject(object);
    }
    template<class T>
    T* Read(int localID)
    {
        if (!m_Open)
            return nullptr;
        Object* object = m_File.ReadObject(localID, m_NextID, kCreateObjectDefault, true);
        m_NextID += 2;
        if (object)
            m_Read.push_back(object);
        return dynamic_cast<T*>(object);
    }

private:
    std::vector<uint8_t> m_Bytes;
    SerializedFile m_File;
    ReferenceTablePersistentManager m_References;
    bool m_Open = false;
    int m_NextID = 3000002;
    std::vector<Object*> m_Read;
};
} // namespace

TEST(DataBuiltFonts, DigitsFontIsAStaticFontOverItsSheet)
{
    DataBuiltFile file(std::string(MIREL_TEST_DATA_DIR) + "/Text/text.assets");
    Font* digits = file.Read<Font>(2);
    ASSERT_NE(nullptr, digits);
    digits->CacheRects();
    EXPECT_FALSE(digits->IsDynamic());
    EXPECT_EQ(10u, digits->GetCharacterRects().size());
    EXPECT_FLOAT_EQ(9.0f, digits->GetCharacterWidth('5'));
    Rectf vert, uv;
    bool flipped;
    ASSERT_TRUE(digits->GetCharacterRenderInfo('5', 0, 0, vert, uv, flipped));
    EXPECT_FLOAT_EQ(0.5f, uv.x);
    EXPECT_FLOAT_EQ(0.1f, uv.width);
    EXPECT_FLOAT_EQ(-12.0f, vert.height);
    EXPECT_FLOAT_EQ(12.0f, digits->GetLineSpacing());
    EXPECT_FLOAT_EQ(0.05f, digits->GetPixelScale());
    EXPECT_FALSE(digits->HasCharacter('a'));
}

TEST(DataBuiltFonts, FixtureFontFileBecomesADynamicFont)
{
    DataBuiltFile file(std::string(MIREL_TEST_DATA_DIR) + "/Text/text.assets");
    Font* label = file.Read<Font>(4);
    ASSERT_NE(nullptr, label);
    EXPECT_TRUE(label->IsDynamic());
    EXPECT_EQ(24, label->GetFontSize());
    EXPECT_EQ(std::vector<std::string>({"Label"}), label->GetFontNames());
    EXPECT_TRUE(ReadFontFixture("LiberationSans-Regular.ttf") == label->GetFontData()) << "the fixture's bytes";
    EXPECT_GT(label->GetAscent(), 15.0f);
    EXPECT_LT(label->GetAscent(), 24.0f);
    EXPECT_EQ(1, label->GetCharacterPadding());
    EXPECT_TRUE(label->GetCharacterRects().empty());
}

TEST(DataBuiltFonts, TextMeshFieldsComeFromTheDescription)
{
    DataBuiltFile file(std::string(MIREL_TEST_DATA_DIR) + "/Text/text.assets");
    TextMesh* score = file.Read<TextMesh>(5);
    ASSERT_NE(nullptr, score);
    EXPECT_EQ("0123", score->GetText());
    EXPECT_EQ(4, score->GetAnchor());
    EXPECT_EQ(1, score->GetAlignment());
    EXPECT_FLOAT_EQ(0.5f, score->GetCharacterSize());
    EXPECT_FALSE(score->GetRichText());
}

// The shipped resources read the installed Liberation Sans; the test scenes' copy reads the font
// committed under Tests/Fixtures/Fonts, byte for byte, so that no golden depends on the system's.
TEST(DataBuiltFonts, BuiltInDefaultFontIsLiberationSansAsArial)
{
    const struct
    {
        std::string path;
        bool fixtureBytes; // the font data must be the fixture file's
    } files[] = {
        {std::string(MIREL_DATA_DIR) + "/mirel default resources", false},
        {std::string(MIREL_TEST_DATA_DIR) + "/DefaultResources/mirel default resources", true},
    };
    const std::vector<char> fixture = ReadFontFixture("LiberationSans-Regular.ttf");
    ASSERT_FALSE(fixture.empty());
    for (const auto& entry : files)
    {
        SCOPED_TRACE(entry.path);
        DataBuiltFile file(entry.path);
        Font* arial = file.Read<Font>(10102);
        ASSERT_NE(nullptr, arial);
        EXPECT_STREQ("Arial", arial->GetName());
        EXPECT_TRUE(arial->IsDynamic());
        EXPECT_EQ(16, arial->GetFontSize());
        EXPECT_EQ(std::vector<std::string>({"Arial"}), arial->GetFontNames());
        // FreeType names the face in the data, whichever release of the font it is.
        const std::vector<char>& data = arial->GetFontData();
        FT_Library library = nullptr;
        ASSERT_EQ(0, FT_Init_FreeType(&library));
        FT_Face face = nullptr;
        ASSERT_EQ(0, FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0,
                                        &face));
        EXPECT_STREQ("Liberation Sans", face->family_name);
        EXPECT_STREQ("Regular", face->style_name);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        if (entry.fixtureBytes)
        {
            EXPECT_TRUE(data == fixture) << "the test resources' default font is the fixture font";
        }
        Texture2D* texture = file.Read<Texture2D>(10103);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
        EXPECT_EQ(256, texture->GetImageWidth());
        EXPECT_NE(nullptr, file.Read<Object>(10100)); // its material
    }
}

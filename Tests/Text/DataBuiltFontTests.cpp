// Fonts and text meshes as the data builder writes them: a static digits font over its sprite
// sheet, a dynamic font from an installed font file, a TextMesh's fields, and the built-in default
// font in the built-in resource file.
#include "Tests/Text/TextTestSupport.h"

#include <fstream>
#include <iterator>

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

TEST(DataBuiltFonts, InstalledFontBecomesADynamicFont)
{
    DataBuiltFile file(std::string(MIREL_TEST_DATA_DIR) + "/Text/text.assets");
    Font* label = file.Read<Font>(4);
    ASSERT_NE(nullptr, label);
    EXPECT_TRUE(label->IsDynamic());
    EXPECT_EQ(24, label->GetFontSize());
    EXPECT_EQ(std::vector<std::string>({"Label"}), label->GetFontNames());
    EXPECT_EQ(ReadFontFixture("LiberationSans-Regular.ttf").size(), label->GetFontData().size());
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

TEST(DataBuiltFonts, BuiltInDefaultFontIsLiberationSansAsArial)
{
    DataBuiltFile file(std::string(MIREL_DATA_DIR) + "/mirel default resources");
    Font* arial = file.Read<Font>(10102);
    ASSERT_NE(nullptr, arial);
    EXPECT_STREQ("Arial", arial->GetName());
    EXPECT_TRUE(arial->IsDynamic());
    EXPECT_EQ(16, arial->GetFontSize());
    EXPECT_EQ(std::vector<std::string>({"Arial"}), arial->GetFontNames());
    EXPECT_EQ(ReadFontFixture("LiberationSans-Regular.ttf").size(), arial->GetFontData().size());
    Texture2D* texture = file.Read<Texture2D>(10103);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_EQ(256, texture->GetImageWidth());
    EXPECT_NE(nullptr, file.Read<Object>(10100));  // its material
}

// The Font asset: character lookup by code (offset, case conversion, table and map), size and style
// rules, line spacing, records, the serialized form and the old-layout conversion.
#include "Tests/Text/TextTestSupport.h"

#include <cmath>
#include <limits>

#include "Tests/TextureAssets/TextureTestFixture.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Makes a record with just the fields that lookup depends on. Size 0 and style 0 stand for the
// font's own size and plain style.
CharacterInfo Record(int index, float width, int size = 0, int style = 0)
{
    CharacterInfo record;
    record.index = index;
    record.width = width;
    record.size = size;
    record.style = style;
    return record;
}

class FontTest : public TextTest
{
};
} // namespace

TEST_F(FontTest, LookupByCode)
{
    Font& font = NewStaticFont("");
    // Widths tell the records apart: 1 for slot 0 (code 32 with offset 32), 2 for 'a', 3 for a
    // record of a code below the offset (stored in the map under its large unsigned index).
    font.SetAsciiStartOffset(32);
    // Conversion is applied to the code before the offset is taken off, so 'A' becomes 97 and then
    // 65, the slot of 'a'.
    font.SetConvertCase(Font::kLowerCase);
    font.SetCharacterRects({Record(0, 1), Record('a' - 32, 2), Record(-22, 3)});
    const struct
    {
        unsigned code;
        float width;
    } cases[] = {
        {32, 1},      // the offset maps code 32 to slot 0
        {'a', 2},
        {'A', 2},     // converted to lower case
        {10, 3},      // 10 - 32 read as unsigned is found in the map
        {0x141, 0},   // whole codes: not the 'A' of its low byte
        {0x161, 0},
        {'b', 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.width, font.GetCharacterWidth(c.code));
        // In this table a width of 0 stands for "no record", so both queries have to agree on
        // which codes exist.
        EXPECT_EQ(c.width != 0, font.HasCharacterInTexture(c.code, 0, 0));
    }
}

TEST_F(FontTest, UpperCaseConversionAndKerningMultiplier)
{
    Font& font = NewStaticFont("AB");
    font.SetConvertCase(Font::kUpperCase);
    font.SetKerning(2.0f);
    // 'a' is turned into 'A', whose width of 8 is multiplied by the kerning of 2, giving 16. 'c'
    // becomes 'C', which has no record, and stays at 0.
    EXPECT_FLOAT_EQ(16.0f, font.GetCharacterWidth('a'));
    EXPECT_FLOAT_EQ(16.0f, font.GetCharacterWidth('B'));
    EXPECT_FLOAT_EQ(0.0f, font.GetCharacterWidth('c'));
}

TEST_F(FontTest, DuplicateKeysKeepTheLaterTableRecordAndTheEarlierMapRecord)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf");
    // A dynamic font is needed for sized records; texture packing is not involved.
    font.SetCharacterRects({Record('x', 1), Record('x', 2), Record('y', 3, 20), Record('y', 4, 20)});
    // Records of size 0 go into the table, where the second 'x' overwrites the slot of the first.
    EXPECT_FLOAT_EQ(2.0f, font.GetCharacterWidth('x'));
    // Sized records go into the map, where the first entry for a key stays and the later 'y' is
    // ignored.
    EXPECT_FLOAT_EQ(3.0f, font.GetCharacterWidth('y', 20, 0));
    EXPECT_FLOAT_EQ(2.0f, font.GetCharacterWidth('x', 16, 0));  // the font's own size counts as 0
}

TEST_F(FontTest, StaticFontIgnoresSizeAndStyleWithAnError)
{
    Font& font = NewStaticFont("a");
    LogCapture log;
    // The override is dropped, not refused: the caller still gets the plain width of 8 along with
    // the error.
    EXPECT_FLOAT_EQ(8.0f, font.GetCharacterWidth('a', 30, 1));
    EXPECT_TRUE(log.ExactlyOneError("Font size and style overrides are only supported for dynamic fonts."));
}

TEST_F(FontTest, TableSlotWithoutAdvanceCountsAsMissingForPacking)
{
    Font& font = NewStaticFont("");
    font.SetCharacterRects({Record('z', 0)});
    // The record exists but its advance is 0. The packing query judges by the advance, while the
    // render query below succeeds as soon as the slot is found.
    EXPECT_FALSE(font.HasCharacterInTexture('z', 0, 0));
    Rectf vert, uv;
    // Starts as true so that the false expected afterwards shows the call really wrote it.
    bool flipped = true;
    EXPECT_TRUE(font.GetCharacterRenderInfo('z', 0, 0, vert, uv, flipped));
    EXPECT_FALSE(flipped);
}

TEST_F(FontTest, HasCharacterOfADynamicFontIsEveryNonControlCode)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf");
    // 31 is the last code below the space, so this and the next check pin both sides of the
    // boundary.
    EXPECT_FALSE(font.HasCharacter(31));
    EXPECT_TRUE(font.HasCharacter(32));
    EXPECT_TRUE(font.HasCharacter(0x4E2D));  // whatever the file holds
}

TEST_F(FontTest, LineSpacingScalesWithTheAskedSize)
{
    Font& font = NewStaticFont("a");
    font.SetLineSpacing(12.0f);
    font.SetFontSize(10);
    EXPECT_FLOAT_EQ(12.0f, font.GetLineSpacing(0));
    // The spacing grows in proportion to the size: 12 * 20 / 10 = 24. An asked size of 0 means the
    // font's own.
    EXPECT_FLOAT_EQ(24.0f, font.GetLineSpacing(20));
    font.SetFontSize(0);
    // A font size of 0 gives no ratio to scale by, so the stored spacing is returned as it is.
    EXPECT_FLOAT_EQ(12.0f, font.GetLineSpacing(20));
}

TEST_F(FontTest, NamesCanOnlyBeSetOnDynamicFonts)
{
    Font& font = NewStaticFont("a");
    LogCapture log;
    font.SetFontNames({"Other"});
    EXPECT_TRUE(log.ExactlyOneError("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(font.GetFontNames().empty());
}

TEST(FontStoredSize, TruncatesTowardZeroAndRefusesWhatNoIntHolds)
{
    // Truncation drops the fraction, so -3.9 becomes -3 and not -4. Converting NaN, infinity or
    // 1e20 to an int is undefined in C++, so such values have to be caught before the cast and
    // give 0.
    const struct
    {
        float stored;
        int32_t size;
    } cases[] = {{12.7f, 12}, {-3.9f, -3}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0}, {1e20f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(c.size, FontSizeFromStored(c.stored));
    }
}

TEST_F(FontTest, StaticFontRoundTripKeepsRecordsKerningAndSettings)
{
    Font& font = NewStaticFont("AV");
    font.SetAsciiStartOffset(0);
    // The key is an ordered pair, left character first: this value is for "AV", not for "VA".
    font.GetKerningValuesForWriting()[std::make_pair(uint16_t('A'), uint16_t('V'))] = -1.5f;
    // Written through the accessor because SetFontNames refuses a static font.
    font.GetFontNamesForWriting() = {"Digits"};
    font.SetPixelScale(0.25f);
    const std::vector<uint8_t> bytes = WriteTransfer(font);
    Font& copy = NewStaticFont("");
    ReadTransfer(copy, bytes);
    // The lookup by code is built from the records just read, so this comes before the first width
    // is asked for.
    copy.CacheRects();
    EXPECT_EQ(2u, copy.GetCharacterRects().size());
    EXPECT_FLOAT_EQ(8.0f, copy.GetCharacterWidth('V'));
    EXPECT_EQ(10, copy.GetFontSize());
    EXPECT_FLOAT_EQ(0.25f, copy.GetPixelScale());
    ASSERT_EQ(1u, copy.GetKerningValues().size());
    EXPECT_FLOAT_EQ(-1.5f, copy.GetKerningValues().begin()->second);
    EXPECT_EQ(std::vector<std::string>({"Digits"}), copy.GetFontNames());
}

TEST_F(FontTest, DynamicFontStoresNoRecords)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf");
    const UTF16String text("abc");
    ASSERT_TRUE(font.RequestCharactersInTexture(text.text, text.length));
    EXPECT_EQ(3u, font.GetCharacterRects().size());
    const std::vector<uint8_t> bytes = WriteTransfer(font);
    // The copy starts out static, so being dynamic afterwards can only come from the stored data.
    Font& copy = NewStaticFont("");
    ReadTransfer(copy, bytes);
    EXPECT_TRUE(copy.IsDynamic());
    // Packed records describe the contents of a texture that is filled on request, so they are
    // left out. The font bytes, from which they can be made again, are kept.
    EXPECT_TRUE(copy.GetCharacterRects().empty());
    EXPECT_EQ(font.GetFontData().size(), copy.GetFontData().size());
}

TEST_F(FontTest, OldLayoutConvertsThroughThePixelScale)
{
    Font& font = NewStaticFont("a", 8, 10);
    font.SetPixelScale(-0.5f);  // no texture: the scale becomes 1
    font.SetLineSpacing(3.0f);
    font.CheckConsistency();
    EXPECT_FLOAT_EQ(1.0f, font.GetPixelScale());
    EXPECT_FLOAT_EQ(3.0f, font.GetLineSpacing());
    Texture2D& texture = Track(CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad));
    // The sides differ so that the result shows which one the conversion uses: it is the width.
    ASSERT_TRUE(texture.InitTexture(64, 32, kTexFormatAlpha8, 0, 1));
    font.SetTexture(PPtr<Texture>(&texture));
    // A negative scale marks the old layout and holds a size in texels. 16 over the texture width
    // of 64 gives the new scale, 0.25, and lengths are divided by it: the spacing goes from 3 to
    // 12 and the character width from 8 to 32.
    font.SetPixelScale(-16.0f);
    font.CheckConsistency();
    EXPECT_FLOAT_EQ(0.25f, font.GetPixelScale());
    EXPECT_FLOAT_EQ(12.0f, font.GetLineSpacing());
    EXPECT_FLOAT_EQ(4.0f * 8.0f, font.GetCharacterRects()[0].width);
    EXPECT_FLOAT_EQ(-4.0f, font.GetCharacterRects()[0].vert.height);
}

// Dynamic fonts: FreeType faces from font bytes and the system folder, glyph rendering (compared
// with FreeType's own rendering), synthetic styles, and the packing of glyphs into the texture.
#include "Tests/Text/TextTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>

#include "Runtime/Filters/Misc/DynamicFontData.h"
#include "Runtime/Filters/Misc/SystemFontLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Assets/TextureClasses.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

namespace
{
// FreeType's own rendering of a code, unhinted, as the reference for the engine's glyphs.
struct ReferenceGlyph
{
    // All measures are whole pixels. left and top place the bitmap against the pen: left is the
    // distance from the pen to the first column, and top is the height of the first row above the
    // baseline. pixels holds width * rows bytes with no padding between rows.
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<uint8_t> pixels;
};

// Opens a FreeType library and face of its own, so the reference owes nothing to the engine's font
// state. The checks are EXPECT because the ASSERT macros return without a value and would not
// compile in a function that returns a glyph.
ReferenceGlyph RenderWithFreeType(const char* fixture, unsigned code, int size)
{
    ReferenceGlyph glyph;
    FT_Library library;
    EXPECT_EQ(0, FT_Init_FreeType(&library));
    // FreeType reads from this buffer without copying it, so the vector has to live until the face
    // is closed.
    std::vector<char> bytes = ReadFontFixture(fixture);
    FT_Face face;
    EXPECT_EQ(0, FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                                    &face));
    // Sizes are given in 1/64 point, and at 72 dpi a point is one pixel: size 20 becomes 1280,
    // which is 20 pixels. The width of 0 means "same as the height".
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    EXPECT_EQ(0, FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING));
    EXPECT_EQ(0, FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL));
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // The advance is in 1/64 pixel too, and adding a half before floor rounds it to the nearest
    // whole pixel: 840 / 64 = 13.125 gives 13.
    glyph.advance = std::floor(float(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f);
    // Rows are pitch bytes apart, which can be more than width, so the copy goes row by row. It
    // must be done before the face is closed, because the bitmap belongs to the face's glyph slot.
    for (int r = 0; r < glyph.rows; ++r)
        for (int c = 0; c < glyph.width; ++c)
            glyph.pixels.push_back(bitmap.buffer[r * bitmap.pitch + c]);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyph;
}

class DynamicFontTest : public TextTest
{
protected:
    // Drops the row padding in the same way as the reference, so that the two vectors can be
    // compared directly.
    static std::vector<uint8_t> Pixels(const RenderedGlyph& glyph)
    {
        std::vector<uint8_t> pixels;
        for (int r = 0; r < glyph.rows; ++r)
            for (int c = 0; c < glyph.width; ++c)
                pixels.push_back(glyph.pixels[r * glyph.pitch + c]);
        return pixels;
    }
    // A dynamic font of size 16 with a texture and no font data of its own, not awakened yet.
    Font& NewEmptyDynamicFont()
    {
        Texture2D& texture = Track(CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad));
        Font& font =
            Track(static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        font.Reset();
        // The case-conversion setting also carries the mark of a dynamic font, so there is no
        // separate flag to set.
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(16);
        font.SetTexture(PPtr<Texture>(&texture));
        return font;
    }
    // The packed record of a code at the font's size.
    static const CharacterInfo* RecordOf(Font& font, unsigned code)
    {
        // Records store the code minus the start offset, so the offset is added back: with offset
        // 32, 'a' (97) is stored as 65. Only the code is compared, not size or style, so the first
        // match wins; the callers pack each code once. The pointer leads into the font's own list,
        // so read it before that list changes.
        for (const CharacterInfo& record : font.GetCharacterRects())
            if (unsigned(record.index + font.GetAsciiStartOffset()) == code)
                return &record;
        return nullptr;
    }
};
} // namespace

TEST_F(DynamicFontTest, GlyphsEqualFreeTypesOwnRendering)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 20);
    // The three codes differ in shape: 'A' stands on the baseline, 'g' reaches below it, and '@'
    // is wide with fine inner detail.
    for (unsigned code : {unsigned('A'), unsigned('g'), unsigned('@')})
    {
        SCOPED_TRACE(code);
        const ReferenceGlyph reference = RenderWithFreeType("LiberationSans-Regular.ttf", code, 20);
        RenderedGlyph glyph;
        // Size 0 asks for the font's own size, here 20, and style 0 for the plain face.
        ASSERT_TRUE(DynamicFontData::RenderGlyph(font, code, 0, 0, glyph));
        EXPECT_EQ(reference.width, glyph.width);
        EXPECT_EQ(reference.rows, glyph.rows);
        EXPECT_EQ(reference.pixels, Pixels(glyph));
        EXPECT_FLOAT_EQ(float(reference.left), glyph.quad.x);
        // The quad is measured from the ascent line, not from the baseline: a top of 15 with an
        // ascent of 18 gives y = -3.
        EXPECT_FLOAT_EQ(float(reference.top) - font.GetAscent(), glyph.quad.y);
        // The height is negative because y points up and the quad runs from its top edge
        // downwards.
        EXPECT_FLOAT_EQ(-float(reference.rows), glyph.quad.height);
        EXPECT_FLOAT_EQ(reference.advance, glyph.advance);
    }
}

TEST_F(DynamicFontTest, SyntheticBoldStretchesOnlyFacesThatAreNotBold)
{
    // DejaVu Sans has no bold face among the system fonts (the fixtures): bold is synthetic. The
    // bold Liberation face is bold itself.
    Font& regular = NewDynamicFont("DejaVuSans.ttf", 40);
    Font& bold = NewDynamicFont("LiberationSans-Bold.ttf", 40);
    RenderedGlyph plain, stretched, boldPlain, boldAsked;
    ASSERT_TRUE(DynamicFontData::RenderGlyph(regular, 'M', 0, 0, plain));
    ASSERT_TRUE(DynamicFontData::RenderGlyph(regular, 'M', 0, kFontStyleBold, stretched));
    // The stretch widens the bitmap; the advance is the face's own metric.
    EXPECT_NEAR(float(plain.width) * 1.25f, float(stretched.width), 2.0f);
    // Text set in synthetic bold therefore takes the same room on the line as plain text.
    EXPECT_EQ(plain.advance, stretched.advance);
    ASSERT_TRUE(DynamicFontData::RenderGlyph(bold, 'M', 0, 0, boldPlain));
    // Asking a bold face for bold must change nothing; a stretch here would embolden the glyph
    // twice.
    ASSERT_TRUE(DynamicFontData::RenderGlyph(bold, 'M', 0, kFontStyleBold, boldAsked));
    EXPECT_EQ(boldPlain.advance, boldAsked.advance);
    EXPECT_EQ(boldPlain.width, boldAsked.width);
    RenderedGlyph italic;
    ASSERT_TRUE(DynamicFontData::RenderGlyph(regular, 'M', 0, kFontStyleItalic, italic));
    EXPECT_GT(italic.width, plain.width);  // sheared
    // A bold request of a family whose bold face is installed takes that face, unstretched.
    Font& liberation = NewDynamicFont("LiberationSans-Regular.ttf", 40);
    RenderedGlyph installedBold;
    ASSERT_TRUE(DynamicFontData::RenderGlyph(liberation, 'M', 0, kFontStyleBold, installedBold));
    // The width matches that of the bold file itself, so the glyph came from the installed face
    // and not from a stretched regular one.
    EXPECT_EQ(boldPlain.width, installedBold.width);
}

TEST_F(DynamicFontTest, MonochromeModeGivesOnlyBlackAndWhite)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 24);
    // Mode 2 is the one that renders without grey levels.
    font.SetFontRenderingMode(2);
    RenderedGlyph glyph;
    ASSERT_TRUE(DynamicFontData::RenderGlyph(font, 'R', 0, 0, glyph));
    std::set<uint8_t> values;
    for (uint8_t v : Pixels(glyph))
        values.insert(v);
    // Comparing the whole set asks for both values to occur, so an empty or a completely filled
    // bitmap would fail as well as one with grey edges.
    EXPECT_EQ(std::set<uint8_t>({0, 255}), values);
}

TEST_F(DynamicFontTest, UnknownRenderingModeRendersUnhintedWithAnError)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 20);
    font.SetFontRenderingMode(7);
    RenderedGlyph glyph;
    // The capture starts after the font is set up, so the single error it expects has to come from
    // the rendering call.
    LogCapture log;
    ASSERT_TRUE(DynamicFontData::RenderGlyph(font, 'A', 0, 0, glyph));
    EXPECT_TRUE(log.ExactlyOneError("Unknown font rendering mode."));
    // An unknown mode still gives a usable glyph: its pixels equal FreeType's unhinted ones.
    EXPECT_EQ(RenderWithFreeType("LiberationSans-Regular.ttf", 'A', 20).pixels, Pixels(glyph));
}

TEST_F(DynamicFontTest, SpaceHasAnAdvanceAndNoPixels)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 20);
    RenderedGlyph glyph;
    // A glyph without a bitmap still counts as rendered. Callers have to look at pixels before
    // they copy anything, since a true result does not promise a bitmap.
    ASSERT_TRUE(DynamicFontData::RenderGlyph(font, ' ', 0, 0, glyph));
    EXPECT_EQ(nullptr, glyph.pixels);
    EXPECT_GT(glyph.advance, 0.0f);
}

TEST_F(DynamicFontTest, FontBytesFreeTypeRefusesAreLoggedAndSkipped)
{
    // The capture has to exist before the font awakes, because both messages are logged during
    // AwakeFromLoad.
    LogCapture log;
    Font& font = NewEmptyDynamicFont();
    // 300 bytes of 'x' match no font format, so FreeType refuses to open them.
    font.GetFontData().assign(300, 'x');
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "Failed to load font from memory"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "Font does not contain font names!"));
    EXPECT_EQ(0u, font.GetFaces().Count());
    // With neither a usable face nor a name given, the name list falls back to this single entry.
    EXPECT_EQ(std::vector<std::string>({"Arial"}), font.GetFontNames());
    // No face of its own: the system folder (the fixtures) has no "Arial", so glyphs come out blank.
    const UTF16String text("ab");
    // A code that no face can supply is not a packing failure, so the request still succeeds.
    EXPECT_TRUE(font.RequestCharactersInTexture(text.text, text.length));
}

TEST_F(DynamicFontTest, LoadingPutsTheFamilyFirstOnce)
{
    Font& font = NewDynamicFont("LiberationSans-Bold.ttf");
    // The family name read from the file goes in front of the name the font already had, so the
    // file's own face is tried first.
    EXPECT_EQ(std::vector<std::string>({"Liberation Sans", "Fixture Font"}), font.GetFontNames());
    // A bold face is also registered as the family's regular style.
    EXPECT_TRUE(font.GetFaces().Has(FontRef("Liberation Sans", kFontStyleBold)));
    EXPECT_TRUE(font.GetFaces().Has(FontRef("Liberation Sans", 0)));
    // Awaking again must find the family already listed; otherwise the list would grow with each
    // reload.
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(2u, font.GetFontNames().size());
}

TEST_F(DynamicFontTest, NamesFindSystemFacesWithBoldShortened)
{
    // The fixture folder is the system folder: Liberation Sans regular and bold, DejaVu Sans.
    EXPECT_EQ(FontFixturePath("LiberationSans-Bold.ttf"), LookupSystemFont("Liberation Sans", kFontStyleBold).first);
    EXPECT_EQ(FontFixturePath("DejaVuSans.ttf"), LookupSystemFont("DejaVu Sans", 0).first);
    Font& font = NewEmptyDynamicFont();
    // The font has no bytes of its own, so these names are its only way to a face.
    font.GetFontNamesForWriting() = {"Liberation Sans Bold", "DejaVu Sans"};
    font.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The style asked for is 0. The bold face comes from the word "Bold" in the first name, while
    // the family that is found is plain "Liberation Sans".
    FontFace latin = FindFaceForCharacter(font, 'A', 0);
    ASSERT_NE(nullptr, latin);
    EXPECT_STREQ("Liberation Sans", latin->family_name);
    EXPECT_NE(0, int(latin->style_flags & FT_STYLE_FLAG_BOLD));
    // A code only DejaVu has (a chess king) comes from the second name, per code.
    FontFace arrows = FindFaceForCharacter(font, 0x2654, 0);
    ASSERT_NE(nullptr, arrows);
    EXPECT_STREQ("DejaVu Sans", arrows->family_name);
}

TEST_F(DynamicFontTest, SixteenPixelFontOnTheFirstTextureUsesBlocksOf128)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 16);
    EXPECT_EQ(256u, font.GetTexWidth());
    EXPECT_EQ(256u, font.GetTexHeight());
    // A texture of 256 by 256 has room for two such blocks on each side, and packing begins in
    // block 0.
    EXPECT_EQ(128u, font.GetBlockSize());
    EXPECT_EQ(0u, font.GetBlockIndex());
}

TEST_F(DynamicFontTest, WideGlyphIsStoredRotated)
{
    // The last two arguments are padding and spacing. Padding is 0 here, so the quad and the
    // texture rectangle match the bitmap exactly.
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 40, 0, 1);
    const ReferenceGlyph reference = RenderWithFreeType("LiberationSans-Regular.ttf", '-', 40);
    // Rotation is for glyphs wider than they are tall; if the fixture's hyphen were not, the test
    // would prove nothing.
    ASSERT_GT(reference.width, reference.rows);
    const UTF16String text("-");
    ASSERT_TRUE(font.RequestCharactersInTexture(text.text, text.length));
    const CharacterInfo* record = RecordOf(font, '-');
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->flipped);
    const float texSize = float(font.GetTexWidth());
    // The sides change places: a glyph 10 wide and 4 high in a 256 texture gets a uv width of 4 /
    // 256 and a uv height of -10 / 256.
    EXPECT_FLOAT_EQ(float(reference.rows) / texSize, record->uv.width);
    EXPECT_FLOAT_EQ(-float(reference.width) / texSize, record->uv.height);
    // Rounding guards against a product that lands just below the whole texel. The uv height is
    // negative, so adding it to y gives the lower edge, which is the first stored row.
    const int tx = int(std::lround(record->uv.x * texSize));
    const int ty = int(std::lround((record->uv.y + record->uv.height) * texSize));
    const TextureID id = TextureOf(font).GetTextureID();
    // Row r, column c of the stored cell is source row H - 1 - c, column W - 1 - r.
    for (int r = 0; r < reference.width; ++r)
        for (int c = 0; c < reference.rows; ++c)
            ASSERT_EQ(reference.pixels[size_t(reference.rows - 1 - c) * size_t(reference.width) + size_t(reference.width - 1 - r)],
                      m_Device->Pixel(id, tx + c, ty + r));
}

TEST_F(DynamicFontTest, PaddingAndSpacingGrowTheCellAndTheQuad)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 20, 1, 1);
    const ReferenceGlyph reference = RenderWithFreeType("LiberationSans-Regular.ttf", 'l', 20);
    // The glyph must not be wider than tall, or it would be stored rotated and the widths and
    // heights below would be swapped.
    ASSERT_LE(reference.width, reference.rows);
    const UTF16String text("l");
    ASSERT_TRUE(font.RequestCharactersInTexture(text.text, text.length));
    ASSERT_EQ(1u, font.GetPackedRects().size());
    const Font::IntRect cell = font.GetPackedRects()[0];
    // Three extra texels: one of padding on each side and one of spacing towards the next cell.
    EXPECT_EQ(reference.width + 3, cell.width);
    EXPECT_EQ(reference.rows + 3, cell.height);
    const CharacterInfo* record = RecordOf(font, 'l');
    ASSERT_NE(nullptr, record);
    // The quad takes in the padding but not the spacing, so it starts one pixel further left and
    // is two wider, not three.
    EXPECT_FLOAT_EQ(float(reference.left - 1), record->vert.x);
    EXPECT_FLOAT_EQ(float(reference.width + 2), record->vert.width);
    EXPECT_FLOAT_EQ(-float(reference.rows + 2), record->vert.height);
    EXPECT_FLOAT_EQ(float(reference.width + 2) / 256.0f, record->uv.width);
    // Pixels start one in from the cell's corner (the first cell sits at the block's origin).
    const Texture2D& texture = TextureOf(font);
    const PixelKeepingGfxDevice::SubUpload& upload = m_Device->subUploads.back();
    EXPECT_EQ(texture.GetTextureID(), upload.texture);
    EXPECT_EQ(cell.x + 1, upload.x);
    EXPECT_EQ(cell.y + 1, upload.y);
    // Only the bitmap itself is uploaded; the padding around it is not part of the upload.
    EXPECT_EQ(reference.width, upload.width);
}

TEST_F(DynamicFontTest, OverflowResetsRepacksAndGrowsTheTexture)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 100);
    const UTF16String first("ABCDEFGH");
    ASSERT_TRUE(font.RequestCharactersInTexture(first.text, first.length));
    // The first text must fit without growth, so that what follows is caused by the second one.
    EXPECT_EQ(256u, font.GetTexWidth());
    EXPECT_EQ(256u, font.GetTexHeight());
    // A second text of the same frame needs more than the texture holds: it is cleared, refilled
    // with this frame's glyphs and grown one side at a time.
    const UTF16String second("IJKLMNOPQRSTUVWXYZ");
    ASSERT_TRUE(font.RequestCharactersInTexture(second.text, second.length));
    const std::pair<unsigned, unsigned> size(font.GetTexWidth(), font.GetTexHeight());
    // Growth doubles the height first and then the width, so the sizes passed through are 256x512
    // and 512x512. Which of them is enough depends on how tightly the glyphs pack.
    EXPECT_TRUE(size == std::make_pair(512u, 512u) || size == std::make_pair(256u, 512u)) << size.first << "x" << size.second;
    // A to H are checked as well: clearing the texture must not lose glyphs the first text asked
    // for in the same frame.
    for (char c = 'A'; c <= 'Z'; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_TRUE(font.HasCharacterInTexture(unsigned(c), 0, 0));
    }
    // The font keeps its own copy of the size, and it has to agree with the real texture because
    // uv values are derived from it.
    EXPECT_EQ(int(size.first), TextureOf(font).GetImageWidth());
    EXPECT_EQ(int(size.second), TextureOf(font).GetImageHeight());
}

TEST_F(DynamicFontTest, GrowingDoublesTheSmallerSideHeightFirst)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 16);
    // With equal sides the height doubles; otherwise the width, then the smaller side, catches up.
    // The start is 256x256.
    const std::pair<unsigned, unsigned> expected[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& size : expected)
    {
        font.GrowTexture(16);
        EXPECT_EQ(size.first, font.GetTexWidth());
        EXPECT_EQ(size.second, font.GetTexHeight());
    }
}

TEST_F(DynamicFontTest, GlyphsBeyondTheDeviceLimitFailWithTheError)
{
    // The limit equals the starting size, so the first step of growth, to 256x512, is already
    // ruled out.
    GetGraphicsCaps().maxTextureSize = 256;
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 90);
    const UTF16String text("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    LogCapture log;
    EXPECT_FALSE(font.RequestCharactersInTexture(text.text, text.length));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "Failed to generate dynamic font texture, because all the needed "
                                                   "characters do not fit onto a single texture. Try using less text or "
                                                   "a smaller font size."));
    // The failed request leaves the texture at its old size, within the device limit.
    EXPECT_EQ(256u, font.GetTexWidth());
    EXPECT_EQ(256u, font.GetTexHeight());
}

TEST_F(DynamicFontTest, ControlCharactersAreNeverPacked)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 16);
    // The first three codes lie below 32 and are skipped without making the request fail, so 'a'
    // is left as the only record.
    const uint16_t text[] = {9, 10, 31, 'a'};
    ASSERT_TRUE(font.RequestCharactersInTexture(text, 4));
    EXPECT_EQ(1u, font.GetCharacterRects().size());
}

TEST_F(DynamicFontTest, DeviceRecreationRebuildsTheTextureAndFlushesTheCache)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 16);
    // Building a layout packs the glyphs it needs and puts the result in the generator's cache, so
    // one call fills both things the reset must clear.
    TextMeshGenerator::Get(Utf16("Hello"), &font, 0, 0, 0, 4, 1, false, false);
    EXPECT_EQ(5u - 1u, font.GetCharacterRects().size());  // "l" twice
    EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize());
    const size_t uploadsBefore = m_Device->uploads.size();
    // The device-reset slot as the program's wiring fills it: textures first, then the fonts.
    ScopedSlot reload(&GetReloadTexturesFunction, &SetReloadTexturesFunction, +[] {
        TextureClasses::ReloadAfterDeviceReset();
        Font::RebuildDynamicFontsAfterDeviceReset();
    });
    ReloadTexturesAfterDeviceReset();
    // A cached layout holds texture coordinates from the old packing, which mean nothing once the
    // records are dropped.
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());
    EXPECT_TRUE(font.GetCharacterRects().empty());
    EXPECT_GT(m_Device->uploads.size(), uploadsBefore);  // the device texture is made again
    // The next layout packs its glyphs afresh.
    TextMeshGenerator::Get(Utf16("Hello"), &font, 0, 0, 0, 4, 1, false, false);
    EXPECT_EQ(4u, font.GetCharacterRects().size());
}

// The text layout: slots and quads, line feeds, alignment, wrapping, tabs, kerning, markup, the
// cache and its collection, cursor positions and hit tests. A static font of 8 x 10 cells makes
// every position easy to compute by hand.
#include "Tests/Text/TextTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Serialize/PreloadLevelOperation.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/ScopedSlot.h"

namespace
{
class TextLayoutTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // Cells 8 wide and 10 high, line spacing 10; the space advances 4.
        m_Font = &NewStaticFont("abcdefghijklmnopqrstuvwxyzAV.");
        std::vector<CharacterInfo> records = m_Font->GetCharacterRects();
        CharacterInfo space;
        space.index = ' ';
        space.width = 4;
        records.push_back(space);
        m_Font->SetCharacterRects(records);
    }
    TextMeshGenerator& Layout(const char* text, int alignment = 0, float wrapWidth = 0, float tabSize = 4,
                              bool richText = false, int anchor = 0)
    {
        return TextMeshGenerator::Get(Utf16(text), m_Font, anchor, alignment, wrapWidth, tabSize, 1.0f, richText, false);
    }
    static std::vector<Vector3f> Positions(const TextMeshGenerator& record)
    {
        std::vector<Vector3f> positions(record.GetMesh()->GetVertexCount());
        record.GetMesh()->GetVertices(positions.data());
        return positions;
    }
    // The left x and top y of the glyph quad of slot i.
    static Vector2f QuadTopLeft(const TextMeshGenerator& record, int slot)
    {
        const std::vector<Vector3f> p = Positions(record);
        return Vector2f(p[size_t(4 * slot)].x, p[size_t(4 * slot)].y);
    }
    Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextLayoutTest, EmptyTextIsOneLineHighWithFourVertices)
{
    TextMeshGenerator& record = Layout("");
    EXPECT_EQ(4u, record.GetMesh()->GetVertexCount());
    EXPECT_TRUE(record.GetMesh()->GetIndexBuffer().empty());
    EXPECT_FLOAT_EQ(10.0f, record.GetRect().height);
    EXPECT_FLOAT_EQ(0.0f, record.GetRect().width);
}

TEST_F(TextLayoutTest, GlyphQuadsUseTheirCellsAndTwoTrianglesEach)
{
    TextMeshGenerator& record = Layout("ab");
    const std::vector<Vector3f> p = Positions(record);
    ASSERT_EQ(12u, p.size());
    // Slot 1 ('b'): top left, top right, bottom right, bottom left; y grows downward.
    EXPECT_FLOAT_EQ(8.0f, p[4].x);
    EXPECT_FLOAT_EQ(0.0f, p[4].y);
    EXPECT_FLOAT_EQ(16.0f, p[5].x);
    EXPECT_FLOAT_EQ(16.0f, p[6].x);
    EXPECT_FLOAT_EQ(10.0f, p[6].y);
    EXPECT_FLOAT_EQ(8.0f, p[7].x);
    std::vector<uint32_t> triangles;
    record.GetMesh()->GetSubMeshTriangles(triangles, 0);
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}), triangles);
    std::vector<Vector2f> uv(12);
    record.GetMesh()->GetUV(0, uv.data());
    const float cell = 1.0f / 29.0f;
    EXPECT_FLOAT_EQ(cell, uv[4].x);      // 'b' is the second cell
    EXPECT_FLOAT_EQ(1.0f, uv[4].y);      // its top left takes the top of the cell
    EXPECT_FLOAT_EQ(0.0f, uv[7].y);
    EXPECT_FLOAT_EQ(16.0f, record.GetRect().width);
}

TEST_F(TextLayoutTest, CentredLinesAreCentredOnZero)
{
    TextMeshGenerator& record = Layout("abcd\nab", 1);
    EXPECT_FLOAT_EQ(-16.0f, QuadTopLeft(record, 0).x);  // 32 wide
    EXPECT_FLOAT_EQ(-8.0f, QuadTopLeft(record, 5).x);   // 16 wide, one line lower
    EXPECT_FLOAT_EQ(10.0f, QuadTopLeft(record, 5).y);
    EXPECT_FLOAT_EQ(-16.0f, record.GetRect().x);
    EXPECT_FLOAT_EQ(32.0f, record.GetRect().width);
    EXPECT_FLOAT_EQ(20.0f, record.GetRect().height);
}

TEST_F(TextLayoutTest, RightAlignedLinesEndAtZero)
{
    TextMeshGenerator& record = Layout("abc", 2);
    EXPECT_FLOAT_EQ(-24.0f, QuadTopLeft(record, 0).x);
    EXPECT_FLOAT_EQ(-24.0f, record.GetRect().x);
}

TEST_F(TextLayoutTest, WrapBreaksAtTheSpaceAndAlignsWithoutIt)
{
    // "ab cd" with room for 30: "cd" would reach 36, so it moves to x = 0 of the next line.
    TextMeshGenerator& record = Layout("ab cd", 1, 30.0f);
    EXPECT_FLOAT_EQ(-8.0f, QuadTopLeft(record, 0).x);   // "ab" is 16 wide, the space not counted
    EXPECT_FLOAT_EQ(-8.0f, QuadTopLeft(record, 3).x);   // "cd" centred on its own line
    EXPECT_FLOAT_EQ(10.0f, QuadTopLeft(record, 3).y);
    EXPECT_FLOAT_EQ(20.0f, record.GetRect().height);
}

TEST_F(TextLayoutTest, LongWordBreaksBeforeTheGlyphThatPassesTheWidth)
{
    TextMeshGenerator& record = Layout("abcdefg", 0, 20.0f);
    const float expected[][2] = {{0, 0}, {8, 0}, {0, 10}, {8, 10}, {0, 20}, {8, 20}, {0, 30}};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(expected[i][0], QuadTopLeft(record, i).x);
        EXPECT_FLOAT_EQ(expected[i][1], QuadTopLeft(record, i).y);
    }
}

TEST_F(TextLayoutTest, TabsMoveToTheNextStop)
{
    const struct
    {
        const char* text;
        int slot;
        float x;
    } cases[] = {
        {"\ta", 1, 12.0f},    // from 0 the next stop of 12 is 12
        {"a\tb", 2, 12.0f},   // from 8
        {"ab\tc", 3, 24.0f},  // 16 -> 24
        {"ab \tc", 4, 24.0f}, // 20 -> 24
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(c.x, QuadTopLeft(Layout(c.text, 0, 0, 12.0f), c.slot).x);
    }
    // On a stop exactly: to the next one.
    EXPECT_FLOAT_EQ(16.0f, QuadTopLeft(Layout("a\tb", 0, 0, 8.0f), 2).x);
}

TEST_F(TextLayoutTest, TabPassingTheWrapWidthStartsALineAtOneTabSize)
{
    TextMeshGenerator& record = Layout("abc\td", 0, 30.0f, 12.0f);
    EXPECT_FLOAT_EQ(12.0f, QuadTopLeft(record, 4).x);
    EXPECT_FLOAT_EQ(10.0f, QuadTopLeft(record, 4).y);
}

TEST_F(TextLayoutTest, TabSizeOfZeroOrLessGivesNoTabStops)
{
    for (float tabSize : {0.0f, -4.0f})
    {
        SCOPED_TRACE(tabSize);
        TextMeshGenerator& record = Layout("a\tb", 0, 0, tabSize);
        EXPECT_FLOAT_EQ(8.0f, QuadTopLeft(record, 2).x);
        EXPECT_TRUE(std::isfinite(record.GetRect().width));
        EXPECT_FLOAT_EQ(16.0f, record.GetRect().width);
    }
}

TEST_F(TextLayoutTest, KerningPairsMatchWholeCodes)
{
    m_Font->GetKerningValuesForWriting()[std::make_pair(uint16_t('A'), uint16_t('V'))] = -2.0f;
    // A pair of codes whose low bytes are 'A' and 'V' must not kern "AV".
    m_Font->GetKerningValuesForWriting()[std::make_pair(uint16_t(0x141), uint16_t(0x156))] = -5.0f;
    EXPECT_FLOAT_EQ(6.0f, QuadTopLeft(Layout("AV"), 1).x);
    EXPECT_FLOAT_EQ(8.0f, QuadTopLeft(Layout("VA"), 1).x);
}

TEST_F(TextLayoutTest, MarkupColoursAndMaterialsGoToTheirSubmeshes)
{
    TextMeshGenerator& record = Layout("a<color=#ff0000>b</color><material=2>c</material>", 0, 0, 4, true);
    Mesh& mesh = *record.GetMesh();
    ASSERT_EQ(3u, mesh.GetSubMeshCount());
    std::vector<uint32_t> triangles;
    mesh.GetSubMeshTriangles(triangles, 2);
    ASSERT_EQ(6u, triangles.size());
    const int slotOfC = int(std::string("a<color=#ff0000>b</color><material=2>").size());
    EXPECT_EQ(uint32_t(4 * slotOfC), triangles[2]);
    std::vector<ColorRGBA32> colors(mesh.GetVertexCount());
    mesh.GetColors32(colors.data());
    const int slotOfB = 16;
    EXPECT_EQ(255, colors[size_t(4 * slotOfB)].r);
    EXPECT_EQ(0, colors[size_t(4 * slotOfB)].g);
    EXPECT_EQ(255, colors[0].g);  // 'a' stays white
    // Tag characters draw nothing: "c" follows "b" directly.
    EXPECT_FLOAT_EQ(16.0f, QuadTopLeft(record, slotOfC).x);
}

TEST_F(TextLayoutTest, MaterialsBeyondEightWarnAndUseTheFirst)
{
    LogCapture log;
    TextMeshGenerator& record = Layout("<material=9>a</material>", 0, 0, 4, true);
    EXPECT_EQ(1u, log.CountMatching(kLogTypeWarning, "Only 8 materials are allowed per TextMesh."));
    EXPECT_EQ(1u, record.GetMesh()->GetSubMeshCount());
}

TEST_F(TextLayoutTest, ALevelThatReplacesTheSceneEmptiesTheCacheAfterFreeingUnusedAssets)
{
    AdvanceFrames(10);
    TextMeshGenerator& before = Layout("abc");
    EXPECT_EQ(&before, &Layout("abc"));
    ASSERT_EQ(1u, TextMeshGenerator::GetCacheSize());
    // Nothing of a scene refers to the fixture's font, so the unused-asset sweep under test would
    // free it: it stands for a font the next scene still uses.
    m_Font->SetHideFlags(kDontSave);
    const int fontID = m_Font->GetInstanceID();
    // The level load's flush of the glyph cache, as the program's wiring installs it.
    ScopedSlot flush(&GetFlushTextCacheFunction, &SetFlushTextCacheFunction, &TextMeshGenerator::Flush);
    CleanupAfterLevelLoad();  // the tail of every non-additive load
    ASSERT_NE(nullptr, FindObjectInIDMap(fontID));
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());
    EXPECT_EQ(3u * 4u + 4u, Layout("abc").GetMesh()->GetVertexCount());  // generated again
}

TEST_F(TextLayoutTest, DestroyingAFontDropsTheCacheRecordsLaidOutWithIt)
{
    Font& other = NewStaticFont("abc");
    auto layOutWithOther = [&] {
        return &TextMeshGenerator::Get(Utf16("abc"), &other, 0, 0, 0, 4, 1.0f, false, false);
    };
    TextMeshGenerator* kept = layOutWithOther();
    const int keptMesh = kept->GetMesh()->GetInstanceID();
    const int droppedMeshes[] = {Layout("abc").GetMesh()->GetInstanceID(), Layout("ab", 1).GetMesh()->GetInstanceID()};
    ASSERT_EQ(3u, TextMeshGenerator::GetCacheSize());

    DestroySingleObject(m_Font);
    m_Font = nullptr;
    EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize());
    for (int mesh : droppedMeshes)
        EXPECT_EQ(nullptr, FindObjectInIDMap(mesh));  // each record's mesh went with it
    // The other font's record is still found.
    EXPECT_EQ(kept, layOutWithOther());
    EXPECT_EQ(keptMesh, kept->GetMesh()->GetInstanceID());
    EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize());
}

TEST_F(TextLayoutTest, SameSettingsInOneFrameHitTheCacheAndIdleRecordsGoAfterSixFrames)
{
    AdvanceFrames(10);  // a record made at frame 0 counts as used then
    TextMeshGenerator& first = Layout("abc");
    EXPECT_EQ(&first, &Layout("abc"));
    EXPECT_NE(&first, &Layout("abc", 1));
    EXPECT_EQ(2u, TextMeshGenerator::GetCacheSize());
    AdvanceFrames(1);
    EXPECT_EQ(&first, &Layout("abc"));  // stamped with this frame
    AdvanceFrames(6);
    EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize());  // the other, never used again, went
    AdvanceFrames(1);
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());
    EXPECT_EQ(3u * 4u + 4u, Layout("abc").GetMesh()->GetVertexCount());  // generated again
}

// Many records, some differing only in anchor or in a setting that compares equal with another
// bit pattern: hits, collection and the record anchor 9 takes must follow creation order and
// the six-frame rule exactly, whatever the lookup does underneath. Records are told apart by
// their mesh's instance ID, which is never handed out twice (an address can be).
TEST_F(TextLayoutTest, ManyRecordsAreCollectedAndFoundAsTheCreationOrderWalkWould)
{
    AdvanceFrames(10);
    auto id = [](const TextMeshGenerator& record) { return record.GetMesh()->GetInstanceID(); };
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(std::string("t") + char('a' + i % 26) + char('a' + (i / 26) % 26));
    std::vector<int> records;
    for (const std::string& text : texts)
        records.push_back(id(Layout(text.c_str())));
    // Same text, other anchors: anchor 9 takes the first made of them.
    const int lowerRight = id(Layout("ta", 2, 0, 4, false, 8));
    const int middle = id(Layout("ta", 1, 0, 4, false, 4));
    ASSERT_NE(lowerRight, middle);
    EXPECT_EQ(lowerRight, id(Layout("ta", 0, 0, 4, false, 9)));
    // A tab size of -0 equals 0: the same record as for 0.
    const int zeroTab = id(TextMeshGenerator::Get(Utf16("tab"), m_Font, 0, 0, 0, 0.0f, 1.0f, false, false));
    EXPECT_EQ(zeroTab, id(TextMeshGenerator::Get(Utf16("tab"), m_Font, 0, 0, 0, -0.0f, 1.0f, false, false)));
    ASSERT_EQ(texts.size() + 3, TextMeshGenerator::GetCacheSize());
    // Hits stamp the frame (a record just made counts as used at frame 0).
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(records[i], id(Layout(texts[i].c_str()))) << texts[i];
    EXPECT_EQ(middle, id(Layout("ta", 1, 0, 4, false, 4)));

    // Keep every third text and the middle-anchored "ta" in use; the rest idles out.
    for (int frame = 0; frame < 7; ++frame)
    {
        AdvanceFrames(1);
        for (size_t i = 0; i < texts.size(); i += 3)
            Layout(texts[i].c_str());
        Layout("ta", 1, 0, 4, false, 4);
    }
    EXPECT_EQ(texts.size() / 3 + 1, TextMeshGenerator::GetCacheSize());
    for (size_t i = 0; i < texts.size(); i += 3)
        EXPECT_EQ(records[i], id(Layout(texts[i].c_str()))) << texts[i];
    // The first made went: anchor 9 now takes the one left.
    EXPECT_EQ(middle, id(Layout("ta", 0, 0, 4, false, 9)));
    const size_t kept = TextMeshGenerator::GetCacheSize();
    EXPECT_NE(records[1], id(Layout(texts[1].c_str())));  // made anew
    EXPECT_EQ(kept + 1, TextMeshGenerator::GetCacheSize());
    AdvanceFrames(8);
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());
}

// A process that ends without the engine's shutdown (a test host, a tool) still holds records:
// they are freed as the cache goes at exit, without reaching for the engine their meshes belong to.
// The exit is clean, and a leak-checking build finds nothing of the cache left.
TEST_F(TextLayoutTest, RecordsStillCachedAtExitAreFreedAndTheExitIsClean)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (const char* text : {"left", "at", "exit"})
                Layout(text);
            Layout("wrapped at the exit", 1, 40.0f);
            if (TextMeshGenerator::GetCacheSize() != 4)
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TextLayoutTest, AnchorNineMatchesAnyAnchorAndAlignmentThreeFollowsItsColumn)
{
    TextMeshGenerator& upperRight = Layout("ab", 2, 0, 4, false, 2);
    EXPECT_EQ(&upperRight, &Layout("ab", 0, 0, 4, false, 9));
    TextMeshGenerator::Flush();
    // Anchor 9 has no column: alignment 3 counts it as the left column.
    TextMeshGenerator& any = Layout("ab", 3, 0, 4, false, 9);
    EXPECT_EQ(0, any.GetAnchor());
    EXPECT_EQ(0, any.GetAlignment());
    EXPECT_EQ(2, Layout("ab", 3, 0, 4, false, 5).GetAlignment());
}

TEST_F(TextLayoutTest, StaticFontIgnoresSizeOverridesWithOneWarningPerNewRecord)
{
    TextMeshGenerator& plain = Layout("abc");
    LogCapture log;
    EXPECT_EQ(&plain, &TextMeshGenerator::Get(Utf16("abc"), m_Font, 0, 0, 0, 4, 1, false, false, 20, 0));
    EXPECT_TRUE(log.NothingLogged());
    TextMeshGenerator::Get(Utf16("new"), m_Font, 0, 0, 0, 4, 1, false, false, 20, 0);
    TextMeshGenerator::Get(Utf16("new"), m_Font, 0, 0, 0, 4, 1, false, false, 20, 0);
    EXPECT_EQ(1u, log.CountMatching(kLogTypeWarning, "Font size and style overrides are only supported for dynamic fonts."));
}

TEST_F(TextLayoutTest, LongTextsAreCutToFitSixteenBitIndices)
{
    const std::string text(20000, 'a');
    TextMeshGenerator& record = Layout(text.c_str());
    EXPECT_EQ(65532u, record.GetMesh()->GetVertexCount());
    EXPECT_EQ(16383u, record.GetCursorPositions().size());
    EXPECT_FLOAT_EQ(16382.0f * 8.0f, record.GetRect().width);
}

TEST_F(TextLayoutTest, CursorPositionsAndHitTests)
{
    TextMeshGenerator& record = Layout("ab\ncd");
    const Rectf area(100, 50, 200, 100);
    EXPECT_FLOAT_EQ(108.0f, record.GetCursorPosition(area, 1).x);
    EXPECT_FLOAT_EQ(60.0f, record.GetCursorPosition(area, 3).y);
    EXPECT_FLOAT_EQ(record.GetCursorPosition(area, 5).x, record.GetCursorPosition(area, 99).x);  // past the end
    EXPECT_FLOAT_EQ(100.0f, record.GetCursorPosition(area, -3).x);
    const struct
    {
        float x, y;
        int index;
    } cases[] = {
        {150, 0, 0},      // above the text
        {150, 500, 5},    // below it
        {107, 55, 1},     // nearer the cursor before 'b'
        {101, 55, 0},
        {50, 65, 3},      // left of the second line: its first slot
        {280, 65, 5},     // right of it: its last slot
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(c.index, record.GetCursorIndexAtPosition(area, Vector2f(c.x, c.y)));
    }
}

TEST_F(TextLayoutTest, RawOffsetPlacesTheBlockAtTheAnchor)
{
    const Rectf r(10, 20, 100, 50);
    const struct
    {
        int anchor;
        float x, y;
    } cases[] = {{0, 10, 20}, {1, 60, 20}, {2, 110, 20}, {4, 60, 40}, {8, 110, 60}, {12, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        TextMeshGenerator& record = Layout("ab", 0, 0, 4, false, c.anchor);
        const Vector2f offset = record.GetRawTextOffset(r);
        EXPECT_FLOAT_EQ(c.x, offset.x);
        EXPECT_FLOAT_EQ(c.y, offset.y);
    }
}

TEST_F(TextLayoutTest, DynamicFontPacksTheGlyphsItLaysOut)
{
    Font& font = NewDynamicFont("LiberationSans-Regular.ttf", 16);
    TextMeshGenerator& record = TextMeshGenerator::Get(Utf16("<b>Hi</b> there"), &font, 0, 0, 0, 4, 1, true, false);
    EXPECT_TRUE(font.HasCharacterInTexture('H', 0, kFontStyleBold));
    EXPECT_TRUE(font.HasCharacterInTexture('t', 0, 0));
    EXPECT_FALSE(font.HasCharacterInTexture('t', 0, kFontStyleBold));
    EXPECT_GT(record.GetRect().width, 30.0f);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), record.GetRect().height);
}

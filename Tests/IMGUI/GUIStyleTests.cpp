// Native GUI styles on a recording device: the state a control shows, where content goes, how it
// is measured with a font of 8 x 10 cells, the clip mask and its mapping, the selection and
// cursor rects, and the label, button and toggle state machines.
#include "Runtime/IMGUI/GUIClipMask.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Textures/Assets/BuiltinTextures.h"
#include "Tests/IMGUI/GUIElementTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Reads in binary so that line ends stay as they are on disk. A file that can't be opened gives an
// empty string and no error, so a wrong path can show only later, where the text is used.
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(MIREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Widens each char to one UTF-16 unit without decoding, which is right for the ASCII texts used
// here but not for multi-byte characters. The text must be null-terminated.
GUIContent Text(const char* text)
{
    GUIContent content;
    for (const char* c = text; *c; ++c)
        content.m_Text.push_back(char16_t(*c));
    return content;
}

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

// Puts the three shaders under their built-in ids, and resets what outlives a GUIState (clip mask
// resources, default font, hot control) both before and after each test, so that no test sees what
// another left there. Tests drive a pass with BeginPass and EndPass and read the result with
// DrawnQuads.
class GUIStyleTest : public GUIElementTest
{
protected:
    void SetUp() override
    {
        GUIElementTest::SetUp();
        ForgetGUIClipMaskResources();
        const char* shaders[] = {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader",
                                 "Internal-GUITextureBlit.shader"};
        for (const char* name : shaders)
        {
            const int id = BuiltinResourceID(Shader::GetClassIDStatic(), name);
            // Produced under the very id that the built-in lookup gives for the name, so the
            // object can be found under that id; SetText then fills it from the shader source.
            Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), id, kMemShader, kCreateObjectDefault));
            shader->SetText(ReadSource(std::string("Content/Shaders/") + name));
            m_Shaders.push_back(id);
        }
        InitializeBuiltinTextures();
        m_State.reset(new GUIState());
        GUIStyle::SetDefaultFont(nullptr);
        GetGUIControlRecord().hotControl = 0;
    }
    void TearDown() override
    {
        m_State.reset();
        for (int id : m_Shaders)
            if (Object* object = FindObjectInIDMap(id))
                DestroySingleObject(object);
        ForgetGUIClipMaskResources();
        GUIStyle::SetDefaultFont(nullptr);
        GetGUIControlRecord().hotControl = 0;
        GUIElementTest::TearDown();
    }

    // One pass of the event at the pointer, with the clip stack's top-level entry.
    void BeginPass(int type, float x = -100, float y = -100)
    {
        // A fresh event each pass, because a control may have turned the last one into kUsed. The
        // default pointer at (-100, -100) keeps hover out of tests that don't ask for it.
        InputEvent& event = m_State->GetCurrentEvent();
        event = InputEvent();
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        m_State->m_Clip.BeginOnGUI(event);
        // m_Script serves all passes of a test, so a control gets the same id at the press and at
        // the release.
        m_State->BeginOnGUI(m_Script);
    }
    void EndPass()
    {
        // Closes in the reverse order of BeginPass: first the script's pass, then the clip stack
        // that encloses it.
        m_State->EndOnGUI();
        m_State->m_Clip.EndOnGUI(m_State->GetCurrentEvent());
    }

    // The quads drawn since the last call, each as its snapped corners (x0, y0, x1, y1).
    std::vector<Rectf> DrawnQuads()
    {
        std::vector<Rectf> quads;
        for (size_t i = 0; i < m_Device->dynamicVBO.drawn.size(); ++i)
        {
            // Minimum and maximum over all vertices give the rect whatever their order; starting
            // from v[0] needs at least one vertex in each draw.
            const std::vector<QuadVertex> v = DrawnVertices(i);
            float x0 = v[0].x, y0 = v[0].y, x1 = v[0].x, y1 = v[0].y;
            for (const QuadVertex& q : v)
            {
                x0 = std::min(x0, q.x);
                x1 = std::max(x1, q.x);
                y0 = std::min(y0, q.y);
                y1 = std::max(y1, q.y);
            }
            // Stored as position and size, so the far corner is x + width, y + height.
            quads.push_back(Rectf(x0, y0, x1 - x0, y1 - y0));
        }
        m_Device->dynamicVBO.drawn.clear();
        return quads;
    }

    std::unique_ptr<GUIState> m_State;
    ObjectGUIState m_Script;
    std::vector<int> m_Shaders;
};
} // namespace

TEST_F(GUIStyleTest, StateChoiceFallsBackToNormalWhereAStateHasNoBackground)
{
    Texture2D& picture = NewTexture2D(4, 4);
    const int bg = picture.GetInstanceID();
    // Indices into m_States: four off states, then the same four for on, so ON is 4 and OF is 7.
    enum { N, H, A, F, ON, OH, OA, OF };
    struct Case
    {
        const char* what;
        // The states that get a picture. An on state without one falls back to on-normal and then
        // to normal, so with N, H and ON set a hovered on control shows ON and not H.
        std::vector<int> withBackground;
        bool hover, active, on, focus, enabled;
        int expected;
    } cases[] = {
        {"hover without background shows normal", {N}, true, false, false, false, true, N},
        {"hover with background", {N, H}, true, false, false, false, true, H},
        {"hover and active", {N, H, A}, true, true, false, false, true, A},
        {"active without hover is not active", {N, H, A}, false, true, false, false, true, N},
        {"focus shows focused", {N, H, F}, false, false, false, true, true, F},
        {"focus without focused falls back to hover", {N, H}, false, false, false, true, true, H},
        {"on shows on-normal", {N, ON}, false, false, true, false, true, ON},
        {"on-hover without background shows on-normal", {N, H, ON}, true, false, true, false, true, ON},
        {"on without on-normal shows normal", {N}, false, false, true, false, true, N},
        {"disabled on shows on-normal", {N, OH, ON}, true, false, true, false, false, ON},
        {"disabled on without on-normal shows normal", {N, OH}, true, false, true, false, false, N},
        {"disabled off ignores hover", {N, H}, true, false, false, false, false, N},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIStyle style;
        for (int i : c.withBackground)
            style.m_States[i].m_Background = bg;
        m_State->m_Enabled = c.enabled;
        const GUIStyleState& chosen = style.ChooseState(*m_State, c.hover, c.active, c.on, c.focus);
        // Addresses are compared, since the states given a background share one picture;
        // ChooseState returns a reference into the style itself.
        EXPECT_EQ(&style.m_States[c.expected], &chosen);
    }
}

TEST_F(GUIStyleTest, LayoutContentPlacesImageAndTextForEachImagePosition)
{
    const Rectf R(10, 20, 100, 50);
    struct Case
    {
        const char* what;
        Vector2f image, text;
        // Position 0 puts the image left of the text, 1 above it, 2 shows the image alone and 3
        // the text alone. For the alignment, 0 is upper left, 4 the middle and 8 lower right.
        int position, alignment;
        Vector2f offset;
        bool hasImage;
        Rectf imageRect;
        bool hasText;
        Rectf textRect;
    } cases[] = {
        // Total (40 + 30, 20): the text starts one pixel after the image and is centred on its height.
        {"image left", {40, 20}, {30, 10}, 0, 0, {0, 0}, true, {10, 20, 40, 20}, true, {51, 25, 30, 10}},
        {"image left, moved by the offset", {40, 20}, {30, 10}, 0, 0, {2, 3}, true, {12, 23, 40, 20}, true, {53, 28, 30, 10}},
        {"no image: text at the origin", {0, 0}, {30, 10}, 0, 0, {0, 0}, false, {}, true, {10, 20, 30, 10}},
        // Total (40, 30), both centred on the wider image.
        {"image above", {40, 20}, {30, 10}, 1, 0, {0, 0}, true, {10, 20, 40, 20}, true, {15, 40, 30, 10}},
        // 200 x 100 into 100 x 50: halved, keeping its aspect.
        {"large image only, scaled down", {200, 100}, {30, 10}, 2, 0, {0, 0}, true, {10, 20, 100, 50}, false, {}},
        {"small image only, never enlarged", {10, 5}, {0, 0}, 2, 4, {0, 0}, true, {55, 43, 10, 5}, false, {}},
        // Middle centre: floor(10 + 70 / 2 + 0.5), floor(20 + 40 / 2 + 0.5).
        {"text only, centred", {40, 20}, {30, 10}, 3, 4, {0, 0}, false, {}, true, {45, 40, 30, 10}},
        {"lower right", {0, 0}, {30, 10}, 3, 8, {0, 0}, false, {}, true, {80, 60, 30, 10}},
        {"an unknown alignment is upper left", {0, 0}, {30, 10}, 3, 42, {0, 0}, false, {}, true, {10, 20, 30, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Image left: the text goes to x = 10 + 40 + 1 = 51 and y = 20 + (20 - 10) / 2 = 25. Image
        // above: x = 10 + (40 - 30) / 2 = 15 and y = 20 + 20 = 40. The small centred image is
        // rounded as well: y = floor(20 + 45 / 2 + 0.5) = 43.
        const GUIContentPlacement p = LayoutGUIContent(R, c.image, c.text, c.position, c.alignment, c.offset);
        EXPECT_EQ(c.hasImage, p.hasImage);
        if (c.hasImage)
            ExpectRect(c.imageRect, p.imageRect);
        EXPECT_EQ(c.hasText, p.hasText);
        if (c.hasText)
            ExpectRect(c.textRect, p.textRect);
    }
}

TEST_F(GUIStyleTest, MeasuringCountsCellsLinesAndPadding)
{
    GUIStyle style;
    // Left, right, top, bottom: 1 + 2 = 3 is added to widths and 3 + 4 = 7 to heights.
    style.m_Padding = RectOffset{1, 2, 3, 4};
    // Three cells of 8 pixels on one 10-pixel line, plus the padding.
    Vector2f size = style.CalcSize(Text("abc"));
    EXPECT_FLOAT_EQ(24 + 3, size.x);
    EXPECT_FLOAT_EQ(10 + 7, size.y);
    // Nothing to show still measures one line high.
    size = style.CalcSize(GUIContent());
    EXPECT_FLOAT_EQ(0 + 3, size.x);
    EXPECT_FLOAT_EQ(10 + 7, size.y);
    // A fixed width alone still measures the height.
    style.m_FixedWidth = 50;
    size = style.CalcSize(Text("abc"));
    // The fixed width is the whole answer, padding included: 50, not 53.
    EXPECT_FLOAT_EQ(50, size.x);
    EXPECT_FLOAT_EQ(17, size.y);
    style.m_FixedHeight = 30;
    size = style.CalcSize(Text("abc"));
    EXPECT_FLOAT_EQ(50, size.x);
    EXPECT_FLOAT_EQ(30, size.y);
    // A fixed height is returned as it is, whatever the text and the padding would need.
    EXPECT_FLOAT_EQ(30, style.CalcHeight(Text("abc"), 10));
    style.m_FixedWidth = style.m_FixedHeight = 0;
    EXPECT_FLOAT_EQ(10 + 7, style.CalcHeight(Text("abc"), 200));
    EXPECT_FLOAT_EQ(10, style.GetLineHeight());
}

TEST_F(GUIStyleTest, AWrappedHeightWrapsInsideThePaddingOfTheGivenWidth)
{
    // "ab cd" is five 8-pixel cells: one line in 40 pixels, two in 39. The padding takes 3 of the
    // given width and adds 7 to the height; a 4 x 4 image on the left takes 4 more of the width.
    const int image = NewTexture2D(4, 4).GetInstanceID();
    struct Case
    {
        const char* what;
        const char* text;
        bool wordWrap;
        int imagePosition;
        bool withImage;
        // The width is the outer one handed to CalcHeight, the height the outer one expected back.
        // With 43 the text gets 43 - 3 = 40 pixels and stays on one line; with 42 it gets 39 and
        // breaks. Beside the 4-pixel image the same limit lies at 40 + 3 + 4 = 47.
        float width, height;
    } cases[] = {
        {"fits inside the padding", "ab cd", true, 3, false, 43, 10 + 7},
        {"one pixel short inside the padding", "ab cd", true, 3, false, 42, 20 + 7},
        {"three words, one per line", "ab cd ef", true, 3, false, 27, 30 + 7},
        {"no wrapping: one line however narrow", "ab cd ef", false, 3, false, 20, 10 + 7},
        {"image left: fits beside the image", "ab cd", true, 0, true, 47, 10 + 7},
        {"image left: one pixel short beside it", "ab cd", true, 0, true, 46, 20 + 7},
        {"image above: text and image stacked", "ab cd", true, 1, true, 43, 10 + 4 + 7},
        {"image only: the image alone", "ab cd", true, 2, true, 10, 4 + 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIStyle style;
        style.m_Padding = RectOffset{1, 2, 3, 4};
        style.m_WordWrap = c.wordWrap;
        style.m_ImagePosition = c.imagePosition;
        GUIContent content = Text(c.text);
        content.m_Image = c.withImage ? image : 0;
        EXPECT_FLOAT_EQ(c.height, style.CalcHeight(content, c.width));
    }
}

TEST_F(GUIStyleTest, MinMaxWidthCountsTheImageByItsPosition)
{
    // "abcdefgh" is 64 wide and wraps down to 32; the image is 12 wide; the padding adds 5.
    const int image = NewTexture2D(12, 4).GetInstanceID();
    struct Case
    {
        int imagePosition;
        bool withImage;
        // Both without the padding. Beside the text the image's 12 pixels are added to both
        // limits, 32 + 12 = 44 and 64 + 12 = 76; above it the wider of the two counts, max(32, 12)
        // = 32.
        float min, max;
    } cases[] = {
        {0, true, 32 + 12, 64 + 12}, // beside the text
        {1, true, 32, 64},           // above it: the wider of the two
        {2, true, 12, 12},           // the image alone
        {2, false, 32, 64},          // image only, but no image: the text still counts
        {3, true, 32, 64},           // text only: the image is ignored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.imagePosition << (c.withImage ? " with" : " without")
                                        << " an image");
        GUIStyle style;
        style.m_WordWrap = true;
        style.m_Padding = RectOffset{2, 3, 0, 0};
        style.m_ImagePosition = c.imagePosition;
        GUIContent content = Text("abcdefgh");
        content.m_Image = c.withImage ? image : 0;
        float low = 0, high = 0;
        style.CalcMinMaxWidth(content, &low, &high);
        EXPECT_FLOAT_EQ(c.min + 5, low);
        EXPECT_FLOAT_EQ(c.max + 5, high);
    }
}

TEST_F(GUIStyleTest, MinMaxWidthOfAWrappingStyleStopsAtThirtyTwo)
{
    struct Case
    {
        const char* text;
        bool wordWrap;
        // The minimum of a wrapping style is the text's own width, capped at 32: min(64, 32) = 32,
        // min(24, 32) = 24. Without wrapping the minimum equals the maximum.
        float min, max;
    } cases[] = {
        {"abcdefgh", true, 32, 64},  // 64 wide: may wrap down to 32
        {"abcd", true, 32, 32},      // exactly 32
        {"abc", true, 24, 24},       // narrower than 32: its own width
        {"abcdefgh", false, 64, 64}, // no wrapping: no minimum of its own
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GUIStyle style;
        style.m_WordWrap = c.wordWrap;
        style.m_Padding = RectOffset{2, 3, 0, 0};
        float low = 0, high = 0;
        style.CalcMinMaxWidth(Text(c.text), &low, &high);
        EXPECT_FLOAT_EQ(c.min + 5, low);
        EXPECT_FLOAT_EQ(c.max + 5, high);
    }
}

TEST_F(GUIStyleTest, RichTextIsHonouredPerStyle)
{
    // With markup off, outside text keeps its tags as written: nine cells instead of two.
    GUIStyle plain;
    // The tags count as 3 + 4 = 7 cells next to the two letters, hence 9 x 8 = 72 pixels against
    // 16.
    plain.m_RichText = false;
    EXPECT_FLOAT_EQ(9 * 8, plain.CalcSize(Text("<b>ab</b>")).x);
    GUIStyle rich;
    EXPECT_FLOAT_EQ(2 * 8, rich.CalcSize(Text("<b>ab</b>")).x);
}

TEST_F(GUIStyleTest, WithoutAnyFontTheStyleWarnsOnceAndMeasuresNoText)
{
    // The built-in font is gone: no default was set and the row resolves to nothing.
    DestroySingleObject(m_DefaultFont);
    // Each default a font could still come from is emptied: the object itself, the generator's
    // default and the style's default. The test needs all of them gone for GetFont to return null.
    TextMeshGenerator::ResetDefaultFont();
    GUIStyle::SetDefaultFont(nullptr);
    LogCapture log;
    GUIStyle style;
    EXPECT_EQ(nullptr, style.GetFont());
    EXPECT_FLOAT_EQ(0, style.CalcSize(Text("abc")).x);
    // The resource lookup reports its own miss; the style adds its one warning, worded exactly so,
    // and says it no more while no font turns up.
    EXPECT_FLOAT_EQ(0, style.CalcSize(Text("abcd")).x);
    // Counts warnings only, so entries of another severity don't disturb the total. GetFont and
    // two CalcSize calls must together give one.
    size_t warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.severity == kLogTypeWarning)
        {
            ++warnings;
            EXPECT_EQ("Couldn't load default font or font material!", entry.message);
        }
    EXPECT_EQ(1u, warnings);
}

TEST_F(GUIStyleTest, TheMaskIsAnOpaqueBlockInATransparentFrame)
{
    InitializeGUIClipTexture();
    Texture2D* mask = GetGUIClipTexture();
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(16, mask->GetImageWidth());
    EXPECT_EQ(16, mask->GetImageHeight());
    EXPECT_EQ(0, mask->GetSettings().m_FilterMode);
    EXPECT_EQ(1, mask->GetSettings().m_WrapMode);
    const uint8_t* texels = mask->GetRawImageData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 1 && x <= 14 && y >= 1 && y <= 14;
            ASSERT_EQ(inside ? 255 : 0, texels[y * 16 + x]) << x << ", " << y;
        }
    // Made once.
    InitializeGUIClipTexture();
    EXPECT_EQ(mask, GetGUIClipTexture());
}

TEST_F(GUIStyleTest, TheClipMappingSendsTheRectOntoTheOpaqueBlockAndEmptyClipsToTheFrame)
{
    const Rectf r(10, 20, 100, 50);
    const Matrix4x4f m = CalculateGUIClipTextureMatrix(r);
    // The block is 14 of 16 texels wide, so 0.875 of the texture is spread over the rect's size.
    // The offset 0.0625 is one texel of frame: x = 10 gives 0.0625 and x = 110 gives 0.0625 +
    // 0.00875 * 100 = 0.9375.
    const float sx = 0.875f / 100, sy = 0.875f / 50;
    EXPECT_FLOAT_EQ(sx, m.Get(0, 0));
    EXPECT_FLOAT_EQ(0.0625f - sx * 10, m.Get(0, 3));
    EXPECT_FLOAT_EQ(sy, m.Get(1, 1));
    EXPECT_FLOAT_EQ(0.0625f - sy * 20, m.Get(1, 3));
    // The rect's corners land on the block's edges (1/16 and 15/16); the third coordinate is 1.
    const Vector3f a = m.MultiplyPoint3(Vector3f(10, 20, 0)), b = m.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_NEAR(1.0f / 16, a.x, 1e-6f);
    EXPECT_NEAR(1.0f / 16, a.y, 1e-6f);
    EXPECT_NEAR(15.0f / 16, b.x, 1e-6f);
    EXPECT_NEAR(15.0f / 16, b.y, 1e-6f);
    EXPECT_FLOAT_EQ(1, a.z);

    // No width, no height and a negative width. Dividing by such a size would give infinities or a
    // mirrored mapping.
    const Rectf empties[] = {Rectf(0, 0, 0, 10), Rectf(5, 5, 10, 0), Rectf(0, 0, -3, 4)};
    for (const Rectf& e : empties)
    {
        const Matrix4x4f z = CalculateGUIClipTextureMatrix(e);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(z.GetPtr()[i]));
        const Vector3f p = z.MultiplyPoint3(Vector3f(e.x + 1, e.y + 1, 0));
        // The point is taken one unit past the empty rect's origin, and scaling by 16 turns its
        // texture coordinates into texel indices; 0 there means fully transparent.
        EXPECT_EQ(0, GUIClipMaskTexel(int(p.x * 16), int(p.y * 16)));
        // What reaches the device is that finite matrix, and nothing is drawn under it.
        EXPECT_FALSE(SetGUIClipTextureMatrix(e));
        const int index = BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, "_GUIClipTextureMatrix");
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(m_Device->GetBuiltinParamValues().matrices[index][i]));
        // The draw takes no clip argument: it depends on the matrix call before it, so an empty
        // clip must suppress it until a usable one is set.
        DrawGUIWhiteRect(Rectf(0, 0, 10, 10), ColorRGBAf(1, 1, 1, 1));
        EXPECT_TRUE(m_Device->dynamicVBO.drawn.empty());
    }
    EXPECT_TRUE(SetGUIClipTextureMatrix(r));
    DrawGUIWhiteRect(Rectf(0, 0, 10, 10), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(1u, m_Device->dynamicVBO.drawn.size());
}

TEST_F(GUIStyleTest, AZeroWidthGroupHidesItsContent)
{
    GUIStyle style;
    style.m_States[0].m_Background = NewTexture2D(4, 4).GetInstanceID();
    BeginPass(InputEvent::kRepaint);
    m_State->m_Clip.Push(m_State->GetCurrentEvent(), Rectf(10, 10, 0, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(IsGUIClipEmpty());
    style.Draw(*m_State, Rectf(0, 0, 50, 20), Text("abc"), false, false, false, false);
    EXPECT_TRUE(DrawnQuads().empty());
    // Popping must bring back the enclosing clip, after which the very same Draw call leaves one
    // quad.
    m_State->m_Clip.Pop(m_State->GetCurrentEvent());
    EXPECT_FALSE(IsGUIClipEmpty());
    style.Draw(*m_State, Rectf(0, 0, 50, 20), Text("abc"), false, false, false, false);
    EXPECT_EQ(1u, DrawnQuads().size());
    EndPass();
}

TEST_F(GUIStyleTest, SelectionRectsCoverOneOrThreeLines)
{
    const Rectf C(5, 0, 100, 100);
    struct Case
    {
        const char* what;
        Vector2f a, b;
        // Rects include the pixel column at the end: 44 - 20 + 1 = 25. Over three lines the tail
        // is 105 - 30 = 75 wide, the middle block runs from y = 10 to 20, and the head is 20 - 5 +
        // 1 = 16 wide.
        std::vector<Rectf> expected;
    } cases[] = {
        {"one line", {20, 10}, {44, 10}, {{20, 10, 25, 10}}},
        {"three lines: tail, middle block, head", {30, 0}, {20, 20}, {{30, 0, 75, 10}, {5, 10, 100, 10}, {5, 20, 16, 10}}},
        {"ending at the left edge: no head", {30, 0}, {5, 20}, {{30, 0, 75, 10}, {5, 10, 100, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rectf out[3];
        const int count = GUISelectionRects(c.a, c.b, 10, C, out);
        ASSERT_EQ(int(c.expected.size()), count);
        for (int i = 0; i < count; ++i)
            ExpectRect(c.expected[i], out[i]);
    }
}

TEST_F(GUIStyleTest, ACursorAfterTheLastCharacterAtTheRightEdgeMovesOnePixelIn)
{
    GUIStyle style;
    const GUIContent content = Text("abc");
    BeginPass(InputEvent::kRepaint);
    // The text fills the 24-pixel field exactly: the end cursor would sit on its right edge.
    style.DrawSelection(*m_State, Rectf(0, 0, 24, 10), content, 3, 3, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    // Equal start and end draw a cursor one pixel wide. Three cells end at x = 24, which is the
    // field's width, so the cursor moves to 23, the last column inside.
    std::vector<Rectf> quads = DrawnQuads();
    ASSERT_EQ(1u, quads.size());
    ExpectRect(Rectf(23, 0, 1, 10), quads[0]);
    // In a wider field it stays after the text.
    style.DrawSelection(*m_State, Rectf(0, 0, 100, 10), content, 3, 3, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    quads = DrawnQuads();
    ASSERT_EQ(1u, quads.size());
    EXPECT_FLOAT_EQ(24, quads[0].x);
    // A selection over one line.
    style.DrawSelection(*m_State, Rectf(0, 0, 100, 10), content, 1, 3, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    quads = DrawnQuads();
    ASSERT_EQ(1u, quads.size());
    // Characters 1 and 2 cover x from 8 to 24, and the end column adds a pixel: 24 - 8 + 1 = 17.
    ExpectRect(Rectf(8, 0, 17, 10), quads[0]);
    EndPass();
}

TEST_F(GUIStyleTest, ButtonClicksOnlyOnAPressAndReleaseInside)
{
    GUIStyle style;
    const Rectf rect(10, 10, 100, 20);
    const GUIContent content = Text("ok");
    struct Step
    {
        int type;
        float x, y;
        bool clicked;
        bool used;
    };
    struct Case
    {
        const char* what;
        // Steps of a case run in order and build on each other: only a press inside makes the
        // button hot, and a hot button consumes the drag and the release even outside its rect,
        // though it then reports no click.
        std::vector<Step> steps;
    } cases[] = {
        {"press and release inside", {{InputEvent::kMouseDown, 20, 15, false, true}, {InputEvent::kMouseUp, 30, 15, true, true}}},
        {"press inside, drag and release outside",
         {{InputEvent::kMouseDown, 20, 15, false, true}, {InputEvent::kMouseDrag, 200, 15, false, true},
          {InputEvent::kMouseUp, 200, 15, false, true}}},
        {"press outside, release inside", {{InputEvent::kMouseDown, 200, 15, false, false}, {InputEvent::kMouseUp, 20, 15, false, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGUIControlRecord().hotControl = 0;
        for (const Step& s : c.steps)
        {
            // Each step is a pass of its own. Between them the press is remembered in the global
            // hot control, which is why it is zeroed before each case.
            BeginPass(s.type, s.x, s.y);
            const bool clicked = IMGUI::GUIButton(*m_State, rect, content, style);
            EXPECT_EQ(s.clicked, clicked);
            EXPECT_EQ(s.used, m_State->GetCurrentEvent().type == InputEvent::kUsed);
            EXPECT_EQ(s.clicked, m_State->m_Changed);
            EndPass();
        }
        EXPECT_EQ(0, GetGUIControlRecord().hotControl);
    }
    // The button's id is the one its fixed hint gives with FocusType 0 and its rect.
    BeginPass(InputEvent::kMouseDown, 20, 15);
    IMGUI::GUIButton(*m_State, rect, content, style);
    EndPass();
    ASSERT_FALSE(m_Script.idList.empty());
    EXPECT_EQ(2001146706, m_Script.idList[0].hint);
    // This press has no release, so the button is still hot and its id can be read from the
    // record; TearDown clears it.
    EXPECT_EQ(m_Script.idList[0].id, GetGUIControlRecord().hotControl);
}

TEST_F(GUIStyleTest, AToggleFlipsOnceAndSetsChanged)
{
    GUIStyle style;
    const Rectf rect(0, 0, 20, 20);
    // Fed back into each call: the toggle takes the old value and returns the new one.
    bool value = false;
    int changes = 0;
    const int types[] = {InputEvent::kMouseDown, InputEvent::kMouseDrag, InputEvent::kMouseUp, InputEvent::kRepaint};
    for (int type : types)
    {
        BeginPass(type, 5, 5);
        value = IMGUI::GUIToggle(*m_State, rect, value, Text("t"), style, 77);
        // Counts the passes that reported a change. The final true alone would also fit three
        // flips; one change rules that out.
        changes += m_State->m_Changed ? 1 : 0;
        EndPass();
    }
    EXPECT_TRUE(value);
    EXPECT_EQ(1, changes);
}

TEST_F(GUIStyleTest, ALabelDrawsOnlyOnRepaintAndSetsTheHoverTooltip)
{
    GUIStyle style;
    style.m_States[0].m_Background = NewTexture2D(4, 4).GetInstanceID();
    GUIContent content = Text("x");
    content.m_Tooltip = u"tip";
    BeginPass(InputEvent::kMouseDown, 5, 5);
    IMGUI::GUILabel(*m_State, Rectf(0, 0, 20, 20), content, style);
    // A label under the pointer must leave the mouse down unused for other controls.
    EXPECT_EQ(InputEvent::kMouseDown, m_State->GetCurrentEvent().type);
    EndPass();
    EXPECT_TRUE(DrawnQuads().empty());
    BeginPass(InputEvent::kRepaint, 5, 5);
    IMGUI::GUILabel(*m_State, Rectf(0, 0, 20, 20), content, style);
    // Read before EndPass, because EndOnGUI clears the tooltips.
    ASSERT_NE(nullptr, m_State->GetMouseTooltip());
    EXPECT_EQ(u"tip", *m_State->GetMouseTooltip());
    EndPass();
    ExpectRect(Rectf(0, 0, 20, 20), DrawnQuads().at(0));
}

TEST_F(GUIStyleTest, IndicesOutsideTheStyleReachNothing)
{
    GUIStyle style;
    // There are eight states, 0 to 7, and four offsets, 0 to 3, with the padding at 2. Both
    // getters hand out pointers into the style and null outside these ranges.
    EXPECT_EQ(&style.m_States[7], style.GetStyleState(7));
    EXPECT_EQ(&style.m_Padding, style.GetRectOffset(2));
    const int bad[] = {-1, 8, 1000};
    for (int i : bad)
        EXPECT_EQ(nullptr, style.GetStyleState(i));
    const int badOffsets[] = {-1, 4, 99};
    for (int i : badOffsets)
        EXPECT_EQ(nullptr, style.GetRectOffset(i));
}

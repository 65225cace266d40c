// A style's state choice, fonts, text requests, content placement and measuring. Drawing is in
// GUIStyleDraw.cpp.
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Fonts are kept as instance IDs and resolved on each GetFont call, so one that no longer resolves
// makes the lookup go on to the next choice.
int g_DefaultFontID = 0; // set by SetDefaultFont; 0: the built-in font
int g_BuiltinFontID = 0; // the built-in "Arial.ttf" once found
bool g_MissingFontLogged = false;

const float kTabSize = 16.0f;

bool HasBackground(const GUIStyleState& state)
{
    // A nonzero ID is not enough: a background whose texture doesn't resolve counts as none, and
    // ChooseState then falls back.
    return state.m_Background != 0 && PPtr<Texture2D>(state.m_Background).Get() != nullptr;
}

float Round(float value)
{
    return std::floor(value + 0.5f);
}

// The image's pixel size when it resolves, else (0, 0).
Vector2f ImageSize(const GUIContent& content)
{
    Texture* image = content.m_Image ? PPtr<Texture>(content.m_Image).Get() : nullptr;
    return image ? Vector2f(float(image->GetImageWidth()), float(image->GetImageHeight())) : Vector2f(0, 0);
}

UTF16String BorrowedText(const GUIContent& content)
{
    UTF16String text;
    text.Borrow(reinterpret_cast<const uint16_t*>(content.m_Text.data()), int(content.m_Text.size()));
    return text;
}

int AnchorOf(int alignment)
{
    return alignment >= 0 && alignment <= 8 ? alignment : 0;
}
} // namespace

GUIContent& GetTempGUIContent()
{
    static GUIContent* content = new GUIContent(); // lives as long as the process
    return *content;
}

Vector2f GUIAlignmentFactors(int alignment)
{
    // The code counts along rows of three: 5 gives column 2 and row 1, so the factors are (1,
    // 0.5), the middle of the right edge.
    const int anchor = AnchorOf(alignment);
    return Vector2f(float(anchor % 3) * 0.5f, float(anchor / 3) * 0.5f);
}

GUIContentPlacement LayoutGUIContent(const Rectf& R, const Vector2f& imageSize, const Vector2f& textSize,
                                     int imagePosition, int alignment, const Vector2f& offset)
{
    GUIContentPlacement placement;
    const float iw = imageSize.x, ih = imageSize.y, tw = textSize.x, th = textSize.y;
    float scaledW = 0, scaledH = 0;
    // An image without size skips the scaling, which avoids dividing by zero and leaves scaledW at
    // 0, so hasImage ends up false.
    if (iw > 0 && ih > 0 && imagePosition >= kImageLeft && imagePosition <= kImageOnly)
    {
        float s = 1;
        // The text gets its width first and the image takes what is left. In a 100 x 20 rect with
        // a 40 x 40 image and text 70 wide, s = min(20 / 40, 30 / 40) = 0.5 and the image becomes
        // 20 x 20.
        if (imagePosition == kImageLeft)
            s = std::min(R.height / ih, (R.width - tw) / iw);
        else if (imagePosition == kImageAbove)
            s = std::min(R.width / iw, (R.height - th) / ih);
        else
            s = std::min(R.height / ih, R.width / iw);
        // Text larger than the rect makes the remaining space negative; the lower bound turns that
        // into scale 0, so the image disappears rather than flipping.
        s = std::max(0.0f, std::min(s, 1.0f)); // images are scaled down to fit, never up
        scaledW = Round(iw * s);
        scaledH = Round(ih * s);
    }
    Vector2f total(0, 0);
    switch (imagePosition)
    {
    case kImageLeft: total = Vector2f(scaledW + tw, std::max(th, scaledH)); break;
    case kImageAbove: total = Vector2f(std::max(tw, scaledW), scaledH + th); break;
    case kImageOnly: total = Vector2f(scaledW, scaledH); break;
    case kTextOnly: total = Vector2f(tw, th); break;
    default: break;
    }
    placement.total = total;
    const Vector2f factor = GUIAlignmentFactors(alignment);
    // The origin is rounded to a whole pixel: x 10, width 100, total 45 and factor 0.5 give 37.5,
    // so x0 is 38. Content larger than the rect makes the free space negative and spills over;
    // nothing is clipped here.
    const float x0 = std::floor(R.x + (R.width - total.x) * factor.x + offset.x + 0.5f);
    const float y0 = std::floor(R.y + (R.height - total.y) * factor.y + offset.y + 0.5f);
    switch (imagePosition)
    {
    case kImageLeft:
        placement.hasImage = scaledW > 0;
        placement.imageRect = Rectf(x0, y0 + (total.y - scaledH) * 0.5f, scaledW, scaledH);
        // The text starts one pixel after the image.
        placement.hasText = tw > 0;
        // The extra pixel is not counted in total. Without a visible image the text starts at x0
        // itself.
        placement.textRect = Rectf(scaledW > 0 ? x0 + scaledW + 1 : x0, y0 + (total.y - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        placement.hasImage = scaledW > 0;
        // Image and text are centred on each other whatever the alignment, which only places the
        // pair: with total.x 60 and a 20 pixel image, the image starts at x0 + 20.
        placement.imageRect = Rectf(Round(x0 + (total.x - scaledW) * 0.5f), y0, scaledW, scaledH);
        placement.hasText = tw > 0;
        placement.textRect = Rectf(Round(x0 + (total.x - tw) * 0.5f), y0 + scaledH, tw, th);
        break;
    case kImageOnly:
        placement.hasImage = scaledW > 0;
        placement.imageRect = Rectf(Round(x0 + (total.x - scaledW) * 0.5f), y0, scaledW, scaledH);
        break;
    case kTextOnly:
        placement.hasText = tw > 0;
        placement.textRect = Rectf(x0, y0, tw, th);
        break;
    default: break;
    }
    return placement;
}

int GUISelectionRects(const Vector2f& a, const Vector2f& b, float h, const Rectf& C, Rectf out[3])
{
    // Positions on one line must have exactly equal y. The added pixel keeps the rect visible when
    // a and b coincide.
    if (a.y == b.y)
    {
        out[0] = Rectf(a.x, a.y, b.x - a.x + 1, h);
        return 1;
    }
    // The first line runs to the right edge, the middle block covers the full width, and the last
    // line ends at b. With a (30, 0), b (50, 40), h 20 and C (0, 0, 100, 60) the rects are (30, 0,
    // 70, 20), (0, 20, 100, 20) and (0, 40, 51, 20). For neighbouring lines the middle rect has
    // height 0 but is still counted.
    int count = 0;
    out[count++] = Rectf(a.x, a.y, C.x + C.width - a.x, h);
    out[count++] = Rectf(C.x, a.y + h, C.width, b.y - a.y - h);
    // When b is at the start of its line nothing there is selected, and the added pixel would
    // otherwise show as a thin bar.
    if (b.x != C.x)
        out[count++] = Rectf(C.x, b.y, b.x - C.x + 1, h);
    return count;
}

GUIStyleState* GUIStyle::GetStyleState(int index)
{
    return index >= 0 && index < 8 ? &m_States[index] : nullptr;
}

RectOffset* GUIStyle::GetRectOffset(int index)
{
    RectOffset* const offsets[4] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

// Later checks override earlier ones: focus beats hover, and active beats both. The returned state
// also carries the text colour, so a state without a background loses its text colour too. With on
// set and no background in states 4 to 7, the result is m_States[0], which is returned even when
// it has no background itself.
const GUIStyleState& GUIStyle::ChooseState(const GUIState& state, bool hover, bool active, bool on, bool focus) const
{
    enum { kNormal, kHover, kActive, kFocused };
    const GUIStyleState* row = on ? &m_States[4] : &m_States[0];
    if (!state.m_Enabled)
        return HasBackground(*row) ? *row : m_States[0];
    const GUIStyleState* candidate = &row[kNormal];
    if (hover && HasBackground(row[kHover]))
        candidate = &row[kHover];
    if (focus)
    {
        // Focus shows the focused look, else the hover look (even when not hovered).
        if (HasBackground(row[kFocused]))
            candidate = &row[kFocused];
        else if (HasBackground(row[kHover]))
            candidate = &row[kHover];
    }
    // Active needs hover as well, so a pressed control loses its active look while the pointer is
    // off it.
    if (hover && active && HasBackground(row[kActive]))
        candidate = &row[kActive];
    if (on && !HasBackground(*candidate))
        candidate = &row[kNormal];
    return HasBackground(*candidate) ? *candidate : m_States[0];
}

Font* GUIStyle::GetFont() const
{
    if (Font* font = m_Font ? PPtr<Font>(m_Font).Get() : nullptr)
        return font;
    if (Font* font = g_DefaultFontID ? PPtr<Font>(g_DefaultFontID).Get() : nullptr)
        return font;
    Font* builtin = g_BuiltinFontID ? PPtr<Font>(g_BuiltinFontID).Get() : nullptr;
    if (!builtin)
    {
        builtin = dynamic_pptr_cast<Font>(GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf"));
        // A failed lookup leaves the ID at 0, so the next call tries again.
        g_BuiltinFontID = builtin ? builtin->GetInstanceID() : 0;
    }
    if (!builtin)
    {
        // Every style call of every frame would repeat it: once until a font turns up.
        if (!g_MissingFontLogged)
            WarningString("Couldn't load default font or font material!");
        g_MissingFontLogged = true;
        return nullptr;
    }
    // Finding the built-in font rearms the warning, so a later loss is logged once more. A style's
    // own font or the default font returns earlier and leaves the flag as it is.
    g_MissingFontLogged = false;
    return builtin;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    g_DefaultFontID = font ? font->GetInstanceID() : 0;
    if (!font)
        g_BuiltinFontID = 0; // looked up again, in case the built-in resources changed
}

TextMeshGenerator* GUIStyle::GetGenerator(const Rectf& contentRect, const GUIContent& content) const
{
    if (content.m_Text.empty())
        return nullptr;
    float wrapWidth = 0;
    if (m_WordWrap)
    {
        // This check applies only to wrapped text. CalcSize and CalcHeight therefore test for
        // kImageOnly themselves before they ask for a generator.
        if (m_ImagePosition == kImageOnly)
            return nullptr;
        wrapWidth = contentRect.width;
        const Vector2f image = ImageSize(content);
        if (m_ImagePosition == kImageLeft && image.x > 0 && image.y > 0)
        {
            // The text's width isn't known yet, so the image is scaled against the whole rect,
            // unlike in LayoutGUIContent. For a 200 x 20 rect and a 40 x 40 image, s is 0.5 and
            // the wrap width is 200 - 20 = 180.
            float s = std::min(contentRect.height / image.y, contentRect.width / image.x);
            s = std::max(0.0f, std::min(s, 1.0f));
            wrapWidth -= Round(image.x * s);
        }
    }
    Font* font = GetFont();
    if (!font)
        return nullptr;
    const int anchor = AnchorOf(m_Alignment);
    return &TextMeshGenerator::Get(BorrowedText(content), font, anchor, anchor % 3, wrapWidth, kTabSize, 1.0f,
                                   m_RichText, true, m_FontSize, m_FontStyle);
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    if (m_FixedWidth != 0 && m_FixedHeight != 0)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0, 0);
    bool hasText = false;
    // The empty rect gives a wrap width of 0 even with word wrap on, because the image scale is
    // then 0 too. That is the value unwrapped text uses, so the text is measured at its natural
    // width.
    if (!content.m_Text.empty() && m_ImagePosition != kImageOnly)
        if (TextMeshGenerator* generator = GetGenerator(Rectf(0, 0, 0, 0), content))
        {
            text = Vector2f(generator->GetRect().width, generator->GetRect().height);
            hasText = true;
        }
    const Vector2f image = m_ImagePosition != kTextOnly ? ImageSize(content) : Vector2f(0, 0);
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
    case kImageLeft: size = Vector2f(text.x + image.x, std::max(text.y, image.y)); break;
    case kImageAbove: size = Vector2f(std::max(text.x, image.x), text.y + image.y); break;
    case kImageOnly: size = image; break;
    case kTextOnly: size = text; break;
    default: break;
    }
    // Content with neither text nor image still gets the height of one line, so an empty text
    // field doesn't collapse to its padding.
    if (!hasText && image.x <= 0 && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    // A fixed size is the outer size and takes no padding. Content of 50 x 16 with padding sums 8
    // and 4 and a fixed height of 30 gives (58, 30).
    return Vector2f(m_FixedWidth != 0 ? m_FixedWidth : size.x + float(m_Padding.Horizontal()),
                    m_FixedHeight != 0 ? m_FixedHeight : size.y + float(m_Padding.Vertical()));
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0)
        return m_FixedHeight;
    float th = 0;
    // The width is the control's outer width: the text wraps inside its padding, as DrawContent
    // wraps it in a rect of that width, so the height measured is the height that gets drawn.
    if (m_ImagePosition != kImageOnly)
        if (TextMeshGenerator* generator = GetGenerator(m_Padding.Remove(Rectf(0, 0, width, 1000)), content))
            th = generator->GetRect().height;
    const float ih = ImageSize(content).y;
    float height = 0;
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(th, ih); break;
    case kImageAbove: height = th + ih; break;
    case kImageOnly: height = ih; break;
    case kTextOnly: height = th; break;
    default: break;
    }
    return height + float(m_Padding.Vertical());
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    // The text counts for every image position; an image, when there is one, takes over below.
    float w = 0;
    // The generator is requested directly, with wrap width 0, because GetGenerator would wrap the
    // text and return null for a wrapped kImageOnly style.
    if (!content.m_Text.empty())
        if (Font* font = GetFont())
        {
            const int anchor = AnchorOf(m_Alignment);
            // The size and style overrides count only for a style's own font.
            const bool own = m_Font != 0 && PPtr<Font>(m_Font).Get() != nullptr;
            w = TextMeshGenerator::Get(BorrowedText(content), font, anchor, anchor % 3, 0.0f, kTabSize, 1.0f,
                                       m_RichText, true, own ? m_FontSize : 0, own ? m_FontStyle : 0)
                    .GetRect()
                    .width;
        }
    // Wrapped text may shrink to 32 pixels, but shorter text keeps its own width: w 120 gives 32
    // to 120, w 20 gives 20 to 20. Without word wrap both limits are w.
    float low = (m_WordWrap && w >= 32) ? 32.0f : w, high = w;
    const float iw = ImageSize(content).x;
    // With limits of 32 and 120 and an image 50 wide, kImageOnly gives 50 and 50, kImageAbove 50
    // and 120, kImageLeft 82 and 170. kTextOnly matches no branch, so its image adds nothing.
    if (iw > 0)
    {
        if (m_ImagePosition == kImageOnly)
            low = high = iw;
        else if (m_ImagePosition == kImageAbove)
        {
            low = std::max(low, iw);
            high = std::max(high, iw);
        }
        else if (m_ImagePosition == kImageLeft)
        {
            low += iw;
            high += iw;
        }
    }
    *minWidth = low + float(m_Padding.Horizontal());
    *maxWidth = high + float(m_Padding.Horizontal());
}

float GUIStyle::GetLineHeight() const
{
    Font* font = GetFont();
    return font ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const
{
    const Rectf padded = m_Padding.Remove(rect);
    TextMeshGenerator* generator = GetGenerator(padded, content);
    // Without text or font the result is (0, 0), not the corner of the rect.
    if (!generator)
        return Vector2f(0, 0);
    const Vector2f p = generator->GetCursorPosition(padded, index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    const Rectf padded = m_Padding.Remove(rect);
    TextMeshGenerator* generator = GetGenerator(padded, content);
    if (!generator)
        return 0;
    // This reverses GetCursorPixelPosition: the offsets added there are taken off here, and both
    // must use the same padded rect. With m_ClipOffset.x at -30 and no content offset, a click at
    // x 100 is looked up at 130, the unscrolled place of that character.
    const Vector2f p(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return generator->GetCursorIndexAtPosition(padded, p);
}

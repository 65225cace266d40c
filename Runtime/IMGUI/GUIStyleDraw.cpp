// A style's drawing: background, content (text, then image), the text cursor, the selection and
// the composition underline, each through the clip mask (GUIClipMask.h). Repaint passes only;
// callers skip the other events.
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIClipMask.h"
#include "Runtime/IMGUI/GUILayoutReport.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Assets/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Moving a rect by whole pixels
// therefore moves its rounded edges by the same amount.
float Round(float value)
{
    return std::floor(value + 0.5f);
}

Rectf Intersection(Rectf a, const Rectf& b)
{
    a.ClipToRect(b);
    return a;
}

bool PointerInRect(const InputEvent& event, const Rectf& r)
{
    return r.Contains(event.mousePosition.x, event.mousePosition.y);
}

// The text mesh at its anchor within the text rect, coloured, through the text material.
void DrawText(const GUIStyle& style, const Rectf& textRect, TextMeshGenerator& generator, const ColorRGBAf& color)
{
    if (IsGUIClipEmpty() || !IsGfxDeviceValid())
        return;
    Font* font = style.GetFont();
    Material* material = GetGUITextMaterial();
    if (!font || !material)
        return;
    static const int colorName = FastPropertyName::GetID("_Color");
    static const int mainTexName = FastPropertyName::GetID("_MainTex");
    int texture = font->GetTexture().GetInstanceID();
    // An unset texture ID, or one that resolves to no texture, falls back to the main texture of
    // the font's own material. Without that material too, 0 is passed on.
    if (!texture || !PPtr<Texture>(texture).Get())
    {
        Material* fontMaterial = font->GetMaterial().Get();
        texture = fontMaterial ? fontMaterial->GetTextureInstanceID(mainTexName) : 0;
    }
    material->SetColor(colorName, color);
    material->SetTexture(mainTexName, texture);

    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState saved;
    // The layout's y runs down like the GUI's: the block only needs moving to its anchor. The
    // mask's coordinates come from this eye-space position, which thus stays the clip's space.
    const Vector2f offset = generator.GetRawTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0));
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.Render(*channels);
}

// The mapping for text-selection drawing: the visible rect, narrowed to the moved padded rect
// when the style clips; false when that leaves nothing.
bool SetSelectionClip(const GUIStyle& style, const GUIState& state, const Rectf& rect)
{
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    if (style.m_TextClipping == 0)
        return SetGUIClipTextureMatrix(visible);
    // The same shift that DrawContent gives its clip, so that the selection and the text are cut
    // at the same edges. Here the narrowing depends on the clipping setting alone; DrawContent
    // also wants content that overflows.
    Rectf padded = style.m_Padding.Remove(rect);
    padded.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
    padded.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
    return SetGUIClipTextureMatrix(Intersection(visible, padded));
}

// The cursor, the selection and the composition underline take their points from here, so they
// move together. A pixel position of (50, 20) with a clip offset of (4, 0) gives (46, 20).
Vector2f CursorPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int index)
{
    const Vector2f p = style.GetCursorPixelPosition(rect, content, index);
    return Vector2f(p.x - style.m_ClipOffset.x, p.y - style.m_ClipOffset.y);
}
} // namespace

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
                    bool focus) const
{
    // A fixed size other than 0 replaces the passed one on its axis. Edges are rounded, not sizes:
    // x = 10.4 and width 20.3 give edges 10 and 31, so 21 pixels. Two rects that meet at an edge
    // before rounding still meet there afterwards.
    const float width = m_FixedWidth != 0 ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0 ? m_FixedHeight : rect.height;
    const float left = Round(rect.x), top = Round(rect.y);
    const float right = Round(rect.x + width), bottom = Round(rect.y + height);
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    // A rect wholly above or below the visible one stops here, before its state is chosen or its
    // text laid out. One that merely touches the border goes on, and the horizontal position isn't
    // tested.
    if (bottom < visible.y || top > visible.y + visible.height)
        return;
    if (!state.m_ControlRecord->hoverAllowed)
        hover = false;
    const Rectf drawRect(left, top, right - left, bottom - top);
    const GUIStyleState& look = ChooseState(state, hover, active, on, focus);
    DrawBackground(state, drawRect, look);
    DrawContent(state, drawRect, content, look);
}

// Works out the flags for Draw from the control's ID. With id 7 under the pointer, hot control 0
// gives hover, hot control 7 gives hover and, when enabled, active, and hot control 9 gives
// neither: while one control is held, the others don't light up.
void GUIStyle::DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int id, bool on) const
{
    const int hot = state.m_ControlRecord->hotControl;
    const bool isHot = id == hot;
    const bool mouseInRect = PointerInRect(state.GetCurrentEvent(), rect);
    const bool insideClip = mouseInRect && state.m_Clip.IsMouseInsideClip();
    bool hover = false;
    if (insideClip)
    {
        // Set whichever control is hot, so the pointer counts as used even where hover stays
        // false.
        state.m_MouseUsed = true;
        hover = isHot || hot == 0;
    }
    const bool active = isHot && mouseInRect && state.m_Enabled;
    const bool focus = id == state.m_KeyboardControl && state.m_Enabled && state.m_HasKeyboardFocus;
    Draw(state, rect, content, hover, active, on, focus);
    // An empty tooltip leaves the state alone, so one set by an earlier control stands. A hot
    // control goes on offering its tooltip after the pointer has left its rect.
    if (!content.m_Tooltip.empty())
    {
        if (insideClip || active || isHot)
            state.SetHoverTooltip(&content.m_Tooltip);
        if (focus)
            state.SetFocusTooltip(&content.m_Tooltip);
    }
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& drawRect, const GUIStyleState& look) const
{
    if (!SetGUIClipTextureMatrix(state.m_Clip.GetVisibleRect()))
        return;
    Texture* background = look.m_Background ? PPtr<Texture>(look.m_Background).Get() : nullptr;
    if (!background)
        return;
    ColorRGBAf color = state.m_Color * state.m_BackgroundColor;
    if (!state.m_Enabled)
        color.a *= 0.5f;
    // The overflow changes the drawn background alone; the content is laid out from the rect
    // without it.
    DrawGUITextureWithBorders(m_Overflow.Add(drawRect), background, float(m_Border.left), float(m_Border.right),
                              float(m_Border.top), float(m_Border.bottom), color);
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& drawRect, const GUIContent& content,
                           const GUIStyleState& look) const
{
    const Rectf contentRect = m_Padding.Remove(drawRect);
    // Text is laid out against the padded rect, and null stands for no text: its size then counts
    // as 0 by 0 in the placement below, as does that of a missing image.
    TextMeshGenerator* generator =
        (m_ImagePosition != kImageOnly && !content.m_Text.empty()) ? GetGenerator(contentRect, content) : nullptr;
    const Vector2f textSize = generator ? Vector2f(generator->GetRect().width, generator->GetRect().height) : Vector2f(0, 0);
    Texture* image = (content.m_Image && m_ImagePosition != kTextOnly) ? PPtr<Texture>(content.m_Image).Get() : nullptr;
    const Vector2f imageSize = image ? Vector2f(float(image->GetImageWidth()), float(image->GetImageHeight())) : Vector2f(0, 0);
    const GUIContentPlacement placement =
        LayoutGUIContent(contentRect, imageSize, textSize, m_ImagePosition, m_Alignment, m_ContentOffset);

    ColorRGBAf tint = state.m_Color * state.m_ContentColor;
    ColorRGBAf textColor = look.m_TextColor * tint;
    if (!state.m_Enabled)
    {
        // textColor was already multiplied out above, so it needs a halving of its own.
        tint.a *= 0.5f;
        textColor.a *= 0.5f;
    }

    const Rectf& visible = state.m_Clip.GetVisibleRect();
    // Content that fits needs no tighter clip: with clipping on, 100 wide in a 100 wide rect keeps
    // the visible rect, while 120 wide is cut.
    const bool narrowed = m_TextClipping != 0 &&
                          (placement.total.x > contentRect.width || placement.total.y > contentRect.height);
    bool drawable;
    if (narrowed)
    {
        Rectf moved = contentRect;
        moved.x += m_ContentOffset.x + m_ClipOffset.x;
        moved.y += m_ContentOffset.y + m_ClipOffset.y;
        drawable = SetGUIClipTextureMatrix(Intersection(visible, moved));
    }
    else
        drawable = SetGUIClipTextureMatrix(visible);

    // The report doesn't depend on drawable, so text that the clip hides is still reported,
    // provided that both rects can be mapped to the screen.
    if (placement.hasText && generator && IsLayoutReportCollecting())
    {
        LayoutReportItem item;
        item.kind = LayoutReportItem::kText;
        item.color = textColor;
        item.colorKnown = true;
        item.name = LayoutReportText(content.m_Text);
        if (GUIRectOnScreen(state, placement.textRect, item.rect) && GUIRectOnScreen(state, drawRect, item.box))
            AddLayoutReportItem(item);
    }
    if (drawable)
    {
        if (placement.hasText && generator)
            DrawText(*this, placement.textRect, *generator, textColor);
        if (placement.hasImage && image)
            DrawGUITextureWithBorders(placement.imageRect, image, 0, 0, 0, 0, tint);
    }
    // Puts back the wider mapping for the draws that follow. DrawCursor, for one, sets no mapping
    // of its own and uses what it finds.
    if (narrowed)
        SetGUIClipTextureMatrix(visible);
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover,
                                     bool active, bool on, bool focus, bool composition, int first, int last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const float width = m_FixedWidth != 0 ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0 ? m_FixedHeight : rect.height;
    const Rectf drawRect(Round(rect.x), Round(rect.y), Round(width), Round(height));
    const GUIStyleState& look = ChooseState(state, hover, active, on, focus);
    DrawBackground(state, drawRect, look);
    if (focus)
    {
        if (composition)
        {
            // The underline needs the whole range, so it comes first. Collapsing the range
            // afterwards makes DrawSelection draw a cursor at the end of the composition in place
            // of a highlight.
            DrawCompositionUnderline(state, drawRect, content, first, last, look);
            first = last;
        }
        DrawSelection(state, drawRect, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, drawRect, content, look);
}

// Draws a bar one pixel wide and a line high at the given index. The clip mapping in force
// applies, since none is set here, and a disabled GUI shows no cursor.
void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                          const ColorRGBAf& cursorColor) const
{
    if (!state.m_Enabled)
        return;
    const Vector2f p = CursorPosition(*this, rect, content, index);
    DrawGUIWhiteRect(Rectf(p.x, p.y, 1, GetLineHeight()), state.m_Color * cursorColor);
}

void GUIStyle::DrawSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                             const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!state.m_Enabled)
        return;
    const bool drawable = SetSelectionClip(*this, state, rect);
    const float h = GetLineHeight();
    if (drawable)
    {
        if (first == last)
        {
            Vector2f p = CursorPosition(*this, rect, content, first);
            // A cursor after the last character at the right edge stays inside the field.
            if (first == int(content.m_Text.size()) && p.x >= rect.x + rect.width)
                p.x -= 1;
            DrawGUIWhiteRect(Rectf(p.x, p.y, 1, h), cursorColor * state.m_Color);
        }
        else
        {
            // A reversed range isn't swapped: 5 to 2 becomes 5 to 5. Callers pass the lower index
            // first.
            last = std::max(first, last);
            Rectf rects[3];
            const int count = GUISelectionRects(CursorPosition(*this, rect, content, first),
                                                CursorPosition(*this, rect, content, last), h, m_Padding.Remove(rect),
                                                rects);
            for (int i = 0; i < count; ++i)
                DrawGUIWhiteRect(rects[i], selectionColor * state.m_Color);
        }
    }
    // The same condition under which SetSelectionClip narrows the mapping. It runs even when
    // nothing was drawable, so the narrow clip doesn't reach the draws that follow.
    if (m_TextClipping != 0)
        SetGUIClipTextureMatrix(state.m_Clip.GetVisibleRect());
}

void GUIStyle::DrawCompositionUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int first,
                                        int last, const GUIStyleState& look) const
{
    if (!state.m_Enabled)
        return;
    const bool drawable = SetSelectionClip(*this, state, rect);
    const ColorRGBAf color = state.m_Color * look.m_TextColor * state.m_ContentColor;
    const float h = GetLineHeight();
    // A line height of 20 gives the minimum of one pixel, and 50 gives 1.5.
    const float thickness = std::max(1.0f, 0.03f * h);
    const Rectf padded = m_Padding.Remove(rect);
    const float right = padded.x + padded.width;
    last = std::max(first, last);
    const Vector2f a = CursorPosition(*this, rect, content, first);
    const Vector2f b = CursorPosition(*this, rect, content, last);
    if (drawable)
    {
        // From a = (40, 10) to b = (25, 50) with a line height of 20, the loop draws at y = 10
        // from 40 to the right edge and at y = 30 across the padded width. The draw after it
        // covers y = 50 from the padded left edge to 25. On a single line the loop doesn't run.
        float x = a.x, y = a.y;
        // Whole lines up to the last one; a line height that never advances would loop forever.
        const float step = std::max(1.0f, std::ceil(h));
        for (int line = 0; y < b.y - 0.01f && line < 4096; ++line, y += step, x = padded.x)
            DrawGUIWhiteRect(Rectf(x, y + 0.95f * h - thickness, right - x + 1, thickness), color);
        // The bar's lower edge sits at 95% of the line height, and the extra pixel of width takes
        // in the end position.
        DrawGUIWhiteRect(Rectf(x, y + 0.95f * h - thickness, b.x - x + 1, thickness), color);
    }
    if (m_TextClipping != 0)
        SetGUIClipTextureMatrix(state.m_Clip.GetVisibleRect());
}

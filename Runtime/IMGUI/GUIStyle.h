// GUIStyle: the look of one kind of GUI control (a background and text colour per interaction
// state, border, margin, padding and overflow, font and text layout, fixed sizes), the native
// record behind the managed GUIStyle. It chooses the state a control shows, draws background,
// image and text through the clip mask, and measures content for layout and the text editor.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

class Font;
class GUIState;
class Texture;
class TextMeshGenerator;

// What a control shows, as the native side sees it: one shared temporary instance is refilled
// from the managed content before every style call (GetTempGUIContent).
struct GUIContent
{
    std::u16string m_Text;
    std::u16string m_Tooltip;
    int32_t m_Image = 0; // instance ID of a Texture, 0 for none
};
// The shared temporary content; main thread only (the next control call overwrites it).
GUIContent& GetTempGUIContent();

// One visual state of a style.
struct GUIStyleState
{
    int32_t m_Background = 0; // instance ID of a Texture2D, 0 for none
    ColorRGBAf m_TextColor = ColorRGBAf(0, 0, 0, 1);
};

// Where LayoutContent put the image and the text, and the size of both together.
struct GUIContentPlacement
{
    bool hasImage = false;
    Rectf imageRect;
    bool hasText = false;
    Rectf textRect;
    Vector2f total = Vector2f(0, 0);
};

// Image positions.
enum { kImageLeft = 0, kImageAbove = 1, kImageOnly = 2, kTextOnly = 3 };

// Places an image of (iw, ih) pixels and a text of (tw, th) inside the content rect: the image is
// scaled down to fit (never up), the pair anchored by the alignment code and moved by the offset.
GUIContentPlacement LayoutGUIContent(const Rectf& contentRect, const Vector2f& imageSize, const Vector2f& textSize,
                                     int imagePosition, int alignment, const Vector2f& contentOffset);
// (x factor, y factor) of an alignment code 0-8; any other code reads as 0 (upper left).
Vector2f GUIAlignmentFactors(int alignment);

struct GUIStyle
{
    // Record order is the native layout the bindings address (the stream order lives with the
    // script-field transfer and differs: the font size and style follow the font there).
    std::string m_Name;
    // normal, hover, active, focused, on-normal, on-hover, on-active, on-focused (indices 0-7)
    GUIStyleState m_States[8];
    RectOffset m_Border;   // unscaled edges of the background
    RectOffset m_Margin;   // space outside, for layout
    RectOffset m_Padding;  // between edge and content
    RectOffset m_Overflow; // how far the background reaches beyond the rect
    int32_t m_Font = 0;    // instance ID of a Font, 0 for the default font
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0; // 0: content may spill over; else clipped to the padded rect
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    Vector2f m_ClipOffset = Vector2f(0, 0); // set by a scrolling text field; not serialized
    float m_FixedWidth = 0;  // pixels, 0 for none
    float m_FixedHeight = 0; // pixels, 0 for none
    int32_t m_FontSize = 0;  // dynamic fonts only; 0: the font's size
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    // State 0-7 and offset 0-3 (border, margin, padding, overflow); null outside those ranges.
    GUIStyleState* GetStyleState(int index);
    RectOffset* GetRectOffset(int index);

    // The state a control shows: hover, focus and active states only where they have a
    // background; everything else falls back to normal (on-normal when on).
    const GUIStyleState& ChooseState(const GUIState& state, bool hover, bool active, bool on, bool focus) const;

    // m_Font, else the default font, else the built-in "Arial.ttf"; null (and a logged warning)
    // when there is none.
    Font* GetFont() const;
    // The layout of the content's text inside contentRect (already padded); null without text or font.
    TextMeshGenerator* GetGenerator(const Rectf& contentRect, const GUIContent& content) const;

    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
              bool focus) const;
    void DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID,
                           bool on) const;
    void DrawBackground(GUIState& state, const Rectf& drawRect, const GUIStyleState& look) const;
    void DrawContent(GUIState& state, const Rectf& drawRect, const GUIContent& content,
                     const GUIStyleState& look) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active,
                               bool on, bool focus, bool composition, int first, int last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                    const ColorRGBAf& cursorColor) const;
    void DrawSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                       const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int first,
                                  int last, const GUIStyleState& look) const;

    // Measuring, in pixels with padding.
    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float* minWidth, float* maxWidth) const;
    float GetLineHeight() const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;

    // The font of styles without one; null selects the built-in "Arial.ttf".
    static void SetDefaultFont(Font* font);
};

// The selection rects of DrawSelection for the positions a (first) and b (last) of the same
// height h within the padded rect C: one rect on one line, else up to three.
int GUISelectionRects(const Vector2f& a, const Vector2f& b, float lineHeight, const Rectf& padded, Rectf out[3]);

// The serialized names of the eight states, in their order.
inline const char* GUIStyleStateName(int index)
{
    static const char* const kNames[8] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                          "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    return kNames[index];
}

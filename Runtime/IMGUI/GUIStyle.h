// GUIStyle: the look of one kind of GUI control (per-state background and text colour, offsets,
// font and text layout), the native record behind the managed GUIStyle. Stand-in for the
// immediate-mode GUI until that subsystem lands; it holds what a style's script field stores.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector2.h"

// One visual state of a style.
struct GUIStyleState
{
    int32_t m_Background = 0; // instance ID of a Texture2D, 0 for none
    ColorRGBAf m_TextColor = ColorRGBAf(0, 0, 0, 1);
};

struct GUIStyle
{
    std::string m_Name;
    // normal, hover, active, focused, on-normal, on-hover, on-active, on-focused
    GUIStyleState m_States[8];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    int32_t m_Font = 0; // instance ID of a Font, 0 for the default
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    float m_FixedWidth = 0;  // pixels, 0 for none
    float m_FixedHeight = 0; // pixels, 0 for none
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
};

// The serialized names of the eight states, in their order.
inline const char* GUIStyleStateName(int index)
{
    static const char* const kNames[8] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                          "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    return kNames[index];
}

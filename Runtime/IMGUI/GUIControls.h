// The three controls whose whole state machine is native: the label, the push button and the
// toggle. They read the current event, claim the hot control, use events, set the changed flag
// and draw through the style. They keep no state of their own between calls.
#pragma once

#include "Runtime/Utilities/Rect.h"

class GUIState;
struct GUIContent;
struct GUIStyle;

namespace IMGUI
{
// Every button takes its id with this hint, FocusType 0 and its rect.
enum { kButtonHint = 2001146706 };

// Draws on Repaint only; a tooltip under the pointer becomes the hover tooltip.
void GUILabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// True on the release inside of a press that began inside.
bool GUIButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The value after this event: flipped by a press and release inside.
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style,
               int controlID);
} // namespace IMGUI

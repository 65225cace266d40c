#pragma once
// A waiting system alert as a handheld draws it over the game, in the shots of a headless run. With
// no window there is nothing else to show the alert in, yet a shot taken while it waits for its
// answer should show what the player would see: a pale panel in the middle of the screen with the
// alert's title, message and buttons (two side by side, the cancel one on the left; more one under
// another, the cancel one last), in Liberation Sans at the device's text sizes.

#include "Runtime/IMGUI/GUILayoutReport.h"

#include <vector>

class Image;
struct NativeAlertText;

// Draws the alert over the shot (RGBA32, bottom row first) and puts it into the frame's layout:
// what the panel covers leaves the report, its buttons and texts join it. `pointScale` is the
// screen's pixels per point. False, drawing nothing, when the font cannot be read (one error).
bool DrawAlertOverShot(const NativeAlertText& alert, float pointScale, Image& image, std::vector<LayoutReportItem>& layout);

// Frees the font faces (shut-down).
void ReleaseAlertOverlay();

// MIREL_LAYOUT_REPORT=<file>: at every frame a headless run takes a shot of, the program appends
// to the file where the frame's player controls and texts are, in screen pixels (origin top left):
//
//   frame <tick> <player frame> <screen width> <screen height>
//   control <x> <y> <width> <height> <name>
//   text <x> <y> <width> <height> <box x> <box y> <box width> <box height> <r> <g> <b> <a> <characters>
//
// Controls are the immediate-mode GUI's buttons and toggles and the scene's drawn 3D buttons (a
// collider whose behaviour carries a `buttonId`, with a renderer shown); texts are the GUI's laid
// out texts and the scene's text meshes. A text's box is the rectangle it was given: the GUI
// style's rectangle, the drawn 3D button under its middle, else the viewport of the camera that
// draws it (the screen, or the part a camera such as a list's draws into). Its colour is
// "- - - -" when the program cannot tell it. Names and characters run to the end of the line,
// line breaks as "\n". A system alert that waits for its answer is drawn over the shot, and its
// buttons and texts stand in the report in place of what its panel covers (AlertOverlay.h).
//
// The same controls serve the input script's taps on named controls (`tap NAME`), which press a
// control where the frame before showed it.
#pragma once

#include "Runtime/IMGUI/GUILayoutReport.h"

#include <string>
#include <vector>

// Turns the GUI's collecting on when the variable names a file; the file starts empty.
void StartLayoutReport(const std::string& path);
bool IsLayoutReportOn();
// Turns the GUI's collecting on for the input script's taps, with or without a report.
void StartLayoutCollecting();
// The frame's controls and texts in the order they are drawn: the scene's 3D buttons and text
// meshes through the cameras that show them, then the GUI's notes (cleared for the next frame).
std::vector<LayoutReportItem> TakeLayoutFrame(int screenWidth, int screenHeight);
// The frame's report, appended. `tick` names the shot (its file), `playerFrame` the frame an
// input script line would name.
void WriteLayoutReport(int tick, int playerFrame, int screenWidth, int screenHeight, const std::vector<LayoutReportItem>& items);
// The GUI's notes of a frame that is neither reported nor needed by a tap.
void ForgetLayoutReportFrame();
// The control of that name among a frame's items, the one drawn last when several bear it, or
// the first found of the names of "A|B" (the profiles name some controls differently); false when
// none is there.
bool FindLayoutControl(const std::vector<LayoutReportItem>& items, const std::string& name, Rectf& rect);
// The names of a frame's controls, sorted, without repeats, separated by ", " (for a refusal).
std::string LayoutControlNames(const std::vector<LayoutReportItem>& items);

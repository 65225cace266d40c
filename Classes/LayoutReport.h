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
// style's rectangle, the drawn 3D button under its middle, else the screen. Its colour is
// "- - - -" when the program cannot tell it. Names and characters run to the end of the line,
// line breaks as "\n".
#pragma once

#include <string>

// Turns the GUI's collecting on when the variable names a file; the file starts empty.
void StartLayoutReport(const std::string& path);
bool IsLayoutReportOn();
// The frame's report, appended; then the GUI's notes are cleared for the next frame.
// `tick` names the shot (its file), `playerFrame` the frame an input script line would name.
void WriteLayoutReport(int tick, int playerFrame, int screenWidth, int screenHeight);
// The GUI's notes of a frame that is not reported.
void ForgetLayoutReportFrame();

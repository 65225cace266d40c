#pragma once
// The shell's side of the input layer: the layer takes the window's SDL events (with arrow-key
// tilt when windowed) and the input script MIREL_INPUT names, and once before each player loop
// its frame goes to the engine's input manager, the touch table and the motion sensors, and the
// input frame closes.

#include <string>
#include <vector>

class InputLayer;
class ShellWindow;

// Makes the process's input layer and connects it to the window, resets the touches and starts
// the motion sensors at the player settings' frequency. A script that cannot be read is reported
// once and the run goes on without it.
void InstallShellInput(ShellWindow& window, bool windowed);
void UninstallShellInput(ShellWindow& window);
// The input of player frame `frame` (its script events, and any of earlier frames still waiting),
// then the close of the input frame (EndTouchFrame), before its player loop; nothing without an
// installed layer. Touches map through the view's size in points, the window's pointer through
// the window's size.
void ProcessShellInputFrame(int frame, int viewWidth, int viewHeight, int windowWidth, int windowHeight);
// The orientation (1-4) the device turned to in the input of the last frame, then 0 until it
// turns again. The shell turns the views between frames, outside the player loop, as a device
// turns between display refreshes.
int TakeShellDeviceOrientation();
// The input script's app and notification lines whose frame is at most `shellFrame` (the frames
// the shell started so far, paused ones included), in script order, each once.
struct InputLayerEvent;
std::vector<InputLayerEvent> TakeShellScriptEvents(int shellFrame);
// The installed layer (tests queue events on it); null without one.
InputLayer* GetShellInputLayer();

// The input script's taps on named controls (`tap NAME`): whether one is due at player frame
// `frame` or before, so that the frame presented before it keeps its controls; and those
// controls, which the due taps are pressed at (screen pixels, origin top left).
struct LayoutReportItem;
bool ShellTapsDueBy(int frame);
void KeepControlsForShellTaps(const std::vector<LayoutReportItem>& items);

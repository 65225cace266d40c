#pragma once
// The shell's side of the input layer: the layer takes the window's SDL events (with arrow-key
// tilt when windowed) and the input script MIREL_INPUT names, and once before each player loop
// its frame goes to the engine's input manager, the touch table and the motion sensors, and the
// input frame closes.

#include <string>

class InputLayer;
class ShellWindow;

// Makes the process's input layer and connects it to the window, resets the touches and starts
// the motion sensors at the player settings' frequency. A script that cannot be read is reported
// once and the run goes on without it.
void InstallShellInput(ShellWindow& window, bool windowed);
void UninstallShellInput(ShellWindow& window);
// The next frame's input, then the close of the input frame (EndTouchFrame), before its player
// loop; nothing without an installed layer.
void ProcessShellInputFrame(int viewWidth, int viewHeight);
// The installed layer (tests queue events on it); null without one.
InputLayer* GetShellInputLayer();

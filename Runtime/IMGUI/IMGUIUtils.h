// IMGUI: the event filters that tell a control what the current event is to it, and the call that
// runs one script's OnGUI for the current event between the GUI's own brackets.
#pragma once

class GUIState;
class InputEvent;
class MonoBehaviour;

namespace IMGUI
{
// The type as the GUI sees it here: with the GUI disabled only Repaint, Layout and Used get
// through, and pointer presses outside the current clip read as Ignore.
int GetEventType(const GUIState& state, const InputEvent& event);
// The type as one control sees it: while a control is hot, pointer events outside the clip reach
// only the hot control, and key events only it and the keyboard control.
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID);

// One script's OnGUI for the current event; true when the event is used afterwards. An exception
// never leaves it: the script-facing side may call it the normal end of the pass (leaving the GUI
// early), otherwise it is logged with its stack trace; either way the clip stack is emptied.
bool DoGUI(MonoBehaviour& script, int layoutMode, int skinMode);
} // namespace IMGUI

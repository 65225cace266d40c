// Key codes of every button the input system knows (keys, mouse and joystick buttons) and the
// lower-case names by which input-axis settings and scripts refer to them.
#pragma once

#include <string>

// 0 means no button; 8-322 keyboard keys, 323-329 mouse buttons 0-6, 330-569 joystick buttons
// (330 + 20 * joystick + button, joystick 0 standing for any joystick).
typedef int KeyCode;

enum
{
    kKeyCodeNone = 0,
    kKeyCodeMouse0 = 323,
    kKeyCodeJoystickButton0 = 330,
    kKeyCodeJoystickCount = 12,
    kKeyCodeButtonsPerJoystick = 20,
    kKeyCodeCount = 570
};

// Fills both name maps once per process (later calls return at once until CleanupKeyNames).
void InitializeKeyNames();
// Frees both maps; a later InitializeKeyNames builds them again.
void CleanupKeyNames();

// The name of a code, or the empty string when the code has none (or the maps do not exist).
std::string KeyToString(KeyCode key);
// The code of an exact, case-sensitive name, or 0 when the name is not in the table.
KeyCode StringToKey(const std::string& name);

#pragma once
// The software cursor: a texture the player settings name as the default cursor, drawn over each
// frame at the mouse position on a profile with a pointer, and the cursor-inside-window test the
// frame starts with.

#include "Runtime/Utilities/Vector2.h"

class Object;

// Makes the texture the default and current cursor with its hotspot (the player settings' hook).
void SetDefaultCursor(Object* texture, const Vector2f& hotspot);
// Forgets the cursor record (engine clean-up).
void ReleaseCursorRecord();
// The current cursor's texture instance ID (0 when none) and hotspot.
int GetCursorTextureInstanceID();
Vector2f GetCursorHotspot();

// The frame's first step: the cursor counts as inside the window when the mouse lies in
// [0, screen width] x [0, screen height], bounds inclusive.
void UpdateCursorInsideWindow();
// The frame's last drawing step: with a cursor set and the cursor shown, the texture drawn at
// the mouse less the hotspot, in pixels over the whole window.
void DrawSoftwareCursor();

// The player's pause by the system: the cursor counts as outside the window and may not be locked.
void ScreenCursorAtSystemPause();
// The player's quit: the cursor shown, outside, unlocked, and locking disallowed.
void ReleaseScreenCursor();

// Whether the profile draws a cursor at all: one with a pointer (the desktop); a touch device has
// no cursor to draw or to keep inside the window.
bool ProfileDrawsCursor();

// The touches and the accelerometer sample of the current frame as the Input bindings read them:
// the shell copies the input layer's frame here before each player loop (tests set them directly).
#pragma once

#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

// One touch slot as the shell keeps it: eight 32-bit words (finger ID; position x, y; position
// delta x, y; time delta; tap count; phase 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled).
struct ShellTouch
{
    int32_t fingerId;
    float positionX, positionY;
    float deltaX, deltaY;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};
static_assert(sizeof(ShellTouch) == 32, "the touch record is eight 32-bit words");

enum { kShellTouchSlots = 16 };

Vector3f GetAcceleration();
// The number of touch slots updated in the current input frame.
int GetTouchCount();
// Copies the index-th live touch into the record; false when there is no such touch.
bool GetTouch(int index, ShellTouch& touch);

void SetAcceleration(const Vector3f& sample);
// Replaces the live touches of this frame; counts above the slot count are cut to it.
void SetTouches(const ShellTouch* touches, int count);

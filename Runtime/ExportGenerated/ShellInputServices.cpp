/*
 * Keeps the latest acceleration and touches in file-level statics: the setters overwrite them and
 * the getters hand out copies.
 */
#include "Runtime/ExportGenerated/ShellInputServices.h"

#include <cstring>

namespace
{
Vector3f s_Acceleration(0.0f, 0.0f, 0.0f);
ShellTouch s_Touches[kShellTouchSlots];
int s_TouchCount = 0;
}

Vector3f GetAcceleration()
{
    return s_Acceleration;
}

int GetTouchCount()
{
    return s_TouchCount;
}

bool GetTouch(int index, ShellTouch& touch)
{
    if (index < 0 || index >= s_TouchCount)
        return false;
    touch = s_Touches[index];
    return true;
}

void SetAcceleration(const Vector3f& sample)
{
    s_Acceleration = sample;
}

void SetTouches(const ShellTouch* touches, int count)
{
    if (count < 0 || !touches)
        count = 0;
    if (count > kShellTouchSlots)
        count = kShellTouchSlots;
    if (count > 0)
        std::memcpy(s_Touches, touches, sizeof(ShellTouch) * size_t(count));
    // Slots past the new count keep their old data, which GetTouch hides by checking its index
    // against this count.
    s_TouchCount = count;
}

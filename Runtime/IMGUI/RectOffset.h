// RectOffset: the four edge offsets (in whole pixels) of a GUI rectangle: a style's border,
// margin, padding and overflow, and the native record behind the managed RectOffset.
#pragma once

#include "Runtime/Utilities/Rect.h"

#include <cstdint>

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    // The rect grown by the offsets (x - left, y - top, width + left + right, height + top + bottom).
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - float(left), r.y - float(top), (r.width + float(left)) + float(right),
                     (r.height + float(top)) + float(bottom));
    }
    // The rect shrunk by the offsets.
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + float(left), r.y + float(top), (r.width - float(left)) - float(right),
                     (r.height - float(top)) - float(bottom));
    }
};
static_assert(sizeof(RectOffset) == 16, "four 32-bit values, read by the managed side");

// RectOffset: the four edge offsets (in pixels) of a GUI rectangle, the native record behind the
// managed RectOffset. Stand-in for the immediate-mode GUI until that subsystem lands.
#pragma once

#include <cstdint>

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// Lines of the input script a headless `mirel` run replays, for the scene tests that tap through
// the shipped menus, the editor and the popup dialogs: where their controls are on the test
// profile's screen, and the pointer, touch and keyboard lines that reach them.
#pragma once

#include "Tests/Game/SceneShotChecks.h"

#include <cmath>
#include <string>

namespace SceneInput
{
using SceneShot::ProfileScreen;
using SceneShot::ScreenPoint;
using SceneShot::ScreenSize;

// The screen pixel (origin bottom left) of a point at the menu camera's button plane: the camera
// looks along +z from 20 units in front with 60 degrees of vertical view, centred on (viewX, 0).
inline ScreenPoint MenuPixel(double viewX, double x, double y)
{
    const ScreenSize screen = ProfileScreen();
    const double halfHeight = 0.5 * screen.height;
    const double unitsPerHalf = 20.0 * std::tan(30.0 * M_PI / 180.0);
    return {int(std::lround(0.5 * screen.width + (x - viewX) / unitsPerHalf * halfHeight)),
            int(std::lround(halfHeight + y / unitsPerHalf * halfHeight))};
}

// A point of a popup dialog of the given size, centred by integer halves of the screen, given in
// GUI coordinates (origin top left), in screen pixels from the bottom.
inline ScreenPoint InDialog(double width, double height, double x, double y)
{
    const ScreenSize screen = ProfileScreen();
    const double left = screen.width / 2 - width / 2, top = screen.height / 2 - height / 2;
    return {int(left + x), screen.height - int(top + y)};
}

// INFO on the editor's top toolbar: the fourth button of the overlay's toolbar at y 6.8,
// z -9.3 + 2.4 x 3, its face 0.7 to the right; the overlay camera shows 16 units of height.
inline ScreenPoint EditorInfoButton()
{
    const ScreenSize screen = ProfileScreen();
    const double perUnit = screen.height / 16.0;
    return {int(screen.width / 2.0 + (-9.3 + 2.4 * 3 + 0.7) * perUnit + 0.5), int(screen.height / 2.0 + 6.8 * perUnit + 0.5)};
}

inline std::string Where(ScreenPoint at)
{
    return std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}

// A mouse click: the pointer moves there and presses in one frame, releases in the next.
inline std::string Click(int frame, ScreenPoint at)
{
    const std::string where = Where(at);
    return std::to_string(frame) + " pointer move " + where + std::to_string(frame) + " pointer down 0 " + where +
           std::to_string(frame + 1) + " pointer up 0 " + where;
}

// A one-finger tap: begins in one frame, ends in the next.
inline std::string Touch(int frame, ScreenPoint at)
{
    const std::string where = Where(at);
    return std::to_string(frame) + " touch 1 began " + where + std::to_string(frame + 1) + " touch 1 ended " + where;
}

// After the tap that opened the on-screen keyboard at `frame`: clear what it opened with, type
// the text, Return (frames + 3 to + 6).
inline std::string KeyboardEntry(int frame, const std::string& text)
{
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += std::to_string(frame + 3) + " key down 8\n" + std::to_string(frame + 3) + " key up 8\n";
    lines += std::to_string(frame + 4) + " text " + text + "\n";
    lines += std::to_string(frame + 5) + " key down 13\n" + std::to_string(frame + 6) + " key up 13\n";
    return lines;
}
} // namespace SceneInput

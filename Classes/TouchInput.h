#pragma once
// The shell's touch input: the view's four touch callbacks into the process's touch table, the
// close of every input frame before the player loop, and the mouse that the touches emulate for
// the input manager and the immediate-mode GUI (one button per finger, the fingers' mean position,
// move, drag, press and release events).

#include "Platform/Input/InputLayer.h"

#include <cstdint>
#include <vector>

class InputManager;
struct InputEvent;

// A view's size in its own points and the screen's in pixels.
struct TouchGeometry
{
    float viewWidth = 0.0f, viewHeight = 0.0f;
    float screenWidth = 0.0f, screenHeight = 0.0f;
};

// x = point.x / view width * screen width, y = screen height * (1 - point.y / view height): view
// points (origin top left) to screen pixels (origin bottom left). False, with nothing written, for
// a view without area (a minimised window), whose points map nowhere.
bool ViewPointToScreenPixels(double x, double y, const TouchGeometry& geometry, float& screenX, float& screenY);

// One touch event into a table: the changed touches and every touch the event still holds. A view
// without area drops the event.
void UpdateTouchTable(TouchTable& table, const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches,
                      const TouchGeometry& geometry);

// The mouse the touches make, run after each closed input frame: Mouse0-2 held by the first three
// active touches, the position at the mean of the frame's touches, and the frame's mouse (real or
// emulated) as GUI events.
class TouchMouseEmulation
{
public:
    typedef void (*QueueEventFunction)(const InputEvent& event);

    void Simulate(const TouchTable& table, InputManager& input, float screenHeight, QueueEventFunction queue);
    void Reset() { *this = TouchMouseEmulation(); }

private:
    void SendMouseEventsFromTouches(const TouchTable& table, const InputManager& input, float screenHeight,
                                    QueueEventFunction queue);
    InputEvent MouseInputEvent(const TouchTable& table, const InputManager& input, float screenHeight) const;

    float m_PreviousMeanX = 0.0f, m_PreviousMeanY = 0.0f;
    int m_PreviousActiveTouches = 0;
    bool m_ButtonWasDown[2] = {false, false}; // Mouse0 and Mouse1 at the previous check
};

// The shell's entry points for the view's touch callbacks, onto the process's table with the
// screen manager's size.
void OnTouchesBegan(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches, float viewWidth,
                    float viewHeight);
void OnTouchesMoved(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches, float viewWidth,
                    float viewHeight);
void OnTouchesEnded(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches, float viewWidth,
                    float viewHeight);
void OnTouchesCancelled(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches,
                        float viewWidth, float viewHeight);

// Once a frame before the player loop: closes the process's input frame, then emulates the mouse
// into the engine's input manager and GUI queue.
void EndTouchFrame();
// Engine start: the table's counter at 1, every slot free, acceleration at rest, the mouse
// emulation forgotten.
void ResetTouches();
// Player clean-up: the same, keeping the counter.
void ResetInputQueues();

/*
 * Turns the view's touches into touch-table entries and then into an emulated mouse. The callbacks
 * convert points to screen pixels and update the shared table as events arrive. Once per frame
 * EndTouchFrame closes the table and runs the emulation, which writes buttons, position and delta
 * into the input manager and then reads them back to build GUI events. Because of that read-back,
 * a real mouse's input reaches the GUI by the same path. The emulation object remembers the last
 * frame's touches and buttons, so it must see each frame in turn.
 */
#include "Classes/TouchInput.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Misc/ScreenManager.h"

#include <algorithm>
#include <cfloat>

namespace
{
const int kMouse0 = 323; // Mouse0, Mouse1 and Mouse2 are 323, 324 and 325

// One instance for the process, since releases and deltas are worked out against what the previous
// frame left in it.
TouchMouseEmulation g_MouseEmulation;

// With no GUI manager the event is dropped, not kept for later.
void QueueGUIEvent(const InputEvent& event)
{
    if (GUIManager* gui = GetGUIManager())
        gui->QueueEvent(event);
}

TouchGeometry ScreenGeometry(float viewWidth, float viewHeight)
{
    // Without a screen manager the screen size stays 0, so points of a view with area all map to
    // (0, 0).
    TouchGeometry geometry;
    geometry.viewWidth = viewWidth;
    geometry.viewHeight = viewHeight;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        geometry.screenWidth = float(screen->GetWidth());
        geometry.screenHeight = float(screen->GetHeight());
    }
    return geometry;
}

float ScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? float(screen->GetHeight()) : 0.0f;
}
} // namespace

bool ViewPointToScreenPixels(double x, double y, const TouchGeometry& geometry, float& screenX, float& screenY)
{
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(geometry.viewWidth > 0.0f) || !(geometry.viewHeight > 0.0f))
        return false;
    // For a 320x480 view on a 640x960 screen, the point (80, 120) gives x = 80 / 320 * 640 = 160
    // and y = 960 * (1 - 120 / 480) = 720.
    screenX = float(x / double(geometry.viewWidth) * double(geometry.screenWidth));
    screenY = float(double(geometry.screenHeight) * (1.0 - y / double(geometry.viewHeight)));
    return true;
}

void UpdateTouchTable(TouchTable& table, const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches,
                      const TouchGeometry& geometry)
{
    // Changes are gathered here first, so the table is touched only after every point has been
    // mapped, never with half an event.
    std::vector<TouchChange> changes;
    changes.reserve(touches.size());
    for (const ViewTouch& touch : touches)
    {
        TouchChange change;
        change.identity = touch.identity;
        change.phase = touch.phase;
        if (!ViewPointToScreenPixels(touch.x, touch.y, geometry, change.x, change.y) ||
            !ViewPointToScreenPixels(touch.previousX, touch.previousY, geometry, change.previousX, change.previousY))
            return; // no view to map onto: the event is dropped whole
        change.tapCount = touch.tapCount;
        change.timestamp = touch.timestamp;
        changes.push_back(change);
    }
    table.UpdateTouches(changes, allTouches);
}

void TouchMouseEmulation::Simulate(const TouchTable& table, InputManager& input, float screenHeight,
                                   QueueEventFunction queue)
{
    // A touch holds one button; a button is let go only when touches had held it, so that a real
    // mouse's buttons are left alone.
    for (int i = 0; i < 3; ++i)
    {
        // If two touches were active last frame and one is now, button 0 is set again, button 1 is
        // let go and button 2 is not touched.
        if (i < table.GetActiveTouchCount())
            input.SetKeyState(KeyCode(kMouse0 + i), true);
        else if (i < m_PreviousActiveTouches)
            input.SetKeyState(KeyCode(kMouse0 + i), false);
    }
    // Stored unclamped; the loop's limit of three buttons makes a larger count harmless. Must
    // follow the loop, which compares against the old value.
    m_PreviousActiveTouches = table.GetActiveTouchCount();

    // This is the frame's touch count, not the active count used for the buttons. At zero the
    // position and delta are left alone, so a real mouse keeps its own.
    const int count = table.GetTouchCount();
    if (count > 0)
    {
        float meanX = 0.0f, meanY = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            TouchRecord touch;
            table.GetTouch(i, touch);
            meanX += touch.positionX;
            meanY += touch.positionY;
        }
        meanX /= float(count);
        meanY /= float(count);
        input.SetMousePosition(Vector2f(meanX, meanY));
        // The delta is measured between means: touches at x 100 and 300 have mean 200, and after a
        // previous mean of 180 the delta is 20.
        input.SetMouseDelta(Vector3f(meanX - m_PreviousMeanX, meanY - m_PreviousMeanY, 0.0f));
        m_PreviousMeanX = meanX;
        m_PreviousMeanY = meanY;
    }
    // Runs even without touches, and last, because it reads the buttons, position and delta set
    // above from the input manager.
    SendMouseEventsFromTouches(table, input, screenHeight, queue);
}

InputEvent TouchMouseEmulation::MouseInputEvent(const TouchTable& table, const InputManager& input,
                                                float screenHeight) const
{
    InputEvent event;
    // GUI coordinates have their origin at the top left.
    event.mousePosition = Vector2f(input.GetMousePosition().x, screenHeight - input.GetMousePosition().y);
    event.pressure = 1.0f;
    // Starts at 1, so a mouse without touches reports a single click. Otherwise the highest tap
    // count among the active touches wins: 1 and 2 give 2.
    int clicks = 1;
    const int active = table.GetActiveTouchCount();
    TouchRecord touch;
    for (int i = 0; i < active && table.GetTouch(i, touch); ++i)
        clicks = std::max(clicks, int(touch.tapCount));
    event.clickCount = clicks;
    return event;
}

void TouchMouseEmulation::SendMouseEventsFromTouches(const TouchTable& table, const InputManager& input,
                                                     float screenHeight, QueueEventFunction queue)
{
    const Vector3f& delta = input.GetMouseDelta();
    // A button that reports its press but is no longer held still counts as down, so the press is
    // sent now and the release on a later call.
    const bool down[2] = {input.GetMouseButton(0) || input.GetMouseButtonDown(0),
                          input.GetMouseButton(1) || input.GetMouseButtonDown(1)};
    // Compares the squared length, so movement of up to 0.001 pixels sends nothing.
    if (delta.x * delta.x + delta.y * delta.y > 1e-6f)
    {
        InputEvent event = MouseInputEvent(table, input, screenHeight);
        event.type = InputEvent::kMouseMove;
        // GUI y grows downward, so a mouse moving up by 5 gives a delta y of -5.
        event.delta = Vector2f(delta.x, -delta.y);
        // Either button turns the move into a drag. Button 1 is tested last, so with both down the
        // single event carries button 1.
        if (down[0])
            event.type = InputEvent::kMouseDrag;
        if (down[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        queue(event);
    }
    // Mouse2 sends nothing.
    for (int button = 0; button < 2; ++button)
    {
        // Only a change since the previous check sends an event; a held button is not repeated.
        if (down[button] == m_ButtonWasDown[button])
            continue;
        m_ButtonWasDown[button] = down[button];
        InputEvent event = MouseInputEvent(table, input, screenHeight);
        event.type = down[button] ? InputEvent::kMouseDown : InputEvent::kMouseUp;
        event.button = button;
        queue(event);
        if (down[button])
            continue;
        // A release far away afterwards, so that no control stays under a lifted finger.
        InputEvent away;
        // Queued after the real release, so the control under the finger receives its own event
        // first.
        away.type = InputEvent::kMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        queue(away);
    }
}

// The four callbacks do the same work: the phase comes from each ViewTouch, not from which
// callback was called.
void OnTouchesBegan(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches, float viewWidth,
                    float viewHeight)
{
    UpdateTouchTable(GetTouchTable(), touches, allTouches, ScreenGeometry(viewWidth, viewHeight));
}

void OnTouchesMoved(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches, float viewWidth,
                    float viewHeight)
{
    UpdateTouchTable(GetTouchTable(), touches, allTouches, ScreenGeometry(viewWidth, viewHeight));
}

void OnTouchesEnded(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches, float viewWidth,
                    float viewHeight)
{
    UpdateTouchTable(GetTouchTable(), touches, allTouches, ScreenGeometry(viewWidth, viewHeight));
}

void OnTouchesCancelled(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches,
                        float viewWidth, float viewHeight)
{
    UpdateTouchTable(GetTouchTable(), touches, allTouches, ScreenGeometry(viewWidth, viewHeight));
}

void EndTouchFrame()
{
    TouchTable& table = GetTouchTable();
    // The frame is closed before the emulation reads the table, and this happens even when no
    // input manager exists to emulate into.
    table.EndTouchFrame();
    if (InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists()))
        g_MouseEmulation.Simulate(table, *input, ScreenHeight(), &QueueGUIEvent);
}

void ResetTouches()
{
    GetTouchTable().ResetTouches();
    // Sets the remembered touch count to 0, so the next Simulate releases no button on behalf of
    // earlier touches. Where buttons may still be held, ResetInputQueues keeps that memory.
    g_MouseEmulation.Reset();
}

void ResetInputQueues()
{
    // The emulation keeps its memory: the next frame lets go of the buttons the touches held.
    GetTouchTable().ResetInputQueues();
}

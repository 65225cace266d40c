/*
 * Gathers raw input into one queue and plays it, in order, to a receiver once a frame. Window
 * positions are converted to screen pixels as each SDL event arrives, so they use the window size
 * known at that moment; script events join the queue only when their frame is processed, behind
 * what is already waiting. Keys, buttons, touches and text reach the receiver one by one during
 * the frame, while pointer motion and wheel turns are summed and delivered after the last event.
 * The queue and finger table have no lock, so calls must not overlap across threads.
 */
#include "Platform/Input/InputLayer.h"

#include <SDL.h>

#include <algorithm>

namespace
{
const int kMouse0 = 323; // the engine's key code of mouse button 0; 1 and 2 follow
const float kArrowTiltG = 0.5f;

// Engine key codes of the SDL keys that are not plain characters.
int EngineKeyCode(SDL_Keycode key)
{
    // SDL key codes in this range equal the ASCII values the engine uses, so return stays 13 and
    // the A key stays 97.
    if (key >= 8 && key <= 127)
        return int(key); // backspace, tab, return, escape, space, printable characters, delete
    // SDL numbers F1 to F12 without gaps, so an offset is enough: F5 gives 282 + 4 = 286. F13 to
    // F15 lie in a separate run of SDL codes and need their own cases below.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 282 + int(key - SDLK_F1);
    // SDL places keypad 0 after 9 while the engine places it before 1, so 0 cannot share this
    // offset. Keypad 7 gives 257 + 6 = 263.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 257 + int(key - SDLK_KP_1);
    switch (key)
    {
    case SDLK_KP_0: return 256;
    case SDLK_KP_PERIOD: return 266;
    case SDLK_KP_DIVIDE: return 267;
    case SDLK_KP_MULTIPLY: return 268;
    case SDLK_KP_MINUS: return 269;
    case SDLK_KP_PLUS: return 270;
    case SDLK_KP_ENTER: return 271;
    case SDLK_KP_EQUALS: return 272;
    case SDLK_UP: return 273;
    case SDLK_DOWN: return 274;
    case SDLK_RIGHT: return 275;
    case SDLK_LEFT: return 276;
    case SDLK_INSERT: return 277;
    case SDLK_HOME: return 278;
    case SDLK_END: return 279;
    case SDLK_PAGEUP: return 280;
    case SDLK_PAGEDOWN: return 281;
    case SDLK_F13: return 294;
    case SDLK_F14: return 295;
    case SDLK_F15: return 296;
    case SDLK_NUMLOCKCLEAR: return 300;
    case SDLK_CAPSLOCK: return 301;
    case SDLK_SCROLLLOCK: return 302;
    case SDLK_RSHIFT: return 303;
    case SDLK_LSHIFT: return 304;
    case SDLK_RCTRL: return 305;
    case SDLK_LCTRL: return 306;
    case SDLK_RALT: return 307;
    case SDLK_LALT: return 308;
    case SDLK_RGUI: return 309;
    case SDLK_LGUI: return 310;
    case SDLK_MODE: return 313;
    case SDLK_HELP: return 315;
    case SDLK_PRINTSCREEN: return 316;
    case SDLK_SYSREQ: return 317;
    case SDLK_PAUSE: return 19;
    case SDLK_MENU: return 319;
    case SDLK_POWER: return 320;
    case SDLK_UNDO: return 322;
    // 0 means the key has no engine code; HandleSdlEvent drops such a key.
    default: return 0;
    }
}

// The index into m_Arrows, or -1 for any other key, so test the result before indexing. Key code
// 275 gives 2.
int ArrowIndex(int keyCode)
{
    return keyCode >= 273 && keyCode <= 276 ? keyCode - 273 : -1; // up, down, right, left
}
} // namespace

InputLayer::InputLayer() {}

void InputLayer::SetViewSize(int viewWidth, int viewHeight, int screenWidth, int screenHeight)
{
    m_ViewWidth = viewWidth;
    m_ViewHeight = viewHeight;
    m_ScreenWidth = screenWidth;
    m_ScreenHeight = screenHeight;
}

void InputLayer::SetWindowSize(int windowWidth, int windowHeight)
{
    m_WindowWidth = windowWidth;
    m_WindowHeight = windowHeight;
}

float InputLayer::ToScreenX(float windowX) const
{
    // The test is >= 0 because 0 is a size that was set: it must reach the check below, not fall
    // back to the view's size.
    const int width = m_WindowWidth >= 0 ? m_WindowWidth : m_ViewWidth;
    return width > 0 ? windowX / float(width) * float(m_ScreenWidth) : windowX;
}

float InputLayer::ToScreenY(float windowY) const
{
    // The window's origin is its top left, the screen's its bottom left.
    const int height = m_WindowHeight >= 0 ? m_WindowHeight : m_ViewHeight;
    // With a window 300 high and a screen 600 high, window y 75 becomes 600 * (1 - 0.25) = 450.
    return height > 0 ? float(m_ScreenHeight) * (1.0f - windowY / float(height)) : windowY;
}

void InputLayer::AddScript(const InputScript& script)
{
    // Events already delivered go first, so that the index can restart at 0 and the sort cannot
    // bring one of them back to be delivered again.
    m_Script.erase(m_Script.begin(), m_Script.begin() + std::ptrdiff_t(m_NextScriptEvent));
    m_NextScriptEvent = 0;
    m_Script.insert(m_Script.end(), script.events.begin(), script.events.end());
    // The sort must be stable: events of one frame keep their file order, and those of an earlier
    // script stay ahead of those added now.
    std::stable_sort(m_Script.begin(), m_Script.end(),
                     [](const InputLayerEvent& a, const InputLayerEvent& b) { return a.frame < b.frame; });
}

void InputLayer::QueueEvent(const InputLayerEvent& event)
{
    m_Queue.push_back(event);
}

void InputLayer::HandleSdlEvent(const SDL_Event& sdl)
{
    InputLayerEvent event;
    switch (sdl.type)
    {
    case SDL_MOUSEMOTION:
        if (sdl.motion.which == SDL_TOUCH_MOUSEID)
            return; // made by SDL from a finger, which arrives as a touch
        // While the pointer's finger is down its motion is a touch only. No pointer move is
        // queued, so the layer's pointer position stays where it was.
        if (m_PointerFingerDown)
        {
            QueuePointerFinger(kTouchMoved, float(sdl.motion.x), float(sdl.motion.y), sdl.motion.timestamp, 1);
            return;
        }
        event.kind = InputLayerEvent::kPointerMove;
        event.x = ToScreenX(float(sdl.motion.x));
        event.y = ToScreenY(float(sdl.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (sdl.button.which == SDL_TOUCH_MOUSEID)
            return;
        if (sdl.button.button == SDL_BUTTON_LEFT && m_PointerIsFinger)
        {
            const bool down = sdl.type == SDL_MOUSEBUTTONDOWN;
            if (down == m_PointerFingerDown)
                return; // a release whose press began before the pointer was a finger, or a repeat
            m_PointerFingerDown = down;
            // SDL's click count becomes the tap count, so the second press of a double click
            // carries 2; a count of 0 is raised to 1.
            QueuePointerFinger(down ? kTouchBegan : kTouchEnded, float(sdl.button.x), float(sdl.button.y),
                               sdl.button.timestamp, std::max(1, int(sdl.button.clicks)));
            return;
        }
        // SDL numbers the middle button 2 and the right one 3, the engine the other way round,
        // hence the mapping by case. Further buttons are dropped.
        if (sdl.button.button == SDL_BUTTON_LEFT)
            event.button = 0;
        else if (sdl.button.button == SDL_BUTTON_RIGHT)
            event.button = 1;
        else if (sdl.button.button == SDL_BUTTON_MIDDLE)
            event.button = 2;
        else
            return;
        event.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? InputLayerEvent::kPointerDown : InputLayerEvent::kPointerUp;
        event.x = ToScreenX(float(sdl.button.x));
        event.y = ToScreenY(float(sdl.button.y));
        break;
    case SDL_MOUSEWHEEL:
        if (sdl.wheel.which == SDL_TOUCH_MOUSEID)
            return;
        event.kind = InputLayerEvent::kWheel;
        // With flipped scrolling SDL reports the opposite sign, so negating it keeps positive away
        // from the user. The turn travels in the event's x.
        event.x = float(sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        if (sdl.tfinger.touchId == SDL_MOUSE_TOUCHID)
            return; // made by SDL from the mouse, which arrives as the pointer
        event.kind = InputLayerEvent::kTouch;
        event.finger = int64_t(sdl.tfinger.fingerId);
        event.phase = sdl.type == SDL_FINGERDOWN ? kTouchBegan : sdl.type == SDL_FINGERUP ? kTouchEnded : kTouchMoved;
        // Finger positions are fractions of the window, from its top left; SDL stamps events in
        // milliseconds.
        event.x = sdl.tfinger.x * float(m_ScreenWidth);
        // Being fractions, finger positions need no window size, only the flip of y: 0.25 on a
        // screen 600 high becomes 450.
        event.y = (1.0f - sdl.tfinger.y) * float(m_ScreenHeight);
        event.timestamp = double(sdl.tfinger.timestamp) * 0.001;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The system's auto-repeat of a held key is not a new press.
        if (sdl.key.repeat)
            return;
        event.key = EngineKeyCode(sdl.key.keysym.sym);
        if (event.key == 0)
            return;
        event.kind = sdl.type == SDL_KEYDOWN ? InputLayerEvent::kKeyDown : InputLayerEvent::kKeyUp;
        break;
    case SDL_WINDOWEVENT:
        // Pointer events after a resize in the same batch already have the new size.
        if (sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            SetWindowSize(sdl.window.data1, sdl.window.data2);
        return;
    case SDL_TEXTINPUT:
        event.kind = InputLayerEvent::kText;
        event.text = sdl.text.text;
        break;
    case SDL_DISPLAYEVENT:
        if (sdl.display.event != SDL_DISPLAYEVENT_ORIENTATION)
            return;
        // SDL numbers its orientations in a different order, so they are mapped by case; an
        // unknown orientation is dropped.
        switch (sdl.display.data1)
        {
        case SDL_ORIENTATION_PORTRAIT: event.orientation = 1; break;
        case SDL_ORIENTATION_PORTRAIT_FLIPPED: event.orientation = 2; break;
        case SDL_ORIENTATION_LANDSCAPE: event.orientation = 3; break;
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED: event.orientation = 4; break;
        default: return;
        }
        event.kind = InputLayerEvent::kOrientation;
        break;
    default:
        return;
    }
    QueueEvent(event);
}

bool InputLayer::HostHasTouchScreen()
{
    return SDL_GetNumTouchDevices() > 0;
}

// Every press uses the same identity, so ApplyTouch finds the moves and the release by it in the
// finger table.
void InputLayer::QueuePointerFinger(int phase, float windowX, float windowY, uint32_t milliseconds, int tapCount)
{
    InputLayerEvent event;
    event.kind = InputLayerEvent::kTouch;
    event.finger = kPointerFinger;
    event.phase = phase;
    event.x = ToScreenX(windowX);
    event.y = ToScreenY(windowY);
    event.timestamp = double(milliseconds) * 0.001;
    event.tapCount = tapCount;
    QueueEvent(event);
}

void InputLayer::ApplyTouch(const InputLayerEvent& event, double seconds, InputReceiver& receiver)
{
    // A finger not in the table has no earlier position, so its previous point equals its current
    // one.
    float previousX = event.x, previousY = event.y;
    auto finger = std::find_if(m_Fingers.begin(), m_Fingers.end(),
                               [&](const Finger& f) { return f.identity == event.finger; });
    if (finger != m_Fingers.end())
    {
        // The stored position must be read before it is overwritten, or the touch would report no
        // movement.
        previousX = finger->x;
        previousY = finger->y;
        finger->x = event.x;
        finger->y = event.y;
    }
    else if (event.phase == kTouchBegan)
        finger = m_Fingers.insert(m_Fingers.end(), Finger{event.finger, event.x, event.y});
    // The event's set of all touches includes the ones it ends, as a touch event's does.
    std::vector<int64_t> all;
    for (const Finger& f : m_Fingers)
        all.push_back(f.identity);
    // A move or end of a finger that never began here is not added to the table, yet the set must
    // still contain the touch being reported.
    if (finger == m_Fingers.end())
        all.push_back(event.finger);
    // The fingers are kept even when the event is dropped below, so that a finger lifted meanwhile
    // is missing from the next event's set and the table cancels it.
    if ((event.phase == kTouchEnded || event.phase == kTouchCanceled) && finger != m_Fingers.end())
        m_Fingers.erase(finger);

    // Screen pixels (origin bottom left) back to the view's points (origin top left), so that the
    // shell's mapping gives the same pixels again. A view or screen without area maps nothing.
    if (m_ViewWidth <= 0 || m_ViewHeight <= 0 || m_ScreenWidth <= 0 || m_ScreenHeight <= 0)
        return;
    // For a screen of 640 by 960 and a view of 320 by 480, pixel (160, 720) maps to the point (80,
    // 120).
    auto viewX = [&](float x) { return double(x) / double(m_ScreenWidth) * double(m_ViewWidth); };
    auto viewY = [&](float y) { return (1.0 - double(y) / double(m_ScreenHeight)) * double(m_ViewHeight); };
    ViewTouch touch;
    touch.identity = event.finger;
    touch.phase = event.phase;
    touch.x = viewX(event.x);
    touch.y = viewY(event.y);
    touch.previousX = viewX(previousX);
    touch.previousY = viewY(previousY);
    // SDL's fingers and a script's touches count no taps; the pointer's finger counts clicks.
    touch.tapCount = event.tapCount;
    touch.timestamp = event.timestamp >= 0.0 ? event.timestamp : seconds;
    // Each queued touch event makes its own call with one changed touch, so two fingers moving in
    // one frame arrive as two calls.
    receiver.OnTouches({touch}, all);
}

void InputLayer::ApplyPointer(const InputLayerEvent& event, InputReceiver& receiver)
{
    // Differences add up over the frame: moves from x 100 to 110 and then to 105 leave a delta of
    // 5. Presses and releases carry a position too and count as motion.
    m_PointerDeltaX += event.x - m_PointerX;
    m_PointerDeltaY += event.y - m_PointerY;
    m_PointerX = event.x;
    m_PointerY = event.y;
    m_PointerMoved = true;
    // The button reaches the receiver at once, but the position only after all events, so a press
    // followed by a move in the same frame is seen at the later position.
    if (event.kind == InputLayerEvent::kPointerDown || event.kind == InputLayerEvent::kPointerUp)
        receiver.SetKeyState(kMouse0 + event.button, event.kind == InputLayerEvent::kPointerDown);
}

void InputLayer::ApplyArrowTilt(InputReceiver& receiver)
{
    // A window has no accelerometer: the held arrows stand for the device's tilt.
    const float x = (m_Arrows[2] ? kArrowTiltG : 0.0f) - (m_Arrows[3] ? kArrowTiltG : 0.0f);
    // Opposite arrows held together cancel out; up alone gives y 0.5.
    const float y = (m_Arrows[0] ? kArrowTiltG : 0.0f) - (m_Arrows[1] ? kArrowTiltG : 0.0f);
    receiver.SetTilt(x, y, 0.0f);
}

void InputLayer::ProcessFrame(int frame, double seconds, InputReceiver& receiver)
{
    // Comparing with <= also delivers events whose frame has already passed, such as those of a
    // script added late.
    while (m_NextScriptEvent < m_Script.size() && m_Script[m_NextScriptEvent].frame <= frame)
        m_Queue.push_back(m_Script[m_NextScriptEvent++]);
    std::vector<InputLayerEvent> events;
    // Emptying the queue before dispatch means an event queued by the receiver during this loop
    // waits for the next frame and leaves the iteration undisturbed.
    events.swap(m_Queue);

    m_PointerMoved = false;
    m_PointerDeltaX = m_PointerDeltaY = m_Wheel = 0.0f;
    for (const InputLayerEvent& event : events)
    {
        switch (event.kind)
        {
        case InputLayerEvent::kPointerMove:
        case InputLayerEvent::kPointerDown:
        case InputLayerEvent::kPointerUp: ApplyPointer(event, receiver); break;
        case InputLayerEvent::kWheel: m_Wheel += event.x; break;
        case InputLayerEvent::kTouch: ApplyTouch(event, seconds, receiver); break;
        case InputLayerEvent::kKeyDown:
        case InputLayerEvent::kKeyUp:
        {
            const bool down = event.kind == InputLayerEvent::kKeyDown;
            receiver.SetKeyState(event.key, down);
            // Only a change of an arrow sends a tilt, so a repeated press does not overwrite one
            // set by an acceleration event since. The held state is kept even with arrow tilt off.
            if (ArrowIndex(event.key) >= 0 && m_Arrows[ArrowIndex(event.key)] != down)
            {
                m_Arrows[ArrowIndex(event.key)] = down;
                if (m_ArrowTilt)
                    ApplyArrowTilt(receiver);
            }
            break;
        }
        case InputLayerEvent::kText: receiver.AddText(event.text); break;
        case InputLayerEvent::kAcceleration: receiver.SetTilt(event.x, event.y, event.z); break;
        case InputLayerEvent::kOrientation: receiver.SetDeviceOrientation(event.orientation); break;
        case InputLayerEvent::kApp:
        case InputLayerEvent::kNotification:
        case InputLayerEvent::kTapControl: break; // the shell's, taken out before
        }
    }
    // Without a pointer event the receiver keeps whatever mouse position it has.
    if (m_PointerMoved)
        receiver.SetMousePosition(m_PointerX, m_PointerY);
    // Sent every frame, zeros included, so that the last frame's motion does not linger.
    receiver.SetMouseDelta(m_PointerDeltaX, m_PointerDeltaY, m_Wheel);
}

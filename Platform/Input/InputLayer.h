#pragma once
// The input layer: pointer (buttons 0-2, position, wheel), touches (sixteen slots with phases,
// several fingers), keys, typed text and acceleration, from SDL2 events in a window (the arrow
// keys tilt the device there), from an input script in headless runs, or queued by tests. Once a
// frame the shell calls ProcessFrame, which hands what arrived to an InputReceiver: the pointer,
// keys and text as they are, touches as the view's touch events (view points, origin top left)
// and the tilt the device's sensor should feel.
//
// Input script (MIREL_INPUT=<file>): UTF-8 text, one event a line; blank lines and lines starting
// with '#' are skipped. A line is `<frame> <event> <arguments>`, words separated by blanks:
//   <frame>                   the player frame (1 = the run's first) whose scripts see the event
//                             (every player frame is an input frame, the extra ones the shell
//                             runs for a rebuilt surface or a turned view too)
//   pointer move X Y          the mouse pointer moves to (X, Y)
//   pointer down B X Y        mouse button B (0 left, 1 right, 2 middle) goes down at (X, Y)
//   pointer up B X Y          and up
//   wheel D                   the scroll wheel turns by D (positive away from the user)
//   touch F PHASE X Y         finger F (any integer) with PHASE began, moved, stationary, ended
//                             or cancelled at (X, Y)
//   key down K  /  key up K   the key of engine key code K (13 return, 273 up arrow, ...)
//   text T                    the text T (the rest of the line after one blank) is typed
//   accel X Y Z               an accelerometer sample, in g
//   orientation O             the device turns to orientation O: 1 portrait, 2 upside down,
//                             3 landscape right, 4 landscape left (the shell turns the views
//                             after the frame, before the next one's input)
//   app STATE                 the application's life cycle: resign, active, background,
//                             foreground, memory (a low-memory warning) or terminate
//   notification JSON         a notification reaches the application (the rest of the line, a
//                             JSON object: {"remote": payload}, {"local": fields},
//                             {"token": "hex digits"} or {"error": "description"})
//                             app and notification lines are the shell's: it takes them out of
//                             the script (SplitShellEvents) and counts their frames as the frames
//                             it starts, paused ones included
//   tap NAME                  the shell presses the player control named NAME (the rest of the
//                             line; "A|B" presses the first of A and B found; of several of one
//                             name, the one drawn last) at its middle where the frame before
//                             showed it, as the layout report names and places controls: a
//                             finger on a touch device, the left mouse button on one with a
//                             pointer, released on the next frame; a name not shown is refused
//                             with one error (the shell takes these lines out: SplitControlTaps)
// Positions are screen pixels with the origin at the bottom left (a touch's reach the receiver as
// the view points that map back to them). An accel line tilts the device until the next one, as
// the game sees it. Events of one frame apply in
// file order; each lands once, on its frame. A malformed line is refused with one error naming
// the file, the line and the reason, and the rest of the script still runs.

#include "Platform/Input/TouchTable.h" // TouchPhase

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

// One raw input happening as the layer queues it. (Not the engine's GUI InputEvent: the two are
// linked into one program, so they cannot share a name.)
struct InputLayerEvent
{
    enum Kind
    {
        kPointerMove,
        kPointerDown,
        kPointerUp,
        kWheel,
        kTouch,
        kKeyDown,
        kKeyUp,
        kText,
        kAcceleration,
        kOrientation,
        kApp,          // text: the state word
        kNotification, // text: the JSON
        kTapControl    // text: the control's name
    };
    Kind kind = kPointerMove;
    int frame = 0;          // script events: the frame they land on
    float x = 0.0f, y = 0.0f, z = 0.0f; // position (pixels), wheel turn (x), acceleration (g)
    int button = 0;         // pointer button
    int64_t finger = 0;     // touch identity
    int phase = 0;          // TouchPhase
    int key = 0;            // engine key code
    int orientation = 0;    // device orientation 1-4
    double timestamp = -1.0; // seconds on the source's clock; below 0: the frame's time
    int tapCount = 1;        // touches: the taps in quick succession this one completes
    std::string text;
};

// One touch of a touch event, as the view reports it: positions in view points, origin top left.
struct ViewTouch
{
    int64_t identity; // the source's finger
    int phase;        // TouchPhase
    double x, y;      // where it is
    double previousX, previousY; // where it was at its previous event
    int tapCount;
    double timestamp; // seconds
};

// Where a processed frame goes: the shell forwards each call to the engine's input state.
class InputReceiver
{
public:
    virtual ~InputReceiver() {}
    virtual void SetKeyState(int keyCode, bool down) = 0;
    virtual void SetMousePosition(float x, float y) = 0;
    // Pointer motion this frame (pixels) and the wheel's turn.
    virtual void SetMouseDelta(float x, float y, float wheel) = 0;
    // One touch event: its changed touches and the identities of every touch still down (those
    // it ends included).
    virtual void OnTouches(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches) = 0;
    // The tilt the device feels from now on, in g, as the game should see it.
    virtual void SetTilt(float x, float y, float z) = 0;
    virtual void AddText(const std::string& text) = 0;
    // The device turned to orientation 1-4.
    virtual void SetDeviceOrientation(int) {}
};

// A parsed input script: its valid events in frame order (file order within a frame).
struct InputScript
{
    std::vector<InputLayerEvent> events;
    int refusedLines = 0;
};
// Parses script text; each malformed line is logged once as "<file>:<line>: <reason>" and skipped.
InputScript ParseInputScript(const std::string& text, const std::string& fileName);
// Reads and parses a file; false, with one logged error, when it cannot be read.
bool LoadInputScript(const std::string& path, InputScript& script);
// Moves the script's app and notification events, in frame order, out to the shell.
std::vector<InputLayerEvent> SplitShellEvents(InputScript& script);
// Moves the script's taps on named controls, in frame order, out to the shell.
std::vector<InputLayerEvent> SplitControlTaps(InputScript& script);

class InputLayer
{
public:
    InputLayer();

    // The view's size in points and the screen's in pixels, which touches map between. A view of
    // width or height 0 takes no touch: they are dropped.
    void SetViewSize(int viewWidth, int viewHeight, int screenWidth, int screenHeight);
    // The window's size in its own units, which the pointer's positions are in (the window need
    // not have the view's shape: the view turns, the window does not, and a window manager may
    // resize it). A window resized meanwhile takes its new size from its own event. Until it is
    // set the view's size serves; a window without area leaves positions as they are.
    void SetWindowSize(int windowWidth, int windowHeight);
    // Windowed runs: the arrow keys tilt the device by half a g along x (left, right) and y.
    void SetArrowKeyTilt(bool on) { m_ArrowTilt = on; }
    // A touch device's game in a window of a host without a touch screen: the primary mouse
    // button is one finger. Its press begins a touch at the pointer (a press soon after the last
    // one, near it, is the host's double click and counts as the second tap), motion with it held
    // moves the touch and its release ends it; the button itself is then no pointer button, so
    // that the touch's own mouse emulation presses Mouse0 once. The other buttons, the wheel and
    // the pointer's motion with no button held stay the mouse's.
    void SetPointerIsFinger(bool on) { m_PointerIsFinger = on; }
    // Whether the host has a touch screen (SDL's video must be up).
    static bool HostHasTouchScreen();
    // The identity of the pointer's finger.
    static constexpr int64_t kPointerFinger = -0x504f494e54; // no SDL finger's: theirs count up from 0
    // Script events wait for their frames; a second script adds to the first.
    void AddScript(const InputScript& script);
    // Tests and tools: applies at the next ProcessFrame.
    void QueueEvent(const InputLayerEvent& event);
    // SDL2 input events become queued events; other events are ignored.
    void HandleSdlEvent(const SDL_Event& event);

    // Frame `frame` (1-based): takes its script events and hands everything queued, in order, to
    // the receiver. `seconds`: the frame's time, the timestamp of its script events.
    void ProcessFrame(int frame, double seconds, InputReceiver& receiver);

private:
    struct Finger
    {
        int64_t identity;
        float x, y; // screen pixels at its last event
    };
    void ApplyTouch(const InputLayerEvent& event, double seconds, InputReceiver& receiver);
    void ApplyPointer(const InputLayerEvent& event, InputReceiver& receiver);
    void ApplyArrowTilt(InputReceiver& receiver);
    void QueuePointerFinger(int phase, float windowX, float windowY, uint32_t milliseconds, int tapCount);
    float ToScreenX(float windowX) const;
    float ToScreenY(float windowY) const;
    std::vector<InputLayerEvent> m_Script; // sorted by frame
    size_t m_NextScriptEvent = 0;
    std::vector<InputLayerEvent> m_Queue;
    std::vector<Finger> m_Fingers; // fingers down, for previous points and the event's set of all touches
    int m_ViewWidth = 0, m_ViewHeight = 0, m_ScreenWidth = 0, m_ScreenHeight = 0;
    int m_WindowWidth = -1, m_WindowHeight = -1; // below 0: not set, the view's size serves
    bool m_ArrowTilt = false;
    bool m_PointerIsFinger = false;
    bool m_PointerFingerDown = false; // the primary button's touch has begun and not ended
    bool m_Arrows[4] = {false, false, false, false}; // up, down, right, left held
    float m_PointerX = 0.0f, m_PointerY = 0.0f;
    float m_PointerDeltaX = 0.0f, m_PointerDeltaY = 0.0f, m_Wheel = 0.0f;
    bool m_PointerMoved = false;
};

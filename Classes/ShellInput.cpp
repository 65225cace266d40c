#include "Classes/ShellInput.h"

#include "Classes/Keyboard.h"
#include "Classes/LayoutReport.h"
#include "Classes/ShellSettings.h"
#include "Classes/TouchInput.h"
#include "Platform/Input/InputLayer.h"
#include "Platform/Input/MotionSensors.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/ShellWindow.h"
#include "Platform/Shell/TouchKeyboard.h"
#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/Utilities/VerboseLog.h"
#include "Runtime/Utilities/Word.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
void QueueGUIEvent(const InputEvent& event)
{
    if (GUIManager* gui = GetGUIManager())
        gui->QueueEvent(event);
}

// The engine's key codes of the mouse buttons 0-6 and of the two shift keys.
const int kFirstMouseKey = 323, kLastMouseKey = 329;
const int kRightShiftKey = 303, kLeftShiftKey = 304;

bool IsMouseButtonKey(int keyCode)
{
    return keyCode >= kFirstMouseKey && keyCode <= kLastMouseKey;
}

// The character a key types, for the GUI's key events: printable ASCII as itself, Tab as 9 and
// either return key as a line feed; other keys type nothing.
uint16_t KeyCharacter(int keyCode)
{
    if (keyCode == 9)
        return 9;
    if (keyCode == 13 || keyCode == 271)
        return 10;
    return keyCode >= 32 && keyCode < 127 ? uint16_t(keyCode) : 0;
}

// The layer's frame into the engine: keys and the mouse to the input manager, touch events to the
// view's touch callbacks, the tilt to the motion sensors.
class EngineInputReceiver : public InputReceiver
{
public:
    explicit EngineInputReceiver(MotionSensors& sensors) : m_Sensors(sensors) {}
    float viewWidth = 0.0f, viewHeight = 0.0f; // the frame's view size
    void SetKeyState(int keyCode, bool down) override
    {
        // While the on-screen keyboard is up it takes the typing keys: Return is its Done,
        // Escape its Cancel, backspace removes its last character.
        if (TouchKeyboard::IsVisible() && (keyCode == 13 || keyCode == 271 || keyCode == 8 || keyCode == 27))
        {
            if (down)
                keyCode == 8 ? BackspaceTouchKeyboard() : keyCode == 27 ? CancelTouchKeyboard() : FinishTouchKeyboard();
            return;
        }
        InputManager* input = Input();
        if (!input)
            return;
        input->SetKeyState(KeyCode(keyCode), down);
        if (IsMouseButtonKey(keyCode))
            return; // the mouse emulation below makes the pointer's GUI events
        InputEvent event;
        event.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
        event.keyCode = uint16_t(keyCode);
        event.character = down ? KeyCharacter(keyCode) : 0;
        const bool shift = input->GetKey(kLeftShiftKey) || input->GetKey(kRightShiftKey);
        event.modifiers = shift ? 1 : 0;
        QueueGUIEvent(event);
    }
    void SetMousePosition(float x, float y) override
    {
        if (InputManager* input = Input())
            input->SetMousePosition(Vector2f(x, y));
    }
    void SetMouseDelta(float x, float y, float wheel) override
    {
        InputManager* input = Input();
        if (!input)
            return;
        input->SetMouseDelta(Vector3f(x, y, wheel));
        if (wheel == 0.0f)
            return;
        // The wheel scrolls GUI scroll views under the pointer: a turn away from the user (up)
        // scrolls towards the top, so the GUI's delta points the other way.
        InputEvent event;
        event.type = InputEvent::kScrollWheel;
        const ScreenManager* screen = GetScreenManagerPtr();
        const float height = screen ? float(screen->GetHeight()) : 0.0f;
        event.mousePosition = Vector2f(input->GetMousePosition().x, height - input->GetMousePosition().y);
        event.delta = Vector2f(0.0f, -wheel);
        QueueGUIEvent(event);
    }
    void OnTouches(const std::vector<ViewTouch>& touches, const std::vector<int64_t>& allTouches) override
    {
        if (touches.empty())
            return;
        switch (touches[0].phase)
        {
        case kTouchBegan: OnTouchesBegan(touches, allTouches, viewWidth, viewHeight); break;
        case kTouchEnded: OnTouchesEnded(touches, allTouches, viewWidth, viewHeight); break;
        case kTouchCanceled: OnTouchesCancelled(touches, allTouches, viewWidth, viewHeight); break;
        default: OnTouchesMoved(touches, allTouches, viewWidth, viewHeight); break;
        }
    }
    void SetTilt(float x, float y, float z) override { m_Sensors.SetTilt(x, y, z); }
    // Typed text goes to the on-screen keyboard, when one is up.
    void AddText(const std::string& text) override { TypeIntoTouchKeyboard(text); }
    // Only noted: turning the views runs engine frames, which must not run inside this frame's
    // input. The last turn of a frame counts.
    void SetDeviceOrientation(int orientation) override { turnedTo = orientation; }
    int turnedTo = 0;

private:
    static InputManager* Input() { return static_cast<InputManager*>(GetInputManagerIfExists()); }
    MotionSensors& m_Sensors;
};

struct ShellInputState
{
    ShellInputState() : sensors(GetTouchTable()), receiver(sensors) {}
    InputLayer layer;
    MotionSensors sensors;
    EngineInputReceiver receiver;
    std::vector<InputLayerEvent> shellEvents; // the script's app and notification lines, by frame
    size_t nextShellEvent = 0;
    std::vector<InputLayerEvent> taps; // the script's taps on named controls, by frame
    size_t nextTap = 0;
    std::vector<LayoutReportItem> controls; // of the frame presented last that a tap needed
    bool controlsKept = false;
    std::vector<InputLayerEvent> releases; // the taps' second halves, for the next frame
    int64_t nextTapFinger = 0;
};
std::unique_ptr<ShellInputState> g_Input;

// A tap's fingers are no script's or SDL's: those are small numbers counting up from 0.
const int64_t kFirstTapFinger = 0x7461700000;

// The taps due by `frame` pressed where the kept controls are: down in this frame, up in the next,
// as a finger on a touch device and as the left mouse button on one with a pointer.
void PressDueTaps(int frame)
{
    ShellInputState& input = *g_Input;
    for (InputLayerEvent& release : input.releases)
        input.layer.QueueEvent(release);
    input.releases.clear();
    const ScreenManager* screen = GetScreenManagerPtr();
    const float screenHeight = screen ? float(screen->GetHeight()) : 0.0f;
    const bool touchDevice = GetDeviceProfile().platformCode == 8;
    while (input.nextTap < input.taps.size() && input.taps[input.nextTap].frame <= frame)
    {
        const InputLayerEvent& tap = input.taps[input.nextTap++];
        Rectf rect;
        if (!input.controlsKept || !FindLayoutControl(input.controls, tap.text, rect))
        {
            ErrorString(Format("InputScript: the tap of frame %d finds no control '%s' on the screen (there are: %s)", tap.frame,
                               tap.text.c_str(), input.controlsKept ? LayoutControlNames(input.controls).c_str() : ""));
            continue;
        }
        // The middle of the control, in the script's screen pixels from the bottom left.
        InputLayerEvent event;
        event.frame = frame;
        event.x = float(int(rect.x + rect.width * 0.5f));
        event.y = screenHeight - float(int(rect.y + rect.height * 0.5f));
        if (touchDevice)
        {
            event.kind = InputLayerEvent::kTouch;
            event.finger = kFirstTapFinger + input.nextTapFinger++;
            event.phase = kTouchBegan;
            input.layer.QueueEvent(event);
            event.phase = kTouchEnded;
            input.releases.push_back(event);
        }
        else
        {
            event.kind = InputLayerEvent::kPointerMove;
            input.layer.QueueEvent(event);
            event.kind = InputLayerEvent::kPointerDown;
            event.button = 0;
            input.layer.QueueEvent(event);
            event.kind = InputLayerEvent::kPointerUp;
            input.releases.push_back(event);
        }
        LogVerbose(Format("InputScript: frame %d taps '%s' at (%d, %d)", frame, tap.text.c_str(), int(event.x), int(event.y)));
    }
    input.controlsKept = false;
}

void ForwardSdlEvent(const SDL_Event& event, void* user)
{
    static_cast<InputLayer*>(user)->HandleSdlEvent(event);
}
} // namespace

void InstallShellInput(ShellWindow& window, bool windowed)
{
    g_Input.reset(new ShellInputState());
    ResetTouches();
    InstallShellKeyboard();
    g_Input->layer.SetArrowKeyTilt(windowed);
    // A handheld's game in a window is played with the mouse as its finger, unless the host has
    // a touch screen of its own.
    if (windowed && GetDeviceProfile().platformCode == 8 && !InputLayer::HostHasTouchScreen())
    {
        g_Input->layer.SetPointerIsFinger(true);
        LogVerbose("The primary mouse button is a finger: the host has no touch screen");
    }
    window.SetEventListener(&ForwardSdlEvent, &g_Input->layer);
    const char* scriptPath = std::getenv("MIREL_INPUT");
    if (scriptPath && *scriptPath)
    {
        InputScript script;
        // A relative path is the user's, from the folder the game was started in.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(scriptPath, error);
        if (LoadInputScript(error ? std::string(scriptPath) : absolute.string(), script))
        {
            g_Input->shellEvents = SplitShellEvents(script);
            g_Input->taps = SplitControlTaps(script);
            if (!g_Input->taps.empty())
                StartLayoutCollecting();
            g_Input->layer.AddScript(script);
        }
    }
    // A window's sensor samples on its own thread, as a device's does; a headless run samples once
    // a frame on the frame's clock, so that a scripted run repeats.
    if (ScreenManager* screen = GetScreenManagerPtr())
        g_Input->sensors.SetInterfaceOrientation(screen->GetScreenOrientation());
    g_Input->sensors.Start(GetAccelerometerFrequency(),
                           windowed ? MotionSensors::kSampleOnThread : MotionSensors::kSampleOnFrame);
}

void UninstallShellInput(ShellWindow& window)
{
    window.SetEventListener(nullptr, nullptr);
    UninstallShellKeyboard();
    if (g_Input)
        g_Input->sensors.Stop();
    g_Input.reset();
}

void ProcessShellInputFrame(int frame, int viewWidth, int viewHeight, int windowWidth, int windowHeight)
{
    if (!g_Input)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    g_Input->layer.SetViewSize(viewWidth, viewHeight, screen ? screen->GetWidth() : viewWidth,
                               screen ? screen->GetHeight() : viewHeight);
    g_Input->layer.SetWindowSize(windowWidth, windowHeight);
    g_Input->receiver.viewWidth = float(viewWidth);
    g_Input->receiver.viewHeight = float(viewHeight);
    const double seconds = GetTimeSinceStartup();
    DeliverShellKeyboardNotifications();
    PressDueTaps(frame);
    g_Input->layer.ProcessFrame(frame, seconds, g_Input->receiver);
    if (screen)
        g_Input->sensors.SetInterfaceOrientation(screen->GetScreenOrientation());
    g_Input->sensors.SampleFromFrame(seconds);
    EndTouchFrame();
}

int TakeShellDeviceOrientation()
{
    if (!g_Input)
        return 0;
    const int orientation = g_Input->receiver.turnedTo;
    g_Input->receiver.turnedTo = 0;
    return orientation;
}

std::vector<InputLayerEvent> TakeShellScriptEvents(int shellFrame)
{
    std::vector<InputLayerEvent> due;
    if (!g_Input)
        return due;
    while (g_Input->nextShellEvent < g_Input->shellEvents.size() &&
           g_Input->shellEvents[g_Input->nextShellEvent].frame <= shellFrame)
        due.push_back(g_Input->shellEvents[g_Input->nextShellEvent++]);
    return due;
}

InputLayer* GetShellInputLayer()
{
    return g_Input ? &g_Input->layer : nullptr;
}

bool ShellTapsDueBy(int frame)
{
    return g_Input && g_Input->nextTap < g_Input->taps.size() && g_Input->taps[g_Input->nextTap].frame <= frame;
}

void KeepControlsForShellTaps(const std::vector<LayoutReportItem>& items)
{
    if (!g_Input)
        return;
    g_Input->controls.clear();
    for (const LayoutReportItem& item : items)
        if (item.kind == LayoutReportItem::kControl)
            g_Input->controls.push_back(item);
    g_Input->controlsKept = true;
}

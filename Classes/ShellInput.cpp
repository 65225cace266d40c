#include "Classes/ShellInput.h"

#include "Platform/Input/InputLayer.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/ShellInputServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <cfloat>
#include <cstdlib>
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

// The layer's frame into the engine: keys and the mouse to the input manager, touches and
// acceleration to the table the Input bindings read.
class EngineInputReceiver : public InputReceiver
{
public:
    void SetKeyState(int keyCode, bool down) override
    {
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
        if (InputManager* input = Input())
            input->SetMouseDelta(Vector3f(x, y, wheel));
    }
    void SetTouches(const TouchRecord* touches, int count) override
    {
        ShellTouch copies[kShellTouchSlots];
        const int kept = count < kShellTouchSlots ? count : kShellTouchSlots;
        for (int i = 0; i < kept; ++i)
            copies[i] = ShellTouch{touches[i].fingerId, touches[i].positionX, touches[i].positionY, touches[i].deltaX,
                                   touches[i].deltaY,   touches[i].deltaTime, touches[i].tapCount,  touches[i].phase};
        ::SetTouches(copies, kept);
    }
    void SetAcceleration(float x, float y, float z) override { ::SetAcceleration(Vector3f(x, y, z)); }
    // Typed text has no reader in the engine yet (the on-screen keyboard takes it when it comes).
    void AddText(const std::string&) override {}

private:
    static InputManager* Input() { return static_cast<InputManager*>(GetInputManagerIfExists()); }
};

struct ShellInputState
{
    InputLayer layer;
    EngineInputReceiver receiver;
    int frame = 0; // player frames so far
    bool buttonWasDown[2] = {false, false}; // mouse buttons 0 and 1 at the previous frame's check
};
std::unique_ptr<ShellInputState> g_Input;

// A GUI pointer event at the input manager's mouse position, in GUI coordinates (origin at the
// top left), as a touch with the largest tap count of the live touches.
InputEvent MouseInputEvent(const InputManager& input, int screenHeight)
{
    InputEvent event;
    event.mousePosition = Vector2f(input.GetMousePosition().x, float(screenHeight) - input.GetMousePosition().y);
    event.pressure = 1.0f;
    int clicks = 1;
    ShellTouch touch;
    for (int i = 0; GetTouch(i, touch); ++i)
        if (touch.tapCount > clicks)
            clicks = touch.tapCount;
    event.clickCount = clicks;
    return event;
}

void SendMouseButtonEvent(const InputManager& input, int screenHeight, int button, bool down)
{
    InputEvent event = MouseInputEvent(input, screenHeight);
    event.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    event.button = button;
    QueueGUIEvent(event);
    if (down)
        return;
    // A release far away afterwards, so that no control stays under a lifted finger.
    InputEvent away;
    away.type = InputEvent::kMouseUp;
    away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
    QueueGUIEvent(away);
}

// The frame's mouse (real or emulated from the touches) as GUI events: a move or drag when it
// moved, then a press or release for each of the first two buttons that changed.
void SendMouseEventsFromTouches(ShellInputState& shell, int screenHeight)
{
    InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists());
    if (!input)
        return;
    const Vector3f& delta = input->GetMouseDelta();
    const bool down[2] = {input->GetMouseButton(0) || input->GetMouseButtonDown(0),
                          input->GetMouseButton(1) || input->GetMouseButtonDown(1)};
    if (delta.x * delta.x + delta.y * delta.y > 1e-6f)
    {
        InputEvent event = MouseInputEvent(*input, screenHeight);
        event.type = InputEvent::kMouseMove;
        event.delta = Vector2f(delta.x, -delta.y);
        if (down[0])
            event.type = InputEvent::kMouseDrag;
        if (down[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        QueueGUIEvent(event);
    }
    for (int button = 0; button < 2; ++button)
        if (down[button] != shell.buttonWasDown[button])
        {
            SendMouseButtonEvent(*input, screenHeight, button, down[button]);
            shell.buttonWasDown[button] = down[button];
        }
}

void ForwardSdlEvent(const SDL_Event& event, void* user)
{
    static_cast<InputLayer*>(user)->HandleSdlEvent(event);
}
} // namespace

void InstallShellInput(ShellWindow& window, bool windowed)
{
    g_Input.reset(new ShellInputState());
    g_Input->layer.SetArrowKeyTilt(windowed);
    window.SetEventListener(&ForwardSdlEvent, &g_Input->layer);
    const char* scriptPath = std::getenv("MIREL_INPUT");
    if (scriptPath && *scriptPath)
    {
        InputScript script;
        if (LoadInputScript(scriptPath, script))
            g_Input->layer.AddScript(script);
    }
}

void UninstallShellInput(ShellWindow& window)
{
    window.SetEventListener(nullptr, nullptr);
    g_Input.reset();
}

void ProcessShellInputFrame(int viewWidth, int viewHeight)
{
    if (!g_Input)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    g_Input->layer.SetViewSize(viewWidth, viewHeight, screen ? screen->GetWidth() : viewWidth,
                               screen ? screen->GetHeight() : viewHeight);
    g_Input->layer.ProcessFrame(++g_Input->frame, GetTimeSinceStartup(), g_Input->receiver);
    SendMouseEventsFromTouches(*g_Input, screen ? screen->GetHeight() : viewHeight);
}

InputLayer* GetShellInputLayer()
{
    return g_Input ? &g_Input->layer : nullptr;
}

#include "Classes/ShellInput.h"

#include "Platform/Input/InputLayer.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/ShellInputServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <cstdlib>
#include <memory>

namespace
{
// The layer's frame into the engine: keys and the mouse to the input manager, touches and
// acceleration to the table the Input bindings read.
class EngineInputReceiver : public InputReceiver
{
public:
    void SetKeyState(int keyCode, bool down) override
    {
        if (InputManager* input = Input())
            input->SetKeyState(KeyCode(keyCode), down);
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
};
std::unique_ptr<ShellInputState> g_Input;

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
}

InputLayer* GetShellInputLayer()
{
    return g_Input ? &g_Input->layer : nullptr;
}

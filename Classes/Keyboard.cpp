/*
 * Connects the keyboard to SDL's text input and plays the part of the system keyboard. The host's
 * two responder callbacks switch text input on or off and queue an event;
 * DeliverShellKeyboardNotifications later empties that queue and posts the matching notifications
 * with geometry from SystemKeyboardFrame. Delivery does nothing until InstallShellKeyboard has
 * run.
 */
#include "Classes/Keyboard.h"

#include "Classes/ShellSettings.h"
#include "Classes/ViewHierarchy.h"
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/NotificationCenter.h"

#include <SDL.h>

#include <cmath>
#include <vector>

namespace
{
enum SystemKeyboardEvent
{
    kCameUp,
    kWentDown
};

bool SdlVideoRuns()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

class ShellKeyboardHost : public KeyboardShellHost
{
public:
    float GetMainViewHeight() override { return GetMainViewTransform().bounds.height; }
    // The game view covers the whole screen: no status bar is shown over it.
    float GetStatusBarHeight() override { return 0.0f; }
    float GetScreenDpi() override { return ::GetScreenDpi(); }
    void InputBecameFirstResponder(const KeyboardTextInput& input, bool) override
    {
        // Without SDL's video subsystem the text input calls are skipped, but the event is still
        // queued, so the notifications come either way.
        if (SdlVideoRuns())
        {
            SDL_Rect rect = {int(input.frame.x), int(input.frame.y), int(input.frame.width), int(input.frame.height)};
            SDL_SetTextInputRect(&rect);
            SDL_StartTextInput();
        }
        events.push_back(kCameUp);
    }
    void InputResignedFirstResponder() override
    {
        if (SdlVideoRuns())
            SDL_StopTextInput();
        events.push_back(kWentDown);
    }
    std::vector<SystemKeyboardEvent> events;
};
ShellKeyboardHost g_Host;
bool g_Installed = false;
} // namespace

KeyboardRect SystemKeyboardFrame(float viewWidth, float viewHeight)
{
    const bool landscape = viewWidth > viewHeight;
    // A 1024 x 768 view gets a height of 352 and y = 416; a 768 x 1024 view gets 264 and y = 760.
    // A square view counts as portrait.
    const float height = std::round(viewHeight * (landscape ? 352.0f / 768.0f : 264.0f / 1024.0f));
    KeyboardRect frame;
    frame.x = 0.0f;
    frame.y = viewHeight - height;
    frame.width = viewWidth;
    frame.height = height;
    return frame;
}

void InstallShellKeyboard()
{
    if (!KeyboardDelegate::InstanceIfExists())
        KeyboardDelegate::Initialize();
    g_Host.events.clear();
    SetKeyboardShellHost(&g_Host);
    g_Installed = true;
    // Text events only while an input takes them.
    if (SdlVideoRuns())
        SDL_StopTextInput();
}

void UninstallShellKeyboard()
{
    // Another host may have been set since, so only this one is taken out. The delegate itself is
    // left in place.
    if (GetKeyboardShellHost() == &g_Host)
        SetKeyboardShellHost(nullptr);
    g_Host.events.clear();
    g_Installed = false;
}

void DeliverShellKeyboardNotifications()
{
    if (!g_Installed || g_Host.events.empty())
        return;
    std::vector<SystemKeyboardEvent> events;
    // The queue is emptied before posting, so an event queued by an observer during the loop does
    // not disturb it and waits for the next call.
    events.swap(g_Host.events);
    const ViewBounds& view = GetMainViewTransform().bounds;
    const KeyboardRect up = SystemKeyboardFrame(view.width, view.height);
    for (SystemKeyboardEvent event : events)
    {
        KeyboardNotification notification;
        notification.hasUserInfo = true;
        notification.hasCenterEnd = true;
        notification.bounds.width = up.width;
        notification.bounds.height = up.height;
        notification.frameEnd = up;
        if (event == kCameUp)
        {
            notification.centerEndX = up.x + up.width / 2;
            notification.centerEndY = up.y + up.height / 2;
            PostNotification(kKeyboardDidShowNotification, &notification);
            PostNotification(kKeyboardDidChangeFrameNotification, &notification);
        }
        else
        {
            // Going down, the keyboard ends just below the view.
            notification.frameEnd.y = view.height;
            notification.centerEndX = up.x + up.width / 2;
            // In a 1024 x 768 view the centre goes to 768 + 176 = 944, against 416 + 176 = 592
            // when the keyboard is up.
            notification.centerEndY = view.height + up.height / 2;
            PostNotification(kKeyboardWillHideNotification, &notification);
            PostNotification(kKeyboardDidChangeFrameNotification, &notification);
        }
    }
}

/*
 * Keeps one cursor record and draws its texture over the finished frame. SetDefaultCursor fills
 * the record, DrawSoftwareCursor reads it, and ReleaseCursorRecord empties it. The remaining
 * functions pass cursor state to the screen manager, which also has the say on whether the cursor
 * is shown.
 */
#include "Classes/SoftwareCursor.h"

#include "Platform/Shell/DeviceProfile.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Textures/Assets/Texture.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"

namespace
{
// The texture by instance ID, so that a texture unloaded later is never drawn from a stale pointer.
struct CursorRecord
{
    bool set = false;
    int textureInstanceID = 0;
    Vector2f hotspot;
};
CursorRecord g_Cursor;

const InputManager* Input()
{
    return static_cast<const InputManager*>(GetInputManagerIfExists());
}
} // namespace

void SetDefaultCursor(Object* texture, const Vector2f& hotspot)
{
    // A null texture turns drawing off and stores ID 0, though the hotspot is still recorded.
    g_Cursor.set = texture != nullptr;
    g_Cursor.textureInstanceID = texture ? texture->GetInstanceID() : 0;
    g_Cursor.hotspot = hotspot;
}

void ReleaseCursorRecord()
{
    g_Cursor = CursorRecord();
}

int GetCursorTextureInstanceID()
{
    return g_Cursor.textureInstanceID;
}

Vector2f GetCursorHotspot()
{
    return g_Cursor.hotspot;
}

void UpdateCursorInsideWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = Input();
    // Without a screen or input manager the inside state keeps its last value.
    if (!screen || !input)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    const bool inside = mouse.x >= 0.0f && mouse.x <= float(screen->GetWidth()) && mouse.y >= 0.0f &&
                        mouse.y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void DrawSoftwareCursor()
{
    if (!g_Cursor.set || !IsGfxDeviceValid())
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = Input();
    // Resolved again for each draw. An ID that no longer leads to a Texture gives null and the
    // draw is skipped, while the record stays set.
    Texture* texture = dynamic_pptr_cast<Texture>(ResolveInstanceID(g_Cursor.textureInstanceID));
    if (!screen || !input || !texture || !screen->GetShowCursor())
        return;
    GfxDevice& device = GetGfxDevice();
    // Saved here and put back after the inner block, so that drawing the cursor leaves the
    // viewport as it found it.
    int viewport[4];
    device.GetViewport(viewport);
    {
        DeviceMatricesState matrices;
        LoadFullScreenPixelMatrix();
        const Vector2f& mouse = input->GetMousePosition();
        // Mouse y grows upward, so the hotspot's y is added to reach the texture's top edge, and
        // the negative height extends downward from there. With the mouse at (100, 200), hotspot
        // (4, 6) and a 32x32 texture, the rectangle starts at (96, 206) and runs down to y 174.
        // The int casts keep it on whole pixels.
        const Rectf rect(float(int(mouse.x - g_Cursor.hotspot.x)), float(int(mouse.y + g_Cursor.hotspot.y)),
                         float(texture->GetGLWidth()), -float(texture->GetGLHeight()));
        // The neutral GUI tint: 0.5 in each channel, 128 as a byte.
        DrawGUITexture(rect, texture, ColorRGBA32(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)), nullptr);
    }
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void ScreenCursorAtSystemPause()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // Unlike ReleaseScreenCursor, this leaves the shown and locked settings alone.
        screen->SetCursorInsideWindow(false);
        screen->SetAllowCursorLock(false);
    }
}

void ReleaseScreenCursor()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
}

bool ProfileDrawsCursor()
{
    // An exact match on the name; a profile with any other name draws no cursor.
    return GetDeviceProfile().name == "desktop";
}

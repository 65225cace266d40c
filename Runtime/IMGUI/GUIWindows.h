// GUI windows: floating windows that scripts show from OnGUI by id. The list keeps them between
// frames, ordered front to back; the passes route each event to the right window, run its
// function inside its own clip and control-id list, let it be dragged, and allow one modal window
// at a time. Script references (function, skin, style) are held only for the pass that showed the
// window. Main thread only.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Rect.h"

#include <vector>

class GUIState;

struct GUIWindow
{
    explicit GUIWindow(int windowID) : id(windowID) {}
    ~GUIWindow() { ReleaseScriptReferences(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    void ReleaseScriptReferences();
    MonoObject* Function() const;

    int32_t id;
    ObjectGUIState controls;
    Rectf rect;
    Rectf givenRect; // what the script passed last
    int32_t order = -1; // lower is nearer the front
    GUIContent title;
    bool usedThisFrame = false;
    bool movedByScript = false; // dragged or moved by the layout: the next call keeps the rect
    bool forceRect = false;
    // Strong handles (the collector moves objects), 0 for none.
    ScriptingGCHandle function = 0;
    ScriptingGCHandle skin = 0;
    ScriptingGCHandle style = 0;
    const GUIStyle* styleRecord = nullptr; // the style's record, valid while the style is held
    ColorRGBAf savedColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf savedBackgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf savedContentColor = ColorRGBAf(1, 1, 1, 1);
    Matrix4x4f savedMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    bool savedEnabled = true;
};

class GUIWindowList
{
public:
    GUIWindowList() = default;
    ~GUIWindowList();
    GUIWindowList(const GUIWindowList&) = delete;
    GUIWindowList& operator=(const GUIWindowList&) = delete;

    GUIWindow* Find(int id) const; // in the array or the modal window

    std::vector<GUIWindow*> windows; // sorted by order, index 0 = front; owned
    int32_t focusedWindowId = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr; // the window whose function runs
    GUIWindow* modalWindow = nullptr;   // not in the array; owned
};

namespace IMGUI
{
// Registers or updates the window for this pass and returns its current rect. The three
// references must be live managed objects (function may not be null); style is the style's
// record for drawing the frame, null for none.
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, const GUIContent& title,
               MonoObject* style, const GUIStyle* styleRecord, MonoObject* skin, bool forceRect, bool modal);
// Drags the running window by a press inside dragRect (window coordinates).
void DragWindow(GUIState& state, const Rectf& dragRect);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
void FocusWindow(GUIState& state, int id);
void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowRect(GUIState& state, int id);
GUIWindow* GetFocusedWindow(GUIState& state);
bool HasModalWindow(const GUIState& state);

// The passes' window points: routing and running windows before the scripts see an event,
// drawing or laying them out after them, the modal window on top of everything.
void BeginWindows(GUIState& state, bool withClipPass, bool notModalRestricted);
void EndWindows(GUIState& state, bool notModalRestricted);
void RepaintModalWindow(GUIState& state);
void ReleaseWindowScriptReferences(GUIState& state);

void SortWindows(GUIWindowList& list);
GUIWindow* GetWindowUnderMouse(GUIState& state);
void DoWindowFunction(GUIState& state, GUIWindow& window);
} // namespace IMGUI

/*
 * Keeps the script windows of a GUI state and hands them the current event. DoWindow only records
 * a window and the GUI state around it; DoWindowFunction later runs its script function under that
 * state. BeginWindows gives an input event to one chosen window, while EndWindows repaints the
 * ordinary windows back to front or lays them out front to back. In a layout event DoWindow must
 * come between the two, because BeginWindows clears the used marks and EndWindows deletes the
 * windows left unmarked. A modal window is held apart from the sorted list and is painted by
 * RepaintModalWindow.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

namespace
{
// What a pass saves of the GUI state around the windows and puts back afterwards.
struct SavedGUIState
{
    // Take this before any hit test or window function, since both replace the matrix and the
    // functions also replace the colours and the enabled flag.
    explicit SavedGUIState(GUIState& state)
        : matrix(state.m_Clip.GetMatrix()), color(state.m_Color), backgroundColor(state.m_BackgroundColor),
          contentColor(state.m_ContentColor), enabled(state.m_Enabled)
    {
    }
    // The matrix goes back through SetMatrix, so the event's mouse position follows it into the
    // outer space again.
    void Restore(GUIState& state) const
    {
        state.m_Clip.SetMatrix(state.GetCurrentEvent(), matrix);
        state.m_Color = color;
        state.m_BackgroundColor = backgroundColor;
        state.m_ContentColor = contentColor;
        state.m_Enabled = enabled;
    }
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    bool enabled;
};

Vector2f AffinePoint(const Matrix4x4f& matrix, const Vector2f& point)
{
    const Vector3f p = matrix.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
    return Vector2f(p.x, p.y);
}

// These events go to the window under the pointer and leave the focus alone.
bool IsWindowHitCode(int type)
{
    return type == InputEvent::kScrollWheel || type == InputEvent::kDragUpdated || type == InputEvent::kDragPerform ||
           type == InputEvent::kDragExited;
}

// Where a drag began, shared by every window (one pointer drags at a time).
Vector2f gDragStartOffset(0.0f, 0.0f);
// Each drag step writes this size back, so a drag moves the window without resizing it.
Vector2f gDragStartSize(0.0f, 0.0f);
} // namespace

// Handles are zeroed once released, so a second call does nothing. styleRecord is dropped along
// with the style handle, and no background is drawn until DoWindow sets it again.
void GUIWindow::ReleaseScriptReferences()
{
    for (ScriptingGCHandle* handle : {&function, &skin, &style})
        if (*handle)
        {
            ScriptingGCHandleRelease(*handle);
            *handle = 0;
        }
    styleRecord = nullptr;
}

MonoObject* GUIWindow::Function() const
{
    return function ? ScriptingGCHandleGetTarget(function) : nullptr;
}

// The list owns its windows. The modal window is not in the vector, so nothing is deleted twice;
// DoWindow keeps that true when it turns a window modal.
GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* window : windows)
        delete window;
    delete modalWindow;
}

// Covers the modal window too, so DoWindow does not create a second window for an id already in
// use.
GUIWindow* GUIWindowList::Find(int id) const
{
    for (GUIWindow* window : windows)
        if (window->id == id)
            return window;
    if (modalWindow && modalWindow->id == id)
        return modalWindow;
    return nullptr;
}

namespace IMGUI
{
// Does not call the function; it stores what a later pass needs. The returned rect is where the
// window is now, which can differ from the one passed in after a drag or a layout move.
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, const GUIContent& title,
               MonoObject* style, const GUIStyle* styleRecord, MonoObject* skin, bool forceRect, bool modal)
{
    if (!state.m_WindowList)
        state.m_WindowList = new GUIWindowList();
    GUIWindowList& list = *state.m_WindowList;

    GUIWindow* window = list.Find(id);
    if (!window)
    {
        // Only one modal window can exist, so a second new one is refused before anything is
        // stored.
        if (modal && list.modalWindow)
        {
            ErrorString("You cannot show two modal windows at once");
            return rect;
        }
        window = new GUIWindow(id);
        window->rect = window->givenRect = rect;
        if (modal)
            list.modalWindow = window;
        else
        {
            list.windows.push_back(window);
            list.needsSort = true;
        }
    }
    else if (modal && window != list.modalWindow)
    {
        if (!list.modalWindow)
        {
            // The pointer moves from the vector to modalWindow so that the window keeps a single
            // owner. Find returned it and it is not the modal one, so std::find is sure to
            // succeed.
            list.windows.erase(std::find(list.windows.begin(), list.windows.end(), window));
            list.modalWindow = window;
            list.needsSort = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }

    // A window moved by a drag or the layout stays where it went while the script keeps passing
    // the rect it passed before; a different rect from the script moves it there.
    const bool sameAsBefore = rect.x == window->givenRect.x && rect.y == window->givenRect.y &&
                              rect.width == window->givenRect.width && rect.height == window->givenRect.height;
    // Say the script keeps passing x = 10 and a drag moved the window to 50: the rect matches
    // givenRect and the moved flag is set, so 50 stays. When the script passes 12, the window goes
    // to 12 and the flag is cleared.
    if (!window->movedByScript || !sameAsBefore)
    {
        window->rect = rect;
        window->movedByScript = false;
    }
    window->givenRect = rect;
    window->title = title;
    // Frees the handles of the previous call before new ones overwrite them; otherwise they would
    // leak.
    window->ReleaseScriptReferences();
    window->function = ScriptingGCHandleNew(function, false);
    window->style = ScriptingGCHandleNew(style, false);
    window->skin = ScriptingGCHandleNew(skin, false);
    window->styleRecord = style ? styleRecord : nullptr;
    window->usedThisFrame = true;
    // DoWindowFunction puts these back, so the window runs with the colours, enabled flag and
    // matrix in force at this call, not those of the later pass.
    window->savedEnabled = state.m_Enabled;
    window->savedColor = state.m_Color;
    window->savedBackgroundColor = state.m_BackgroundColor;
    window->savedContentColor = state.m_ContentColor;
    window->savedMatrix = state.m_Clip.GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

// The lowest order is the front. Callers move a window by giving it an order outside the current
// range and sorting.
void SortWindows(GUIWindowList& list)
{
    // Stable: windows of equal order keep their places, so focus and drawing order repeat.
    std::stable_sort(list.windows.begin(), list.windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->order < b->order; });
    // Renumbers from 0 without gaps. With orders 0, 1 and -1, the last window comes first and gets
    // 0, and the others become 1 and 2.
    for (size_t i = 0; i < list.windows.size(); ++i)
        list.windows[i]->order = int32_t(i);
    list.needsSort = false;
}

// Returns the frontmost hit, because the list is sorted front to back. It leaves the matrix of the
// last window tested in place, so callers must set their own again before going on.
GUIWindow* GetWindowUnderMouse(GUIState& state)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list)
        return nullptr;
    InputEvent& event = state.GetCurrentEvent();
    if (list->modalWindow && list->modalWindow->rect.Contains(event.mousePosition.x, event.mousePosition.y))
        return list->modalWindow;
    for (GUIWindow* window : list->windows)
    {
        // Each rect is in the space its window was declared in, so the mouse position must be
        // brought into that space before the test.
        state.m_Clip.SetMatrix(event, window->savedMatrix);
        if (window->rect.Contains(event.mousePosition.x, event.mousePosition.y))
            return window;
    }
    return nullptr;
}

// Needs an existing window list. It changes colours, enabled flag and matrix without putting them
// back; callers do that with SavedGUIState. Keyboard focus, window id, control state and clip
// depth are restored here.
void DoWindowFunction(GUIState& state, GUIWindow& window)
{
    GUIWindowList& list = *state.m_WindowList;
    InputEvent& event = state.GetCurrentEvent();
    state.m_Color = window.savedColor;
    state.m_BackgroundColor = window.savedBackgroundColor;
    state.m_ContentColor = window.savedContentColor;
    state.m_Enabled = window.savedEnabled;
    state.m_Clip.SetMatrix(event, window.savedMatrix);
    // DragWindow finds its window through this pointer, which is set just while the window is
    // being run.
    list.currentWindow = &window;

    // Tested after the window's matrix is set and before its clip is pushed, while mouse position
    // and rect share one space.
    const bool pointerInside = window.rect.Contains(event.mousePosition.x, event.mousePosition.y);
    if (event.type == InputEvent::kRepaint && pointerInside)
        state.m_MouseUsed = true;
    const bool savedKeyboardFocus = state.m_HasKeyboardFocus;
    const bool focused = list.focusedWindowId == window.id;
    state.m_HasKeyboardFocus = savedKeyboardFocus && focused;

    if (event.type == InputEvent::kRepaint && window.styleRecord)
        window.styleRecord->Draw(state, window.rect, window.title, pointerInside, false, focused, false);

    // Taken before the push, so the closing loop also removes the window's own clip.
    const size_t clipDepth = state.m_Clip.GetDepth();
    state.m_Clip.Push(event, window.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    // BeginOnGUI switches to the window's own control state, so the script's is remembered here
    // and set again after EndOnGUI.
    ObjectGUIState* scriptState = state.GetObjectGUIState();
    const int savedWindowID = state.m_CurrentWindowID;
    state.BeginOnGUI(window.controls);
    state.m_CurrentWindowID = window.id;
    // Inside the function, focus depends on this window alone; the background above also needed
    // the focus the outer state had.
    state.m_HasKeyboardFocus = focused;

    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* call = manager ? manager->GetCommonClasses().callWindowDelegate : nullptr;
    MonoObject* function = window.Function();
    if (call && function)
    {
        int id = window.id;
        int forceRect = window.forceRect ? 1 : 0;
        float width = window.rect.width, height = window.rect.height;
        // Object arguments are passed as they are and value types by address, so the locals must
        // outlive the call. The order has to match the parameters of the script method.
        void* arguments[] = {function, &id, window.skin ? ScriptingGCHandleGetTarget(window.skin) : nullptr, &forceRect,
                             &width, &height, window.style ? ScriptingGCHandleGetTarget(window.style) : nullptr};
        MonoObject* exception = nullptr;
        InvokeScriptingMethod(call, arguments, &exception);
        // An exception arrives as a pointer, not as a C++ throw, so the clean-up below runs in
        // that case as well.
        if (exception)
        {
            bool leftEarly = false;
            const CommonScriptingClasses& common = manager->GetCommonClasses();
            if (common.endGUIFromException)
            {
                void* exceptionArgument[] = {exception};
                MonoObject* inner = nullptr;
                MonoObject* answer = InvokeScriptingMethod(common.endGUIFromException, exceptionArgument, &inner);
                // True means the exception was just a way of leaving the GUI early, and it is not
                // logged. If the question itself throws, the answer counts as no and the first
                // exception is logged.
                leftEarly = !inner && ScriptingObjectIsBoxedTrue(answer);
            }
            if (!leftEarly)
                LogScriptingException(exception, 0, std::string());
        }
    }

    state.EndOnGUI();
    state.SetObjectGUIState(scriptState);
    state.m_CurrentWindowID = savedWindowID;
    // The function may have left groups open (or thrown): they close with the window's own clip.
    while (state.m_Clip.GetDepth() > clipDepth)
        state.m_Clip.Pop(event);
    list.currentWindow = nullptr;
    state.m_HasKeyboardFocus = savedKeyboardFocus;
}

// Runs at most one window function, for an input event. Repaint only settles hovering here and
// layout only clears the used marks; EndWindows does the rest of both.
void BeginWindows(GUIState& state, bool withClipPass, bool notModalRestricted)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list)
        return;
    const SavedGUIState saved(state);
    InputEvent& event = state.GetCurrentEvent();
    if (withClipPass)
        state.m_Clip.BeginOnGUI(event);
    // Hit tests rely on front to back order, and bringing a window forward or back only sets this
    // flag.
    if (list->needsSort)
        SortWindows(*list);
    const bool modalRestricted = !notModalRestricted && list->modalWindow;

    GUIWindow* target = nullptr;
    const int type = event.type;
    if (type == InputEvent::kMouseDown)
    {
        // Focus is dropped first, so a click outside the windows leaves none focused.
        list->focusedWindowId = -1;
        target = modalRestricted ? list->modalWindow : GetWindowUnderMouse(state);
        if (target)
        {
            list->focusedWindowId = target->id;
            if (target != list->modalWindow)
            {
                // After the sort above, orders start at 0, so -1 puts the clicked window in front.
                // The list holds pointers, so target stays valid through the sort.
                target->order = -1;
                SortWindows(*list);
            }
        }
    }
    else if (type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag)
    {
        if (modalRestricted)
            target = list->modalWindow;
        else if (state.m_ControlRecord->hotControl != 0)
            target = GetFocusedWindow(state);
        else
            target = GetWindowUnderMouse(state);
    }
    else if (IsWindowHitCode(type))
        target = modalRestricted ? list->modalWindow : GetWindowUnderMouse(state);
    else if (type == InputEvent::kRepaint)
    {
        // Controls outside the windows may react to hovering only where no window covers the
        // pointer.
        state.m_ControlRecord->hoverAllowed = !modalRestricted && !GetWindowUnderMouse(state);
        saved.Restore(state);
        if (withClipPass)
            state.m_Clip.EndOnGUI(event);
        return;
    }
    else if (type == InputEvent::kLayout)
    {
        // DoWindow marks the windows that are declared again before EndWindows looks.
        for (GUIWindow* window : list->windows)
            window->usedThisFrame = false;
        // Uses the same condition as the deletion in EndWindows; a pass that ignores the modal
        // window neither clears its mark nor removes it.
        if (list->modalWindow && !notModalRestricted)
            list->modalWindow->usedThisFrame = false;
    }
    else
        target = modalRestricted ? list->modalWindow : GetFocusedWindow(state);

    if (target && target->function)
    {
        // The click sorting may have moved the pointer into the last window's space.
        state.m_Clip.SetMatrix(event, saved.matrix);
        DoWindowFunction(state, *target);
        // Reads the type again, because a control in the window may have used the event. If it is
        // still a click or scroll, a modal window swallows it, while an ordinary window without a
        // background lets it through.
        if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kScrollWheel)
        {
            if (modalRestricted)
                event.type = InputEvent::kUsed;
            else if (target->styleRecord && target->styleRecord->m_States[0].m_Background != 0)
                event.type = InputEvent::kIgnore; // the window's background keeps the click from what lies behind
        }
    }
    saved.Restore(state);
    if (withClipPass)
        state.m_Clip.EndOnGUI(event);
}

void EndWindows(GUIState& state, bool notModalRestricted)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list)
        return;
    const SavedGUIState saved(state);
    InputEvent& event = state.GetCurrentEvent();
    const bool modalRestricted = !notModalRestricted && list->modalWindow;
    if (event.type == InputEvent::kRepaint)
    {
        // Found once before painting, since each window function changes the matrix.
        GUIWindow* hover = list->modalWindow ? list->modalWindow : GetWindowUnderMouse(state);
        // The list runs front to back, so it is walked in reverse to paint the front window last,
        // over the others.
        for (auto it = list->windows.rbegin(); it != list->windows.rend(); ++it)
        {
            // Only the window under the pointer may show hovering, and none of these may while a
            // modal window exists.
            state.m_ControlRecord->hoverAllowed = *it == hover && !list->modalWindow;
            state.m_Clip.SetMatrix(event, saved.matrix);
            DoWindowFunction(state, **it);
        }
        state.m_ControlRecord->hoverAllowed = !modalRestricted;
    }
    else if (event.type == InputEvent::kLayout)
    {
        // A partition keeps every pointer intact behind the split, so the unused windows can be
        // deleted there before they are erased; stable keeps the order of those that stay.
        auto unused = std::stable_partition(list->windows.begin(), list->windows.end(),
                                            [](const GUIWindow* window) { return window->usedThisFrame; });
        if (unused != list->windows.end())
        {
            for (auto it = unused; it != list->windows.end(); ++it)
                delete *it;
            list->windows.erase(unused, list->windows.end());
            list->needsSort = true;
        }
        if (modalRestricted && !list->modalWindow->usedThisFrame)
        {
            delete list->modalWindow;
            list->modalWindow = nullptr;
        }
        // Without this, a later window that reuses the id would start out focused.
        if (list->focusedWindowId != -1 && !list->Find(list->focusedWindowId))
            list->focusedWindowId = -1;
        // Windows added by DoWindow in this pass are still at the end of the list, so it is sorted
        // before the functions run.
        if (list->needsSort)
            SortWindows(*list);
        if (modalRestricted && list->modalWindow)
            DoWindowFunction(state, *list->modalWindow);
        // Front to back; a window function may not remove windows, but copy the list anyway.
        const std::vector<GUIWindow*> windows = list->windows;
        for (GUIWindow* window : windows)
        {
            state.m_Clip.SetMatrix(event, saved.matrix);
            DoWindowFunction(state, *window);
        }
    }
    saved.Restore(state);
    // Layout keeps the handles because BeginWindows of the next event calls through them before
    // DoWindow has run again. With a modal window in force they are kept for RepaintModalWindow,
    // which releases them later.
    if (event.type != InputEvent::kLayout && !(modalRestricted && list->modalWindow))
        ReleaseWindowScriptReferences(state);
}

// Must come after EndWindows, so that the modal window is painted on top and its handles are still
// there to call.
void RepaintModalWindow(GUIState& state)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list)
        return;
    InputEvent& event = state.GetCurrentEvent();
    if (event.type == InputEvent::kRepaint && list->modalWindow)
    {
        state.m_ControlRecord->hoverAllowed = true;
        const SavedGUIState saved(state);
        DoWindowFunction(state, *list->modalWindow);
        saved.Restore(state);
    }
    if (event.type != InputEvent::kLayout)
        ReleaseWindowScriptReferences(state);
}

// Drops just the script objects; position, order and focus remain for the next event. BeginWindows
// passes over a target without a function.
void ReleaseWindowScriptReferences(GUIState& state)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list)
        return;
    for (GUIWindow* window : list->windows)
        window->ReleaseScriptReferences();
    if (list->modalWindow)
        list->modalWindow->ReleaseScriptReferences();
}

// The rectangle is in the window's own coordinates, as is the mouse position while its clip is
// pushed. The press takes the hot control, and drag and release are then obeyed only by the
// control that holds it.
void DragWindow(GUIState& state, const Rectf& dragRect)
{
    GUIWindowList* list = state.m_WindowList;
    GUIWindow* window = list ? list->currentWindow : nullptr;
    if (!window)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    // Asked for before looking at the event type, so the call takes its place in the control
    // numbering on every event.
    const int id = state.GetControlID(0, kFocusPassive);
    InputEvent& event = state.GetCurrentEvent();
    GUIControlRecord& record = *state.m_ControlRecord;
    const Vector2f absolute = state.m_Clip.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (dragRect.Contains(event.mousePosition.x, event.mousePosition.y))
            {
                record.hotControl = id;
                event.type = InputEvent::kUsed;
                // The distance from the window's corner to the pointer, in absolute coordinates.
                // It does not change as the window moves, whereas the local mouse position does.
                gDragStartOffset = absolute - AffinePoint(window->savedMatrix, Vector2f(window->rect.x, window->rect.y));
                gDragStartSize = Vector2f(window->rect.width, window->rect.height);
            }
            break;
        case InputEvent::kMouseDrag:
            if (record.hotControl == id)
            {
                Matrix4x4f inverse;
                // A matrix without an inverse falls back to identity, which takes the absolute
                // position as the window's own.
                if (!Matrix4x4f::Invert(window->savedMatrix, inverse))
                    inverse = Matrix4x4f(Matrix4x4f::kIdentity);
                // With a matrix that scales by 2, a window at x = 100 has its corner at 200.
                // Pressed at 210 the offset is 10; with the pointer at 250 the corner goes to 240,
                // and the inverse gives x = 120.
                const Vector2f position = AffinePoint(inverse, absolute - gDragStartOffset);
                window->rect = Rectf(position.x, position.y, gDragStartSize.x, gDragStartSize.y);
                // Makes DoWindow keep this place while the script goes on passing its old rect.
                window->movedByScript = true;
                event.type = InputEvent::kUsed;
            }
            break;
        case InputEvent::kMouseUp:
            if (record.hotControl == id)
            {
                record.hotControl = 0;
                event.type = InputEvent::kUsed;
            }
            break;
        default:
            break;
    }
}

// One below the lowest order puts the window first at the next sort: 0, 1, 2 gives it -1. The
// modal window has no place in the order and is left alone.
void BringWindowToFront(GUIState& state, int id)
{
    GUIWindowList* list = state.m_WindowList;
    GUIWindow* window = list ? list->Find(id) : nullptr;
    if (!window || window == list->modalWindow)
        return;
    int lowest = 0;
    for (GUIWindow* other : list->windows)
        lowest = std::min(lowest, int(other->order));
    window->order = lowest - 1;
    list->needsSort = true;
}

// The reverse of BringWindowToFront: with orders 0, 1 and 2 the window gets 3, and the sort
// renumbers it to 2.
void BringWindowToBack(GUIState& state, int id)
{
    GUIWindowList* list = state.m_WindowList;
    GUIWindow* window = list ? list->Find(id) : nullptr;
    if (!window || window == list->modalWindow)
        return;
    int highest = 0;
    for (GUIWindow* other : list->windows)
        highest = std::max(highest, int(other->order));
    window->order = highest + 1;
    list->needsSort = true;
}

// The id is not looked up; the next layout pass clears it if no such window exists. While a modal
// window exists, no other id is accepted.
void FocusWindow(GUIState& state, int id)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list)
        return;
    if (list->modalWindow && list->modalWindow->id != id)
        return;
    list->focusedWindowId = id;
}

void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect)
{
    GUIWindowList* list = state.m_WindowList;
    GUIWindow* window = list ? list->Find(id) : nullptr;
    if (!window)
        return;
    // An unchanged rect must not set the flag, or the window would count as moved without having
    // gone anywhere.
    if (window->rect.x != rect.x || window->rect.y != rect.y || window->rect.width != rect.width ||
        window->rect.height != rect.height)
    {
        window->rect = rect;
        window->movedByScript = true;
    }
}

// An unknown id gives an empty rect at the origin.
Rectf GetWindowRect(GUIState& state, int id)
{
    GUIWindowList* list = state.m_WindowList;
    GUIWindow* window = list ? list->Find(id) : nullptr;
    return window ? window->rect : Rectf(0, 0, 0, 0);
}

// Null if nothing is focused or if the focused id no longer has a window.
GUIWindow* GetFocusedWindow(GUIState& state)
{
    GUIWindowList* list = state.m_WindowList;
    if (!list || list->focusedWindowId == -1)
        return nullptr;
    return list->Find(list->focusedWindowId);
}

bool HasModalWindow(const GUIState& state)
{
    return state.m_WindowList && state.m_WindowList->modalWindow;
}
} // namespace IMGUI

/*
 * Runs one script's OnGUI for the current event and answers what type that event has for the GUI
 * or for one control. DoGUI opens the clip, lends the script's ObjectGUIState to the GUIState,
 * then calls the managed begin hook, the script's method and the managed end hook in that order.
 * The two filters only read the GUIState, so their answers depend on the clip, the enabled flag
 * and the hot control at the moment of the call.
 */
#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingMethod.h"
#include "Runtime/Utilities/Thread.h"

#include <string>

namespace
{
// Presses, releases and the other two pointer codes: what a clip keeps out.
bool IsBlockedOutsideClip(int type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kDragUpdated ||
           type == InputEvent::kDragPerform;
}

const CommonScriptingClasses* CommonClasses()
{
    // Null while no MonoManager exists; DoGUI then skips the hooks and still runs OnGUI.
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// The runtime's compiled entry of a static hook, made once per method: it runs the hook without the
// invoke's argument boxing and per-call lookups, and catches what the hook throws into its last
// parameter as the invoke does. Held with the method and domain it was made for, so that a reloaded
// domain gets entries of its own.
struct HookEntry
{
    MonoMethod* method = nullptr;
    MonoDomain* domain = nullptr;
    void* entry = nullptr;
};

void* StaticHookEntry(HookEntry& cache, MonoMethod* method)
{
    MonoDomain* domain = mono_domain_get();
    // A null entry is cached as well, so a method without one is not asked for again until the
    // method or the domain changes.
    if (cache.method != method || cache.domain != domain)
    {
        cache.method = method;
        cache.domain = domain;
        cache.entry = method && domain ? mono_method_get_unmanaged_thunk(method) : nullptr;
    }
    return cache.entry;
}

HookEntry gBeginGUIEntry, gEndGUIEntry;

// GUIUtility.BeginGUI(skinMode, instanceID, useGUILayout), logging what it throws.
void CallBeginGUI(MonoMethod* beginGUI, int skinMode, int instanceID, int layoutMode)
{
    MonoObject* exception = nullptr;
    typedef void (*BeginEntry)(int32_t, int32_t, int32_t, MonoObject**);
    // The cache has no lock, so other threads take the ordinary invoke below, as does the main
    // thread when no entry could be made.
    if (void* entry = CurrentThreadIsMainThread() ? StaticHookEntry(gBeginGUIEntry, beginGUI) : nullptr)
    {
        reinterpret_cast<BeginEntry>(entry)(skinMode, instanceID, layoutMode, &exception);
        if (exception)
            LogScriptingException(exception, 0, std::string());
        return;
    }
    int skin = skinMode, id = instanceID, layout = layoutMode;
    void* arguments[] = {&skin, &id, &layout};
    InvokeScriptingMethod(beginGUI, arguments, &exception);
}

// GUIUtility.EndGUI(layoutType), logging what it throws.
void CallEndGUI(MonoMethod* endGUI, int layoutMode)
{
    MonoObject* exception = nullptr;
    typedef void (*EndEntry)(int32_t, MonoObject**);
    if (void* entry = CurrentThreadIsMainThread() ? StaticHookEntry(gEndGUIEntry, endGUI) : nullptr)
    {
        reinterpret_cast<EndEntry>(entry)(layoutMode, &exception);
        if (exception)
            LogScriptingException(exception, 0, std::string());
        return;
    }
    int layout = layoutMode;
    void* arguments[] = {&layout};
    InvokeScriptingMethod(endGUI, arguments, &exception);
}
} // namespace

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    if (!state.m_Enabled)
        return (type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed)
                   ? type
                   : int(InputEvent::kIgnore);
    // Types above kDragPerform pass without a clip test. Of the rest, only the four in
    // IsBlockedOutsideClip turn to Ignore, so a key press outside the clip is still seen here.
    if (state.m_Clip.IsMouseInsideClip() || type > InputEvent::kDragPerform)
        return type;
    return IsBlockedOutsideClip(type) ? int(InputEvent::kIgnore) : type;
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID)
{
    const int hot = state.m_ControlRecord->hotControl;
    if (hot == 0)
        return GetEventType(state, event);
    const int type = event.type;
    // This test comes before the enabled test, so Repaint and the types numbered after it reach a
    // control even with the GUI disabled.
    if (type >= InputEvent::kRepaint)
        return type;
    if (!state.m_Enabled && type >= 0)
        return InputEvent::kIgnore;
    const bool inside = state.m_Clip.IsMouseInsideClip();
    // For example, while control 7 is hot, a drag outside the clip stays a drag for 7 and reads as
    // Ignore for control 8.
    if (type >= InputEvent::kMouseDown && type <= InputEvent::kMouseDrag)
        return inside || controlID == hot ? type : int(InputEvent::kIgnore);
    if (type >= InputEvent::kKeyDown && type <= InputEvent::kScrollWheel)
        return inside || controlID == hot || controlID == state.m_KeyboardControl ? type : int(InputEvent::kIgnore);
    return InputEvent::kIgnore;
}

bool DoGUI(MonoBehaviour& script, int layoutMode, int skinMode)
{
    ScriptingMethod* onGUI = script.GetMethod(kGUI);
    MonoObject* instance = script.GetInstance();
    GUIState* statePtr = GetGUIStatePtr();
    if (!onGUI || !instance || !statePtr)
        return false;
    GUIState& state = *statePtr;
    const CommonScriptingClasses* common = CommonClasses();
    const int instanceID = script.GetInstanceID();

    // These two begin calls are matched by EndOnGUI on the state and on the clip below; a new
    // early return after this point has to make closing calls too.
    state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(script.GetObjectGUIState());
    if (common && common->beginGUI)
        CallBeginGUI(common->beginGUI, skinMode, instanceID, layoutMode);

    MonoObject* exception = nullptr;
    ScriptingInvocationNoArgs invocation(onGUI);
    invocation.object = instance;
    // The exception may be a script leaving the GUI early, so logging waits until the managed side
    // has been asked.
    invocation.logException = false;
    invocation.Invoke(&exception);
    if (exception)
    {
        bool leftEarly = false;
        if (common && common->endGUIFromException)
        {
            void* arguments[] = {exception};
            MonoObject* inner = nullptr;
            MonoObject* answer = InvokeScriptingMethod(common->endGUIFromException, arguments, &inner);
            // If the hook itself throws, its answer does not count and the script's exception is
            // logged.
            leftEarly = !inner && ScriptingObjectIsBoxedTrue(answer);
        }
        // The script may have stopped between opening and closing a clip, so the stack is emptied
        // instead of closed with EndOnGUI. The end hook is skipped, and the result is false
        // whatever the event's type has become.
        state.m_Clip.Clear();
        state.EndOnGUI();
        if (!leftEarly)
            LogScriptingException(exception, instanceID, std::string());
        return false;
    }

    if (common && common->endGUI)
        CallEndGUI(common->endGUI, layoutMode);
    state.EndOnGUI();
    state.m_Clip.EndOnGUI(state.GetCurrentEvent());
    return state.GetCurrentEvent().type == InputEvent::kUsed;
}
} // namespace IMGUI

#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingMethod.h"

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
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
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
    if (type >= InputEvent::kRepaint)
        return type;
    if (!state.m_Enabled && type >= 0)
        return InputEvent::kIgnore;
    const bool inside = state.m_Clip.IsMouseInsideClip();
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

    state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(script.GetObjectGUIState());
    if (common && common->beginGUI)
    {
        int skin = skinMode, id = instanceID, layout = layoutMode;
        void* arguments[] = {&skin, &id, &layout};
        MonoObject* exception = nullptr;
        InvokeScriptingMethod(common->beginGUI, arguments, &exception);
    }

    MonoObject* exception = nullptr;
    ScriptingInvocationNoArgs invocation(onGUI);
    invocation.object = instance;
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
            leftEarly = !inner && ScriptingObjectIsBoxedTrue(answer);
        }
        state.m_Clip.Clear();
        state.EndOnGUI();
        if (!leftEarly)
            LogScriptingException(exception, instanceID, std::string());
        return false;
    }

    if (common && common->endGUI)
    {
        int layout = layoutMode;
        void* arguments[] = {&layout};
        MonoObject* thrown = nullptr;
        InvokeScriptingMethod(common->endGUI, arguments, &thrown);
    }
    state.EndOnGUI();
    state.m_Clip.EndOnGUI(state.GetCurrentEvent());
    return state.GetCurrentEvent().type == InputEvent::kUsed;
}
} // namespace IMGUI

// The GUI binding tests' host helpers: the GUI manager and state exist for the whole run (as the
// engine's start-up makes them), and C# drives passes through these calls.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Runtime/ExportGenerated/GUIEventServices.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/TouchKeyboard.h"

namespace
{
ObjectGUIState* s_PassState = nullptr; // the stand-in script state of Native.GUIBeginPass

InputEvent MakeEvent(int type, float x, float y, int button, int character, int modifiers)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.button = button;
    event.character = uint16_t(character);
    event.modifiers = modifiers;
    return event;
}

// A pass of one stand-in script around the C# test's own code: as a script's OnGUI would see it.
void Native_GUIBeginPass(int type, float x, float y)
{
    GUIState& state = GetGUIState();
    state.SetCurrentEvent(MakeEvent(type, x, y, 0, 0, 0));
    state.m_Clip.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(*s_PassState);
}

// A fresh stand-in script state, as a newly woken script has: its control ids matched from no
// earlier pass, so one test's passes do not shape the next one's ids.
void Native_GUINewPassState()
{
    delete s_PassState;
    s_PassState = new ObjectGUIState();
}

void Native_GUIEndPass()
{
    GUIState& state = GetGUIState();
    state.EndOnGUI();
    state.m_Clip.EndOnGUI(state.GetCurrentEvent());
}

void Native_GUISendEvent(int type, float x, float y, int button, int character, int modifiers)
{
    GUIManager* manager = GetGUIManager();
    manager->QueueEvent(MakeEvent(type, x, y, button, character, modifiers));
    manager->SendQueuedEvents();
}

void Native_GUIRepaint() { GetGUIManager()->Repaint(); }
int Native_GUIKeyboardControl() { return GetGUIManager()->GetKeyboardControl(); }
int Native_GUIClipDepth() { return int(GetGUIState().m_Clip.GetDepth()); }
float Native_GUIClipVisibleWidth() { return GetGUIState().m_Clip.GetVisibleRect().width; }
float Native_GUIClipVisibleHeight() { return GetGUIState().m_Clip.GetVisibleRect().height; }
// A wheel's scroll amount for the stand-in pass's event.
void Native_GUISetEventDelta(float x, float y) { GetGUIState().GetCurrentEvent().delta = Vector2f(x, y); }
MonoBoolean Native_GUIMouseUsed() { return GetGUIManager()->GetMouseUsed(); }
// Ends the authorization request the test opened (the dialog goes at the next pass).
void Native_EndAuthorizationRequest() { GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(false); }

// The shell's one keyboard: typing into it, finishing it, and what it shows.
void Native_KeyboardType(MonoString* text) { TypeIntoTouchKeyboard(ScriptingStringToStdString(text)); }
void Native_KeyboardBackspace() { BackspaceTouchKeyboard(); }
void Native_KeyboardFinish() { FinishTouchKeyboard(); }
void Native_KeyboardCancel() { CancelTouchKeyboard(); }
void Native_KeyboardReset() { ResetTouchKeyboard(); }
// The device is the profile's with another machine model; "" restores the process's own profile.
void Native_SetDeviceModel(MonoString* model)
{
    static const DeviceProfile original = GetDeviceProfile();
    DeviceProfile profile = original;
    const std::string name = ScriptingStringToStdString(model);
    if (!name.empty())
        profile.machineModel = name;
    SetDeviceProfileForTests(profile);
}
// The keyboard's state as one line: "active done hidden type autocorrection multiline secure alert
// requests|text|placeholder", flags as 0 or 1.
MonoString* Native_KeyboardView()
{
    const TouchKeyboardView view = GetTouchKeyboardView();
    std::string line;
    for (bool flag : {view.active, view.done, view.inputHidden})
        line += flag ? "1 " : "0 ";
    line += std::to_string(view.keyboardType) + " ";
    for (bool flag : {view.autocorrection, view.multiline, view.secure, view.alert})
        line += flag ? "1 " : "0 ";
    line += std::to_string(view.requests) + "|" + view.text + "|" + view.placeholder;
    return CreateScriptingStringFromStdString(line);
}
// The native record of a managed style (null for a null style or one without a record).
GUIStyle* StyleRecord(MonoObject* style)
{
    MonoClassField* field = style ? mono_class_get_field_from_name(mono_object_get_class(style), "m_Ptr") : nullptr;
    void* record = nullptr;
    if (field)
        mono_field_get_value(style, field, &record);
    return static_cast<GUIStyle*>(record);
}

// The style settings scripts cannot write but layouts read: fixed sizes and the image position.
void Native_GUIStyleSetFixedSize(MonoObject* style, float width, float height)
{
    if (GUIStyle* record = StyleRecord(style))
    {
        record->m_FixedWidth = width;
        record->m_FixedHeight = height;
    }
}

void Native_GUIStyleSetNormalBackground(MonoObject* style, int textureInstanceID)
{
    if (GUIStyle* record = StyleRecord(style))
        record->m_States[0].m_Background = textureInstanceID;
}

// How many script references the windows hold now (the pass's list while one runs).
int Native_GUIWindowReferencesHeld()
{
    const GUIWindowList* list = GetGUIState().m_WindowList;
    if (!list)
        list = GetGUIManager()->GetWindowList();
    if (!list)
        return 0;
    int held = 0;
    std::vector<const GUIWindow*> windows(list->windows.begin(), list->windows.end());
    if (list->modalWindow)
        windows.push_back(list->modalWindow);
    for (const GUIWindow* window : windows)
        held += (window->function != 0) + (window->skin != 0) + (window->style != 0);
    return held;
}

// Skins are scripted assets: their class needs a run-time script before scripts can make one.
void Native_GUIPrepareSkinScript()
{
    static int scriptID = 0;
    if (scriptID && FindObjectInIDMap(scriptID))
        return;
    MonoClass* klass = mono_class_from_name(EngineImage(), "MirelEngine", "GUISkin");
    MonoScript* script = klass ? CreateMonoScriptForClass(klass) : nullptr;
    scriptID = script ? script->GetInstanceID() : 0;
}

void Native_GUIStyleSetImagePosition(MonoObject* style, int position)
{
    if (GUIStyle* record = StyleRecord(style))
        record->m_ImagePosition = position;
}
} // namespace

const std::vector<InternalCallEntry>& GUIHostCalls()
{
    static const std::vector<InternalCallEntry> calls = {
        {"MirelTests.Native::GUIBeginPass", reinterpret_cast<const void*>(&Native_GUIBeginPass)},
        {"MirelTests.Native::GUIEndPass", reinterpret_cast<const void*>(&Native_GUIEndPass)},
        {"MirelTests.Native::GUINewPassState", reinterpret_cast<const void*>(&Native_GUINewPassState)},
        {"MirelTests.Native::GUISendEvent", reinterpret_cast<const void*>(&Native_GUISendEvent)},
        {"MirelTests.Native::GUIRepaint", reinterpret_cast<const void*>(&Native_GUIRepaint)},
        {"MirelTests.Native::GUIKeyboardControl", reinterpret_cast<const void*>(&Native_GUIKeyboardControl)},
        {"MirelTests.Native::GUIClipDepth", reinterpret_cast<const void*>(&Native_GUIClipDepth)},
        {"MirelTests.Native::GUIClipVisibleWidth", reinterpret_cast<const void*>(&Native_GUIClipVisibleWidth)},
        {"MirelTests.Native::GUIClipVisibleHeight", reinterpret_cast<const void*>(&Native_GUIClipVisibleHeight)},
        {"MirelTests.Native::GUISetEventDelta", reinterpret_cast<const void*>(&Native_GUISetEventDelta)},
        {"MirelTests.Native::GUIMouseUsed", reinterpret_cast<const void*>(&Native_GUIMouseUsed)},
        {"MirelTests.Native::EndAuthorizationRequest", reinterpret_cast<const void*>(&Native_EndAuthorizationRequest)},
        {"MirelTests.Native::KeyboardType", reinterpret_cast<const void*>(&Native_KeyboardType)},
        {"MirelTests.Native::KeyboardBackspace", reinterpret_cast<const void*>(&Native_KeyboardBackspace)},
        {"MirelTests.Native::KeyboardFinish", reinterpret_cast<const void*>(&Native_KeyboardFinish)},
        {"MirelTests.Native::KeyboardCancel", reinterpret_cast<const void*>(&Native_KeyboardCancel)},
        {"MirelTests.Native::KeyboardReset", reinterpret_cast<const void*>(&Native_KeyboardReset)},
        {"MirelTests.Native::SetDeviceModel", reinterpret_cast<const void*>(&Native_SetDeviceModel)},
        {"MirelTests.Native::KeyboardView", reinterpret_cast<const void*>(&Native_KeyboardView)},
        {"MirelTests.Native::GUIStyleSetFixedSize", reinterpret_cast<const void*>(&Native_GUIStyleSetFixedSize)},
        {"MirelTests.Native::GUIStyleSetNormalBackground", reinterpret_cast<const void*>(&Native_GUIStyleSetNormalBackground)},
        {"MirelTests.Native::GUIWindowReferencesHeld", reinterpret_cast<const void*>(&Native_GUIWindowReferencesHeld)},
        {"MirelTests.Native::GUIPrepareSkinScript", reinterpret_cast<const void*>(&Native_GUIPrepareSkinScript)},
        {"MirelTests.Native::GUIStyleSetImagePosition", reinterpret_cast<const void*>(&Native_GUIStyleSetImagePosition)},
    };
    return calls;
}

void StartHostGUI()
{
    InitGUIManager();
    SetMakeMasterEventCurrentFunction(&MakeScriptingMasterEventCurrent);
    s_PassState = new ObjectGUIState();
}

void StopHostGUI()
{
    SetMakeMasterEventCurrentFunction(nullptr);
    CleanupGUIManager();
    delete s_PassState;
    s_PassState = nullptr;
}

// Native side of the managed GUI state, GUIUtility, GUIClip and GUISettings: plain reads and
// writes of the one GUI state, and the clip stack's operations on its current event. Outside a
// GUI's lifetime (no GUI state) getters answer defaults and setters do nothing.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Platform/Shell/ShellServices.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/ExportGenerated/GUIStyleServices.h"
#include "Runtime/IMGUI/GUIClipMask.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>

namespace
{
// Looked up afresh by each call instead of being cached, since the state may come and go between
// calls. Null means that no GUI state exists, and the callers below turn that into a default
// result or no action.
GUIState* State()
{
    return GetGUIStatePtr();
}

// Opens a function body by declaring a local named state and leaving the function with the
// fallback when there is none. It expands to several statements, so it must stand directly in the
// function's block, once, and never as the unbraced body of an if. The final return has no
// semicolon because the use supplies it. STATE_OR() with nothing between the parentheses becomes a
// plain return for void functions, while STATE_OR(0) returns 0.
#define STATE_OR(fallback)                                                                                             \
    GUIState* state = State();                                                                                         \
    if (!state)                                                                                                        \
    return fallback

// ---- GUI ----
void GUI_INTERNAL_get_color(ColorRGBAf* value) { GUIState* s = State(); *value = s ? s->m_Color : ColorRGBAf(1, 1, 1, 1); }
void GUI_INTERNAL_set_color(const ColorRGBAf* value) { STATE_OR(); state->m_Color = *value; }
void GUI_INTERNAL_get_backgroundColor(ColorRGBAf* value)
{
    // The out argument is written on both paths, so the managed caller never reads an unset
    // colour. Without a state it gets opaque white.
    GUIState* s = State();
    *value = s ? s->m_BackgroundColor : ColorRGBAf(1, 1, 1, 1);
}
void GUI_INTERNAL_set_backgroundColor(const ColorRGBAf* value) { STATE_OR(); state->m_BackgroundColor = *value; }
void GUI_INTERNAL_get_contentColor(ColorRGBAf* value)
{
    GUIState* s = State();
    *value = s ? s->m_ContentColor : ColorRGBAf(1, 1, 1, 1);
}
void GUI_INTERNAL_set_contentColor(const ColorRGBAf* value) { STATE_OR(); state->m_ContentColor = *value; }
MonoBoolean GUI_get_changed() { STATE_OR(false); return state->m_Changed; }
// A managed boolean arrives as a byte, so any nonzero value is normalised to true before it is
// stored.
void GUI_set_changed(MonoBoolean value) { STATE_OR(); state->m_Changed = value != 0; }
// The fallback is true, unlike that of the changed flag: without a state, controls read as
// enabled.
MonoBoolean GUI_get_enabled() { STATE_OR(true); return state->m_Enabled; }
void GUI_set_enabled(MonoBoolean value) { STATE_OR(); state->m_Enabled = value != 0; }
int GUI_get_depth() { STATE_OR(0); return state->m_Depth; }
void GUI_set_depth(int value) { STATE_OR(); state->m_Depth = value; }

// An absent or empty tooltip reads as null, never as the empty string.
MonoString* TooltipString(const std::u16string* text)
{
    // Tests the pointer before the contents, because the state may hand out no text at all.
    if (!text || text->empty())
        return nullptr;
    return CreateScriptingStringFromUTF16(reinterpret_cast<const uint16_t*>(text->c_str()));
}
MonoString* GUI_Internal_GetTooltip() { STATE_OR(nullptr); return TooltipString(state->GetTooltip()); }
MonoString* GUI_Internal_GetMouseTooltip() { STATE_OR(nullptr); return TooltipString(state->GetMouseTooltip()); }
void GUI_Internal_SetTooltip(MonoString* value)
{
    STATE_OR();
    // Null clears the hover and the focus tooltip alike, just as a text sets both, so the two
    // cannot be left holding different texts by this call.
    if (!value)
    {
        state->SetHoverTooltip(nullptr);
        state->SetFocusTooltip(nullptr);
        return;
    }
    // The explicit length takes the managed string's UTF-16 units as they are, without searching
    // for a terminator. The string is a local, so its address is good only for the two calls
    // below.
    const std::u16string text(reinterpret_cast<const char16_t*>(mono_string_chars(value)), size_t(mono_string_length(value)));
    state->SetHoverTooltip(&text);
    state->SetFocusTooltip(&text);
}
void GUI_SetNextControlName(MonoString* name)
{
    STATE_OR();
    // Null is passed on as null and not as an empty name, so the state can tell the two apart.
    if (!name)
    {
        state->SetNextControlName(nullptr);
        return;
    }
    // The converted string is a temporary that lives until the end of this statement, so the
    // pointer is valid during the call and no longer.
    state->SetNextControlName(ScriptingStringToStdString(name).c_str());
}
MonoString* GUI_GetNameOfFocusedControl()
{
    GUIState* state = State();
    // No state gives an empty managed string here, whereas the tooltip getters answer null.
    return CreateScriptingStringFromStdString(state ? state->GetNameOfFocusedControl() : std::string());
}
void GUI_FocusControl(MonoString* name)
{
    STATE_OR();
    // Held in a named local so that the pointer passed below stays valid during the call. The
    // second test of name keeps null distinct from the empty string, which a bare c_str() would
    // lose.
    const std::string text = name ? ScriptingStringToStdString(name) : std::string();
    state->FocusControl(name ? text.c_str() : nullptr);
}


// The controls run on the main thread inside a GUI pass; anywhere else they do nothing.
GUIContent* ControlContent(MonoObject* content)
{
    // The state is tested first, so nothing is converted outside a GUI's lifetime. Null content
    // does not give null here: the conversion returns the shared native content emptied, and the
    // control is still drawn, with no text or image. The result is that one shared object, so the
    // next conversion overwrites it and it must be used before then.
    return State() ? MonoGUIContentToTempNative(content) : nullptr;
}
void GUI_INTERNAL_CALL_DoLabel(const Rectf* position, MonoObject* content, GUIStyle* style)
{
    // A non-null result proves that a state exists, which is why State() can be dereferenced below
    // without another test.
    if (GUIContent* native = ControlContent(content))
        if (style)
            IMGUI::GUILabel(*State(), *position, *native, *style);
}
MonoBoolean GUI_INTERNAL_CALL_DoButton(const Rectf* position, MonoObject* content, GUIStyle* style)
{
    GUIContent* native = ControlContent(content);
    // The short circuit keeps the button from running without content or a style, and the answer
    // is then false, meaning not pressed.
    return native && style && IMGUI::GUIButton(*State(), *position, *native, *style);
}
MonoBoolean GUI_INTERNAL_CALL_DoToggle(const Rectf* position, int id, MonoBoolean value, MonoObject* content,
                                       GUIStyle* style)
{
    GUIContent* native = ControlContent(content);
    // Returning the incoming value leaves the toggle as it was. A fixed false would switch an
    // active toggle off whenever the control cannot run.
    if (!native || !style)
        return value;
    return IMGUI::GUIToggle(*State(), *position, value != 0, *native, *style, id);
}
void GUI_InitializeGUIClipTexture() { InitializeGUIClipTexture(); }
MonoBoolean GUI_get_usePageScrollbars() { return true; }
// The repeat timers' clock: the time manager's real time (monotonic; tests move it by hand).
double GUI_Internal_GetRealtimeSinceStartup()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    // Without a time manager the process clock stands in, so the timers still get a running time.
    return time ? time->GetRealtimeSinceStartup() : GetTimeSinceStartup();
}
// No editor window hosts a GUI here.
void GUI_InternalRepaintEditorWindow() {}

// ---- windows ----
// A window needs a function; without one (or outside a pass) the given rect comes back.
void WindowCall(int id, const Rectf* clientRect, MonoObject* function, MonoObject* content, MonoObject* style,
                GUIStyle* styleRecord, MonoObject* skin, bool forceRect, bool modal, Rectf* value)
{
    *value = *clientRect;
    // The result was already set to the client rect above, so each early return below hands the
    // caller its own rectangle back.
    GUIState* state = State();
    if (!state)
        return;
    // Tested after the state, so a missing function is reported only while a GUI state exists.
    if (!function)
    {
        ErrorString("A GUI window needs a window function");
        return;
    }
    // Points at the shared content that the controls use too, so no other conversion may come
    // between this line and the call that reads the title.
    GUIContent* title = MonoGUIContentToTempNative(content);
    if (!title)
        return;
    *value = IMGUI::DoWindow(*state, id, *clientRect, function, *title, style, styleRecord, skin, forceRect, modal);
}
void GUI_INTERNAL_CALL_DoWindow(int id, const Rectf* clientRect, MonoObject* function, MonoObject* content,
                                MonoObject* style, GUIStyle* styleRecord, MonoObject* skin, MonoBoolean forceRect,
                                Rectf* value)
{
    WindowCall(id, clientRect, function, content, style, styleRecord, skin, forceRect != 0, false, value);
}
void GUI_INTERNAL_CALL_DoModalWindow(int id, const Rectf* clientRect, MonoObject* function, MonoObject* content,
                                     MonoObject* style, GUIStyle* styleRecord, MonoObject* skin, Rectf* value)
{
    // A modal window has no forceRect argument of its own: it is passed as true together with the
    // modal flag.
    WindowCall(id, clientRect, function, content, style, styleRecord, skin, true, true, value);
}
void GUI_INTERNAL_CALL_DragWindow(const Rectf* position) { STATE_OR(); IMGUI::DragWindow(*state, *position); }
void GUI_BringWindowToFront(int id) { STATE_OR(); IMGUI::BringWindowToFront(*state, id); }
void GUI_BringWindowToBack(int id) { STATE_OR(); IMGUI::BringWindowToBack(*state, id); }
void GUI_FocusWindow(int id) { STATE_OR(); IMGUI::FocusWindow(*state, id); }
// Unfocusing goes through the same call as focusing, with -1 as the id, so -1 cannot serve as the
// id of a window to focus.
void GUI_UnfocusWindow() { STATE_OR(); IMGUI::FocusWindow(*state, -1); }
void GUI_Internal_BeginWindows() { STATE_OR(); IMGUI::BeginWindows(*state, false, true); }
void GUI_Internal_EndWindows() { STATE_OR(); IMGUI::EndWindows(*state, true); }
void GUILayoutUtility_Internal_GetWindowRect(int id, Rectf* value)
{
    // Without a state the caller gets an empty rectangle at the origin rather than whatever the
    // out argument held.
    GUIState* state = State();
    *value = state ? IMGUI::GetWindowRect(*state, id) : Rectf(0, 0, 0, 0);
}
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf* rect)
{
    STATE_OR();
    IMGUI::MoveWindowFromLayout(*state, id, *rect);
}
MonoObject* GUI_get_blendMaterial() { return ObjectToScriptingObject(GetGUIBlendMaterial()); }
MonoObject* GUI_get_blitMaterial() { return ObjectToScriptingObject(GetGUIBlitMaterial()); }

// ---- GUIUtility ----
int GUIUtility_GetControlID(int hint, int focus) { STATE_OR(0); return state->GetControlID(hint, focus); }
int GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focus, const Rectf* rect)
{
    STATE_OR(0);
    // Differs from GetControlID only in passing the control's rectangle along to the state.
    return state->GetControlID(hint, focus, *rect);
}
// Needs no GUI state, because the counter lives in the control record. The old value is returned
// and the counter then advances: with the counter at 7 the caller gets 7 and the next caller 8.
int GUIUtility_GetPermanentControlID() { return GetGUIControlRecord().nextControlID++; }
int GUIUtility_Internal_GetHotControl() { return GetGUIControlRecord().hotControl; }
// The hot control sits in the control record and can be set without a GUI state, whereas the
// keyboard control below belongs to the state and is ignored without one.
void GUIUtility_Internal_SetHotControl(int value) { GetGUIControlRecord().hotControl = value; }
void GUIUtility_UpdateUndoName() {}
int GUIUtility_get_keyboardControl() { STATE_OR(0); return state->m_KeyboardControl; }
void GUIUtility_set_keyboardControl(int value) { STATE_OR(); state->m_KeyboardControl = value; }
void GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean value)
{
    // The flag belongs to the GUI manager and not to the GUI state, so the manager is what is
    // tested for here.
    if (GUIManager* manager = GetGUIManager())
        manager->SetDidGUIWindowsEatLastEvent(value != 0);
}
// The shell's copy buffer (the display's clipboard when windowed); a null text stores the empty one.
MonoString* GUIUtility_get_systemCopyBuffer() { return CreateScriptingStringFromStdString(GetSystemCopyBuffer()); }
void GUIUtility_set_systemCopyBuffer(MonoString* value)
{
    // SetSystemCopyBuffer takes a std::string, so null has to be turned into an empty one before
    // the call.
    SetSystemCopyBuffer(value ? ScriptingStringToStdString(value) : std::string());
}
void GUIUtility_Internal_ExitGUI() {}
int GUIUtility_Internal_GetGUIDepth() { STATE_OR(0); return state->m_OnGUIDepth; }
MonoBoolean GUIUtility_get_mouseUsed() { STATE_OR(false); return state->m_MouseUsed; }
void GUIUtility_set_mouseUsed(MonoBoolean value) { STATE_OR(); state->m_MouseUsed = value != 0; }
MonoBoolean GUIUtility_get_hasModalWindow() { STATE_OR(false); return IMGUI::HasModalWindow(*state); }
MonoBoolean GUIUtility_get_textFieldInput()
{
    InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists());
    // Depends on the input manager alone and works without a GUI state. With no input manager the
    // answer is false, and the setter does nothing.
    return input && input->GetTextFieldInput();
}
void GUIUtility_set_textFieldInput(MonoBoolean value)
{
    if (InputManager* input = static_cast<InputManager*>(GetInputManagerIfExists()))
        input->SetTextFieldInput(value != 0);
}


// The built-in skins by mode; only mode 0 (the game skin) exists. Each slot keeps an instance ID,
// so an unloaded skin is loaded again on the next request.
MonoObject* GUIUtility_Internal_LoadSkin(int skinMode)
{
    // Zero means that nothing has been loaded into the slot. Only slot 0 is ever filled, so modes
    // 1 and 2 pass the range check below but find no skin.
    static int skins[3] = {0, 0, 0};
    // Runs before the mode is checked, so a request for any mode loads the game skin when it is
    // missing. Resolving the ID each time is what notices an unloaded skin; a kept pointer would
    // dangle instead.
    if (!PPtr<MonoBehaviour>(skins[0]).Get())
    {
        // Asked before every GUI pass while the skin is missing: the name is made once.
        static const std::string kGameSkin("GameSkin/GameSkin.guiskin");
        Object* skin = GetBuiltinResourceManager().GetResource(MonoBehaviour::GetClassIDStatic(), kGameSkin);
        // A failed load leaves the slot at zero, so the next request tries again.
        skins[0] = skin ? skin->GetInstanceID() : 0;
    }
    // Guards the array index below: -1 and 3 return null here, while 0 to 2 go on.
    if (skinMode < 0 || skinMode >= 3)
        return nullptr;
    MonoBehaviour* skin = PPtr<MonoBehaviour>(skins[skinMode]).Get();
    return skin ? skin->GetInstance() : nullptr;
}

// ---- GUIClip ----
void GUIClip_INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset,
                                MonoBoolean resetOffset)
{
    STATE_OR();
    // The current event is handed to the clip stack along with the rectangle, so each push needs a
    // matching Pop on the same state, which passes the event again.
    state->m_Clip.Push(state->GetCurrentEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
}
void GUIClip_Pop() { STATE_OR(); state->m_Clip.Pop(state->GetCurrentEvent()); }
// Converts in place. Without a state the argument keeps the value it came with, so the caller sees
// its point unchanged.
void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* pos) { STATE_OR(); *pos = state->m_Clip.Unclip(*pos); }
void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect) { STATE_OR(); *rect = state->m_Clip.Unclip(*rect); }
void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* pos) { STATE_OR(); *pos = state->m_Clip.Clip(*pos); }
// Written through the argument: a 64-byte value is not left to the return convention.
void GUIClip_GetMatrix(Matrix4x4f* m)
{
    // No state reads as the identity matrix, which leaves points unchanged when it is applied.
    GUIState* state = State();
    *m = state ? state->m_Clip.GetMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
}
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* m) { STATE_OR(); state->m_Clip.SetMatrix(state->GetCurrentEvent(), *m); }

// ---- GUISettings ----
float GUISettings_Internal_GetCursorFlashSpeed() { return 2.0f; }
} // namespace

// Builds one table entry from two tokens. GUI_CALL(GUI, get_depth) pastes the function name
// GUI_get_depth and joins the literals into a managed name ending in GUI::get_depth, so a function
// must be named class, underscore, method. The cast erases the signature: the compiler cannot
// check it against the managed declaration, and the two have to be changed together.
#define GUI_CALL(klass, method) table.push_back({"MirelEngine." #klass "::" #method, reinterpret_cast<const void*>(&klass##_##method)})

// Adds to the caller's table without clearing it, so several binding sets can share one. The
// functions above have internal linkage, and these entries are how their addresses leave the file.
// A new call needs a line here as well as its function.
void AppendGUIBindings(std::vector<InternalCallEntry>& table)
{
    GUI_CALL(GUI, INTERNAL_get_color);
    GUI_CALL(GUI, INTERNAL_set_color);
    GUI_CALL(GUI, INTERNAL_get_backgroundColor);
    GUI_CALL(GUI, INTERNAL_set_backgroundColor);
    GUI_CALL(GUI, INTERNAL_get_contentColor);
    GUI_CALL(GUI, INTERNAL_set_contentColor);
    GUI_CALL(GUI, get_changed);
    GUI_CALL(GUI, set_changed);
    GUI_CALL(GUI, get_enabled);
    GUI_CALL(GUI, set_enabled);
    GUI_CALL(GUI, get_depth);
    GUI_CALL(GUI, set_depth);
    GUI_CALL(GUI, Internal_GetTooltip);
    GUI_CALL(GUI, Internal_SetTooltip);
    GUI_CALL(GUI, Internal_GetMouseTooltip);
    GUI_CALL(GUI, SetNextControlName);
    GUI_CALL(GUI, GetNameOfFocusedControl);
    GUI_CALL(GUI, FocusControl);
    GUI_CALL(GUI, INTERNAL_CALL_DoLabel);
    GUI_CALL(GUI, INTERNAL_CALL_DoButton);
    GUI_CALL(GUI, INTERNAL_CALL_DoToggle);
    GUI_CALL(GUI, InitializeGUIClipTexture);
    GUI_CALL(GUI, get_blendMaterial);
    GUI_CALL(GUI, get_blitMaterial);
    GUI_CALL(GUI, get_usePageScrollbars);
    GUI_CALL(GUI, Internal_GetRealtimeSinceStartup);
    GUI_CALL(GUI, InternalRepaintEditorWindow);
    GUI_CALL(GUI, INTERNAL_CALL_DoWindow);
    GUI_CALL(GUI, INTERNAL_CALL_DoModalWindow);
    GUI_CALL(GUI, INTERNAL_CALL_DragWindow);
    GUI_CALL(GUI, BringWindowToFront);
    GUI_CALL(GUI, BringWindowToBack);
    GUI_CALL(GUI, FocusWindow);
    GUI_CALL(GUI, UnfocusWindow);
    GUI_CALL(GUI, Internal_BeginWindows);
    GUI_CALL(GUI, Internal_EndWindows);
    GUI_CALL(GUILayoutUtility, Internal_GetWindowRect);
    GUI_CALL(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow);

    GUI_CALL(GUIUtility, GetControlID);
    GUI_CALL(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2);
    GUI_CALL(GUIUtility, GetPermanentControlID);
    GUI_CALL(GUIUtility, Internal_GetHotControl);
    GUI_CALL(GUIUtility, Internal_SetHotControl);
    GUI_CALL(GUIUtility, UpdateUndoName);
    GUI_CALL(GUIUtility, get_keyboardControl);
    GUI_CALL(GUIUtility, set_keyboardControl);
    GUI_CALL(GUIUtility, SetDidGUIWindowsEatLastEvent);
    GUI_CALL(GUIUtility, get_systemCopyBuffer);
    GUI_CALL(GUIUtility, set_systemCopyBuffer);
    GUI_CALL(GUIUtility, Internal_ExitGUI);
    GUI_CALL(GUIUtility, Internal_GetGUIDepth);
    GUI_CALL(GUIUtility, get_mouseUsed);
    GUI_CALL(GUIUtility, set_mouseUsed);
    GUI_CALL(GUIUtility, get_hasModalWindow);
    GUI_CALL(GUIUtility, get_textFieldInput);
    GUI_CALL(GUIUtility, set_textFieldInput);
    GUI_CALL(GUIUtility, Internal_LoadSkin);

    GUI_CALL(GUIClip, INTERNAL_CALL_Push);
    GUI_CALL(GUIClip, Pop);
    GUI_CALL(GUIClip, INTERNAL_CALL_Unclip_Vector2);
    GUI_CALL(GUIClip, INTERNAL_CALL_Unclip_Rect);
    GUI_CALL(GUIClip, INTERNAL_CALL_Clip_Vector2);
    GUI_CALL(GUIClip, GetMatrix);
    GUI_CALL(GUIClip, INTERNAL_CALL_SetMatrix);

    GUI_CALL(GUISettings, Internal_GetCursorFlashSpeed);
}
